// The changes of the decks and labels tab: each asks through its dialog,
// then runs through _runMutation, one change at a time.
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
    LabelSettingsViewModel* self, TaskScope::Alive alive, QCoro::Task<std::optional<Answer>> dialog,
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
      [decks = m_deckService](DeckDialogResult deck) -> std::optional<ChangeAction> {
        return [decks, deck](LandedCalls landed) { return sendCreateDeck(decks, deck, landed); };
      },
      QStringLiteral("Could not create deck"), QStringLiteral("Deck created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editDeck(Deck deck) {
  if (deck.isSystem || !m_dialogs.showDeckDialog) co_return;
  // The deck keeps the labels it was read with.
  QStringList labelIds;
  for (const LabelHint& label : deck.labels) labelIds << label.id;
  auto change = afterDialog<DeckDialogResult>(
      this, m_tasks.alive(), m_dialogs.showDeckDialog(deck),
      [decks = m_deckService, id = deck.id,
       labelIds](DeckDialogResult edited) -> std::optional<ChangeAction> {
        return [decks, id, edited, labelIds](LandedCalls landed) {
          return sendUpdateDeck(decks, id, edited, labelIds, landed);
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
      [decks = m_deckService, id = deck.id](LandedCalls landed) { return sendDeleteDeck(decks, id, landed); },
      QStringLiteral("Could not delete deck"), QStringLiteral("Deck deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_createLabel(std::optional<QString> deckId) {
  if (m_decks.isEmpty() || !m_dialogs.showLabelDialog) co_return;
  auto change = afterDialog<LabelDialogResult>(
      this, m_tasks.alive(), m_dialogs.showLabelDialog(std::nullopt, deckId, m_decks, m_palette),
      [labels = m_labelService](LabelDialogResult label) -> std::optional<ChangeAction> {
        return [labels, label](LandedCalls landed) { return sendCreateLabel(labels, label, landed); };
      },
      QStringLiteral("Could not create label"), QStringLiteral("Label created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editLabel(LabelHint label) {
  if (label.isSystem || !m_dialogs.showLabelDialog) co_return;
  const std::optional<QString> firstDeckId =
      label.deckIds.isEmpty() ? std::nullopt : std::optional<QString>(label.deckIds.first());
  auto change = afterDialog<LabelDialogResult>(
      this, m_tasks.alive(), m_dialogs.showLabelDialog(label, std::nullopt, m_decks, m_palette),
      [labels = m_labelService, id = label.id,
       firstDeckId](LabelDialogResult edited) -> std::optional<ChangeAction> {
        return [labels, id, edited, firstDeckId](LandedCalls landed) {
          return sendUpdateLabel(labels, id, edited, firstDeckId, landed);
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
      [labels = m_labelService, id = label.id](LandedCalls landed) {
        return sendDeleteLabel(labels, id, landed);
      },
      QStringLiteral("Could not delete label"), QStringLiteral("Label deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageDeckLabels(Deck deck) {
  if (!m_dialogs.chooseDeckLabels) co_return;
  QStringList ticked;
  for (const LabelHint& label : labelsUnderDeck(m_labels, deck.id)) ticked << label.id;
  const TaskScope::Alive alive = m_tasks.alive();
  auto change = afterDialog<QStringList>(
      this, alive, m_dialogs.chooseDeckLabels(deck, m_labels, ticked),
      // Read from the lists as they stand when the dialog closed (as they
      // stood when it opened, once the screen is gone).
      [this, alive, shown = m_labels, labels = m_labelService,
       deckId = deck.id](QStringList chosen) -> std::optional<ChangeAction> {
        const QList<DeckLabelChange> changes = deckLabelChanges(alive ? m_labels : shown, deckId, chosen);
        return
            [labels, changes](LandedCalls landed) { return sendDeckLabelChanges(labels, changes, landed); };
      },
      QStringLiteral("Could not update deck labels"), QStringLiteral("Deck labels updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageLabelConnections(LabelHint label) {
  if (!m_dialogs.chooseLabelDecks) co_return;
  auto change = afterDialog<QStringList>(
      this, m_tasks.alive(), m_dialogs.chooseLabelDecks(label, m_decks, uniqueIds(label.deckIds)),
      [labels = m_labelService, id = label.id](QStringList chosen) -> std::optional<ChangeAction> {
        return [labels, id, deckIds = uniqueIds(chosen)](LandedCalls landed) {
          return sendLabelDecks(labels, id, deckIds, landed);
        };
      },
      QStringLiteral("Could not update connections"), QStringLiteral("Label connections updated."));
  co_await change;
}

// The calls of one change, each waiting for the one before; nothing here
// waits on the screen, so a change once started is sent whole.

QCoro::Task<void> LabelSettingsViewModel::sendCreateDeck(DeckService decks, DeckDialogResult deck,
                                                         LandedCalls landed) {
  auto call = decks.createDeck(deck.name, deck.description, {});
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateDeck(DeckService decks, QString id, DeckDialogResult deck,
                                                         QStringList labelIds, LandedCalls landed) {
  auto call = decks.updateDeck(id, deck.name, deck.description, labelIds);
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteDeck(DeckService decks, QString id, LandedCalls landed) {
  auto call = decks.deleteDeck(id);
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendCreateLabel(LabelService labels, LabelDialogResult label,
                                                          LandedCalls landed) {
  auto create = labels.createLabel(label.header, LabelColorText::_colorToHex(label.color));
  const LabelHint created = co_await create;
  ++*landed;
  auto connect = labels.replaceDeckConnections(created.id, {label.deckId});
  co_await connect;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateLabel(LabelService labels, QString id,
                                                          LabelDialogResult label,
                                                          std::optional<QString> firstDeckId,
                                                          LandedCalls landed) {
  auto update = labels.updateLabel(id, label.header, LabelColorText::_colorToHex(label.color));
  co_await update;
  ++*landed;
  // The label then belongs to the chosen deck alone; the same deck keeps
  // every connection it has.
  if (firstDeckId == label.deckId) co_return;
  auto connect = labels.replaceDeckConnections(id, {label.deckId});
  co_await connect;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteLabel(LabelService labels, QString id,
                                                          LandedCalls landed) {
  auto call = labels.deleteLabel(id);
  co_await call;
  ++*landed;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeckLabelChanges(LabelService labels,
                                                               QList<DeckLabelChange> changes,
                                                               LandedCalls landed) {
  for (const DeckLabelChange& change : changes) {
    auto call = labels.replaceDeckConnections(change.labelId, change.deckIds);
    co_await call;
    ++*landed;
  }
}

QCoro::Task<void> LabelSettingsViewModel::sendLabelDecks(LabelService labels, QString id, QStringList deckIds,
                                                         LandedCalls landed) {
  auto call = labels.replaceDeckConnections(id, deckIds);
  co_await call;
  ++*landed;
}
