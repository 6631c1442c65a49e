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

QCoro::Task<void> LabelSettingsViewModel::_runMutation(std::function<QCoro::Task<void>()> action,
                                                       QString errorPrefix, QString successMessage) {
  if (m_busy) co_return;
  m_busy = true;
  m_callsLanded = 0;
  Q_EMIT changed();
  const TaskScope::Alive alive = m_tasks.alive();
  std::optional<QString> failure;
  try {
    auto run = action();
    co_await run;
  } catch (const std::exception& e) {
    failure = exceptionText(e);
  }
  if (!alive) co_return;
  if (!failure) {
    auto load = _loadLabels();
    co_await load;
    if (!alive) co_return;
    notify(successMessage, SettingsNoticeKind::success);
  } else {
    notify(errorPrefix + QStringLiteral(": ") + *failure, SettingsNoticeKind::error);
    // Part of the change is on the service: show what it holds now, so that
    // a second try does not repeat what landed.
    if (m_callsLanded > 0) {
      auto load = _loadLabels();
      co_await load;
      if (!alive) co_return;
    }
  }
  m_busy = false;
  Q_EMIT changed();
}

QCoro::Task<void> LabelSettingsViewModel::_createDeck() {
  if (!m_dialogs.showDeckDialog) co_return;
  auto shown = m_dialogs.showDeckDialog(std::nullopt);
  const std::optional<DeckDialogResult> result = co_await m_tasks.guarded(std::move(shown));
  if (!result) co_return;
  auto change = _runMutation([this, deck = *result] { return sendCreateDeck(deck); },
                             QStringLiteral("Could not create deck"), QStringLiteral("Deck created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editDeck(Deck deck) {
  if (deck.isSystem || !m_dialogs.showDeckDialog) co_return;
  auto shown = m_dialogs.showDeckDialog(deck);
  const std::optional<DeckDialogResult> result = co_await m_tasks.guarded(std::move(shown));
  if (!result) co_return;
  // The deck keeps the labels it was read with.
  QStringList labelIds;
  for (const LabelHint& label : deck.labels) labelIds << label.id;
  auto change = _runMutation(
      [this, id = deck.id, edited = *result, labelIds] { return sendUpdateDeck(id, edited, labelIds); },
      QStringLiteral("Could not update deck"), QStringLiteral("Deck updated."));
  co_await change;
}

QCoro::Task<bool> LabelSettingsViewModel::askToDelete(QString message, QString name) {
  if (!m_dialogs.confirmDestructive) co_return false;
  auto shown = m_dialogs.confirmDestructive(message, deleteTitle(name), name);
  const std::optional<bool> confirmed = co_await m_tasks.guarded(std::move(shown));
  co_return confirmed == true;
}

QCoro::Task<void> LabelSettingsViewModel::_deleteDeck(Deck deck) {
  if (deck.isSystem) co_return;
  auto asked = askToDelete(
      QStringLiteral(
          "Deleting this deck removes it from your list. Flashcards and their review progress stay in "
          "your shared practice collection, and connected labels are not deleted."),
      deck.name);
  if (!co_await asked) co_return;
  auto change = _runMutation([this, id = deck.id] { return sendDeleteDeck(id); },
                             QStringLiteral("Could not delete deck"), QStringLiteral("Deck deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_createLabel(std::optional<QString> deckId) {
  if (m_decks.isEmpty() || !m_dialogs.showLabelDialog) co_return;
  auto shown = m_dialogs.showLabelDialog(std::nullopt, deckId, m_decks, m_palette);
  const std::optional<LabelDialogResult> result = co_await m_tasks.guarded(std::move(shown));
  if (!result) co_return;
  auto change = _runMutation([this, label = *result] { return sendCreateLabel(label); },
                             QStringLiteral("Could not create label"), QStringLiteral("Label created."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_editLabel(LabelHint label) {
  if (label.isSystem || !m_dialogs.showLabelDialog) co_return;
  auto shown = m_dialogs.showLabelDialog(label, std::nullopt, m_decks, m_palette);
  const std::optional<LabelDialogResult> result = co_await m_tasks.guarded(std::move(shown));
  if (!result) co_return;
  const std::optional<QString> firstDeckId =
      label.deckIds.isEmpty() ? std::nullopt : std::optional<QString>(label.deckIds.first());
  auto change = _runMutation([this, id = label.id, edited = *result,
                              firstDeckId] { return sendUpdateLabel(id, edited, firstDeckId); },
                             QStringLiteral("Could not update label"), QStringLiteral("Label updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_deleteLabel(LabelHint label) {
  if (label.isSystem) co_return;
  auto asked = askToDelete(
      QStringLiteral(
          "Deleting this label removes the hint from every deck. Flashcards keep their review progress "
          "in your shared practice collection."),
      label.header);
  if (!co_await asked) co_return;
  auto change = _runMutation([this, id = label.id] { return sendDeleteLabel(id); },
                             QStringLiteral("Could not delete label"), QStringLiteral("Label deleted."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageDeckLabels(Deck deck) {
  if (!m_dialogs.chooseDeckLabels) co_return;
  QStringList ticked;
  for (const LabelHint& label : labelsUnderDeck(m_labels, deck.id)) ticked << label.id;
  auto shown = m_dialogs.chooseDeckLabels(deck, m_labels, ticked);
  const std::optional<QStringList> chosen = co_await m_tasks.guarded(std::move(shown));
  if (!chosen) co_return;
  // Read from the lists as they stand when the dialog closed.
  const QList<DeckLabelChange> changes = deckLabelChanges(m_labels, deck.id, *chosen);
  auto change =
      _runMutation([this, changes] { return sendDeckLabelChanges(changes); },
                   QStringLiteral("Could not update deck labels"), QStringLiteral("Deck labels updated."));
  co_await change;
}

QCoro::Task<void> LabelSettingsViewModel::_manageLabelConnections(LabelHint label) {
  if (!m_dialogs.chooseLabelDecks) co_return;
  auto shown = m_dialogs.chooseLabelDecks(label, m_decks, uniqueIds(label.deckIds));
  const std::optional<QStringList> chosen = co_await m_tasks.guarded(std::move(shown));
  if (!chosen) co_return;
  auto change = _runMutation(
      [this, id = label.id, deckIds = uniqueIds(*chosen)] { return sendLabelDecks(id, deckIds); },
      QStringLiteral("Could not update connections"), QStringLiteral("Label connections updated."));
  co_await change;
}

// Each call runs to its end even when the screen closes meanwhile; what
// follows it is dropped then.

QCoro::Task<void> LabelSettingsViewModel::sendCreateDeck(DeckDialogResult deck) {
  auto call = m_deckService.createDeck(deck.name, deck.description, {});
  co_await m_tasks.guarded(std::move(call));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateDeck(QString id, DeckDialogResult deck,
                                                         QStringList labelIds) {
  auto call = m_deckService.updateDeck(id, deck.name, deck.description, labelIds);
  co_await m_tasks.guarded(std::move(call));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteDeck(QString id) {
  auto call = m_deckService.deleteDeck(id);
  co_await m_tasks.guarded(std::move(call));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendCreateLabel(LabelDialogResult label) {
  auto create = m_labelService.createLabel(label.header, LabelColorText::_colorToHex(label.color));
  const LabelHint created = co_await m_tasks.guarded(std::move(create));
  ++m_callsLanded;
  auto connect = m_labelService.replaceDeckConnections(created.id, {label.deckId});
  co_await m_tasks.guarded(std::move(connect));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendUpdateLabel(QString id, LabelDialogResult label,
                                                          std::optional<QString> firstDeckId) {
  auto update = m_labelService.updateLabel(id, label.header, LabelColorText::_colorToHex(label.color));
  co_await m_tasks.guarded(std::move(update));
  ++m_callsLanded;
  // The label then belongs to the chosen deck alone; the same deck keeps
  // every connection it has.
  if (firstDeckId == label.deckId) co_return;
  auto connect = m_labelService.replaceDeckConnections(id, {label.deckId});
  co_await m_tasks.guarded(std::move(connect));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeleteLabel(QString id) {
  auto call = m_labelService.deleteLabel(id);
  co_await m_tasks.guarded(std::move(call));
  ++m_callsLanded;
}

QCoro::Task<void> LabelSettingsViewModel::sendDeckLabelChanges(QList<DeckLabelChange> changes) {
  for (const DeckLabelChange& change : changes) {
    auto call = m_labelService.replaceDeckConnections(change.labelId, change.deckIds);
    co_await m_tasks.guarded(std::move(call));
    ++m_callsLanded;
  }
}

QCoro::Task<void> LabelSettingsViewModel::sendLabelDecks(QString id, QStringList deckIds) {
  auto call = m_labelService.replaceDeckConnections(id, deckIds);
  co_await m_tasks.guarded(std::move(call));
  ++m_callsLanded;
}
