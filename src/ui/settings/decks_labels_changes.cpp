// The changes of the decks and labels tab: each asks through its dialog,
// then runs through _runMutation, one change at a time.
#include "core/base/edit_merge.h"
#include "core/base/exceptions.h"
#include "core/settings/deck_label_changes.h"
#include "core/settings/label_color_text.h"
#include "ui/settings/label_settings_view_model.h"

namespace {

QString deleteTitle(const QString& name) { return QStringLiteral("Delete \"%1\"?").arg(name); }

}  // namespace

void LabelSettingsViewModel::createDeck() { m_tasks.launch(_createDeck(), QStringLiteral("create deck")); }
void LabelSettingsViewModel::editDeck(const Deck& deck) {
  m_tasks.launch(_editDeck(deck), QStringLiteral("edit deck"));
}
void LabelSettingsViewModel::deleteDeck(const Deck& deck) {
  m_tasks.launch(_deleteDeck(deck), QStringLiteral("delete deck"));
}
void LabelSettingsViewModel::createLabel(const std::optional<QString>& deckId) {
  m_tasks.launch(_createLabel(deckId), QStringLiteral("create label"));
}
void LabelSettingsViewModel::editLabel(const LabelHint& label) {
  m_tasks.launch(_editLabel(label), QStringLiteral("edit label"));
}
void LabelSettingsViewModel::deleteLabel(const LabelHint& label) {
  m_tasks.launch(_deleteLabel(label), QStringLiteral("delete label"));
}
void LabelSettingsViewModel::manageDeckLabels(const Deck& deck) {
  m_tasks.launch(_manageDeckLabels(deck), QStringLiteral("manage deck labels"));
}
void LabelSettingsViewModel::manageLabelConnections(const LabelHint& label) {
  m_tasks.launch(_manageLabelConnections(label), QStringLiteral("manage label connections"));
}

QCoro::Task<void> LabelSettingsViewModel::_runMutation(std::function<QCoro::Task<void>(LandedCalls)> action,
                                                       QString errorPrefix, QString successMessage) {
  if (m_busy) co_return;
  m_busy = true;
  Q_EMIT changed();
  const TaskScope::Alive alive = m_tasks.alive();
  const LandedCalls landed = std::make_shared<int>(0);
  std::optional<QString> failure;
  try {
    // Awaited once as a whole: the change runs to its end on the service
    // whatever becomes of the screen; what follows stops when it is gone.
    auto run = m_tasks.guarded(action(landed));
    co_await run;
  } catch (const std::exception& e) {
    failure = exceptionText(e);
  }
  if (!failure) {
    auto load = _loadLabels();
    co_await load;
    if (!alive) co_return;
    notify(successMessage, SettingsNoticeKind::success);
  } else {
    notify(errorPrefix + QStringLiteral(": ") + *failure, SettingsNoticeKind::error);
    // Part of the change is on the service: show what it holds now, so that
    // a second try does not repeat what landed.
    if (*landed > 0) {
      auto load = _loadLabels();
      co_await load;
      if (!alive) co_return;
    }
  }
  m_busy = false;
  Q_EMIT changed();
}

template <typename Answer>
QCoro::Task<void> LabelSettingsViewModel::afterDialog(
    LabelSettingsViewModel* self, TaskScope::Alive alive, DialogTask<std::optional<Answer>> dialog,
    std::function<std::optional<ChangeAction>(Answer)> change, QString errorPrefix, QString successMessage) {
  auto next = TaskScope::afterDialog<std::optional<Answer>>(
      std::move(alive), std::move(dialog),
      [self, change, errorPrefix, successMessage](Answer answer) {
        return self->runChange(change(std::move(answer)), errorPrefix, successMessage);
      },
      [change](Answer answer) { return runChangeAlone(change(std::move(answer))); });
  co_await next;
}

QCoro::Task<void> LabelSettingsViewModel::runChange(std::optional<ChangeAction> action, QString errorPrefix,
                                                    QString successMessage) {
  if (!action) co_return;
  auto run = _runMutation(std::move(*action), std::move(errorPrefix), std::move(successMessage));
  co_await run;
}

QCoro::Task<void> LabelSettingsViewModel::runChangeAlone(std::optional<ChangeAction> action) {
  // Back pressed while the dialog faded out: the change the user confirmed
  // still goes out; nothing is reloaded or told.
  if (!action) co_return;
  auto run = (*action)(std::make_shared<int>(0));
  co_await run;
}

QCoro::Task<void> LabelSettingsViewModel::_createDeck() {
  if (!m_dialogs.showDeckDialog) co_return;
  auto change = afterDialog<DeckDialogResult>(
      this, m_tasks.alive(), m_dialogs.showDeckDialog(std::nullopt),
      [decks = m_deckService,
       held = heldIdsOf(m_decks)](DeckDialogResult deck) -> std::optional<ChangeAction> {
        return [decks, deck, held](LandedCalls landed) { return sendCreateDeck(decks, deck, held, landed); };
      },
      QStringLiteral("Could not create deck"), QStringLiteral("Deck created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editDeck(Deck deck) {
  if (deck.isSystem || !m_dialogs.showDeckDialog) co_return;
  auto change = afterDialog<DeckDialogResult>(
      this, m_tasks.alive(), m_dialogs.showDeckDialog(deck),
      [decks = m_deckService, opened = DeckDialogResult{deck.name, deck.description}, id = deck.id](
          DeckDialogResult edited) -> std::optional<ChangeAction> {
        return [decks, id, opened, edited](LandedCalls landed) {
          return sendUpdateDeck(decks, id, opened, edited, landed);
        };
      },
      QStringLiteral("Could not update deck"), QStringLiteral("Deck updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::confirmDeletion(QString message, QString name,
                                                          ChangeAction deletion, QString errorPrefix,
                                                          QString successMessage) {
  if (!m_dialogs.confirmDestructive) co_return;
  auto change = afterDialog<bool>(
      this, m_tasks.alive(), m_dialogs.confirmDestructive(message, deleteTitle(name), name),
      [deletion](bool confirmed) { return confirmed ? std::optional<ChangeAction>(deletion) : std::nullopt; },
      std::move(errorPrefix), std::move(successMessage));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_deleteDeck(Deck deck) {
  if (deck.isSystem) co_return;
  auto change = confirmDeletion(
      QStringLiteral(
          "Deleting this deck removes it from your list. Flashcards and their review progress stay in "
          "your shared practice collection, and connected labels are not deleted."),
      deck.name,
      [decks = m_deckService, labels = m_labelService, id = deck.id,
       under = labelsUnderDeck(m_labels, deck.id)](LandedCalls landed) {
        // Its labels lose their connection to it: a change of theirs by hand.
        for (const LabelHint& label : under) labels.settleCreateOf(label);
        return sendDeleteDeck(decks, id, landed);
      },
      QStringLiteral("Could not delete deck"), QStringLiteral("Deck deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_createLabel(std::optional<QString> deckId) {
  if (m_decks.isEmpty() || !m_dialogs.showLabelDialog) co_return;
  auto change = afterDialog<LabelDialogResult>(
      this, m_tasks.alive(), m_dialogs.showLabelDialog(std::nullopt, deckId, m_decks, m_palette),
      [labels = m_labelService,
       held = heldIdsOf(m_labels)](LabelDialogResult label) -> std::optional<ChangeAction> {
        return [labels, label, held](LandedCalls landed) {
          return sendCreateLabel(labels, label, held, landed);
        };
      },
      QStringLiteral("Could not create label"), QStringLiteral("Label created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editLabel(LabelHint label) {
  if (label.isSystem || !m_dialogs.showLabelDialog) co_return;
  auto change = afterDialog<LabelDialogResult>(
      this, m_tasks.alive(), m_dialogs.showLabelDialog(label, std::nullopt, m_decks, m_palette),
      [labels = m_labelService, opened = label](LabelDialogResult edited) -> std::optional<ChangeAction> {
        return [labels, opened, edited](LandedCalls landed) {
          return sendUpdateLabel(labels, opened, edited, landed);
        };
      },
      QStringLiteral("Could not update label"), QStringLiteral("Label updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_deleteLabel(LabelHint label) {
  if (label.isSystem) co_return;
  auto change = confirmDeletion(
      QStringLiteral(
          "Deleting this label removes the hint from every deck. Flashcards keep their review progress "
          "in your shared practice collection."),
      label.header,
      [labels = m_labelService, label](LandedCalls landed) { return sendDeleteLabel(labels, label, landed); },
      QStringLiteral("Could not delete label"), QStringLiteral("Label deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageDeckLabels(Deck deck) {
  if (!m_dialogs.chooseDeckLabels) co_return;
  QStringList ticked;
  for (const LabelHint& label : labelsUnderDeck(m_labels, deck.id)) ticked << label.id;
  auto change = afterDialog<QStringList>(
      this, m_tasks.alive(), m_dialogs.chooseDeckLabels(deck, m_labels, ticked),
      [labels = m_labelService, deckId = deck.id, ticked](QStringList chosen) -> std::optional<ChangeAction> {
        return [labels, deckId, ticked, chosen](LandedCalls landed) {
          return sendDeckLabelChanges(labels, deckId, ticked, chosen, landed);
        };
      },
      QStringLiteral("Could not update deck labels"), QStringLiteral("Deck labels updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageLabelConnections(LabelHint label) {
  if (!m_dialogs.chooseLabelDecks) co_return;
  const QStringList ticked = uniqueIds(label.deckIds);
  auto change = afterDialog<QStringList>(
      this, m_tasks.alive(), m_dialogs.chooseLabelDecks(label, m_decks, ticked),
      [labels = m_labelService, label, ticked](QStringList chosen) -> std::optional<ChangeAction> {
        return [labels, label, ticked, chosen](LandedCalls landed) {
          return sendLabelDecks(labels, label, ticked, chosen, landed);
        };
      },
      QStringLiteral("Could not update connections"), QStringLiteral("Label connections updated."));
  co_await change;
}

// The calls of one change, each waiting for the one before; nothing here
// waits on the screen, so a change once started is sent whole.

QCoro::Task<void> LabelSettingsViewModel::sendCreateDeck(DeckService decks, DeckDialogResult deck,
                                                         HeldIds held, LandedCalls landed) {
  auto call = decks.createDeck(deck.name, deck.description, {}, std::move(held));
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateDeck(DeckService decks, QString id, DeckDialogResult opened,
                                                         DeckDialogResult edited, LandedCalls landed) {
  // The request replaces the deck's name, description and labels: it starts
  // from the deck as the service holds it now, not as the tab read it, so
  // that what changed since (a label linked on another device, or by a
  // change whose reload failed) stays, and only what the user edited moves.
  auto read = decks.listDecks();
  const QList<Deck> current = co_await read;
  DeckDialogResult sent = edited;
  QStringList labelIds;
  for (const Deck& held : current) {
    if (held.id != id) continue;
    sent.name = editedOr(opened.name, edited.name, held.name);
    sent.description = editedOr(opened.description, edited.description, held.description);
    for (const LabelHint& label : held.labels) labelIds << label.id;
  }
  auto call = decks.updateDeck(id, sent.name, sent.description, labelIds);
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteDeck(DeckService decks, QString id, LandedCalls landed) {
  auto call = decks.deleteDeck(id);
  co_await call;
  ++*landed;
}

// A label whose answer was lost is looked up among the labels read afresh
// (the tab's may be older), and the connection goes on with the one found.
// The label is made only once it stands under its deck: after a failed
// connection, the next try of the same label finds it and connects it.
QCoro::Task<void> LabelSettingsViewModel::sendCreateLabel(LabelService labels, LabelDialogResult label,
                                                          HeldIds held, LandedCalls landed) {
  auto create = labels.createLabel(
      label.header, LabelColorText::_colorToHex(label.color), std::move(held),
      [labels, deckId = label.deckId, landed](LabelHint made) {
        ++*landed;
        return connectLabel(labels, made.id, deckId, landed);
      });
  co_await create;
}

QCoro::Task<void> LabelSettingsViewModel::connectLabel(LabelService labels, QString labelId, QString deckId,
                                                       LandedCalls landed) {
  auto connect = labels.replaceDeckConnections(labelId, {deckId});
  co_await connect;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateLabel(LabelService labels, LabelHint opened,
                                                          LabelDialogResult edited, LandedCalls landed) {
  // Name and colour are replaced together, and so are the decks: each starts
  // from the label as the service holds it now and takes only what the user
  // changed in the dialog.
  labels.settleCreateOf(opened);
  auto read = labels.readLabels();
  const QList<LabelHint> current = co_await read;
  LabelHint held = opened;
  for (const LabelHint& label : current) {
    if (label.id == opened.id) held = label;
  }
  const QString editedColor = LabelColorText::_colorToHex(edited.color);
  const bool colorEdited = LabelColorText::_colorFromHex(opened.color) != edited.color;
  auto update = labels.updateLabel(opened.id, editedOr(opened.header, edited.header, held.header),
                                   colorEdited ? editedColor : held.color);
  co_await update;
  ++*landed;
  const std::optional<QString> firstDeckId =
      opened.deckIds.isEmpty() ? std::nullopt : std::optional<QString>(opened.deckIds.first());
  if (firstDeckId == edited.deckId) co_return;
  // Another deck chosen: the label then belongs to it alone. A label that
  // showed no deck had to be given one: that deck joins whatever the label
  // was linked to meanwhile.
  const QStringList deckIds =
      firstDeckId ? QStringList{edited.deckId} : listAfterEdit(held.deckIds, {}, {edited.deckId});
  if (!firstDeckId && deckIds == uniqueIds(held.deckIds)) co_return;
  auto connect = labels.replaceDeckConnections(opened.id, deckIds);
  co_await connect;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteLabel(LabelService labels, LabelHint label,
                                                          LandedCalls landed) {
  labels.settleCreateOf(label);
  auto call = labels.deleteLabel(label.id);
  co_await call;
  ++*landed;
}

// Each label's connections are replaced whole: the lists start from the
// labels as the service holds them now and change only what the user ticked
// or unticked, so links made elsewhere since the tab read its lists stay.
QCoro::Task<void> LabelSettingsViewModel::sendDeckLabelChanges(LabelService labels, QString deckId,
                                                               QStringList shown, QStringList chosen,
                                                               LandedCalls landed) {
  auto read = labels.readLabels();
  const QList<LabelHint> current = co_await read;
  const QList<DeckLabelChange> changes = deckLabelChanges(current, deckId, shown, chosen);
  for (const DeckLabelChange& change : changes) {
    for (const LabelHint& label : current) {
      if (label.id == change.labelId) labels.settleCreateOf(label);
    }
    auto call = labels.replaceDeckConnections(change.labelId, change.deckIds);
    co_await call;
    ++*landed;
  }
}

QCoro::Task<void> LabelSettingsViewModel::sendLabelDecks(LabelService labels, LabelHint label, QStringList shown,
                                                         QStringList chosen, LandedCalls landed) {
  labels.settleCreateOf(label);
  auto read = labels.readLabels();
  const QList<LabelHint> current = co_await read;
  QStringList held = shown;
  for (const LabelHint& now : current) {
    if (now.id == label.id) held = now.deckIds;
  }
  auto call = labels.replaceDeckConnections(label.id, listAfterEdit(held, shown, chosen));
  co_await call;
  ++*landed;
}
