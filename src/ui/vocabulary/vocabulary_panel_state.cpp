/*
 * Runs the loads that both vocabulary panels share and signals changes of the tab, the saved words
 * and the colours. start() launches the colour read and the saved-word load without making either
 * wait for the other. The subclass supplies the second one and reports its progress through
 * setLoading and loadFailed.
 */
#include "ui/vocabulary/vocabulary_panel_state.h"

#include "core/base/exceptions.h"
#include "ui/kit/text_controller.h"

#include <QDebug>

VocabularyPanelState::VocabularyPanelState(const QString& owner, QObject* parent)
    : QObject(parent), m_searchField(new TextController(this)), m_tasks(owner) {}

VocabularyPanelState::~VocabularyPanelState() = default;

void VocabularyPanelState::start() {
  m_tasks.launch(_loadLabelColors(), QStringLiteral("label colours"));
  reloadVocabulary();
}

void VocabularyPanelState::reloadVocabulary() {
  m_tasks.launch(_loadVocabulary(), QStringLiteral("saved words"));
}

void VocabularyPanelState::selectTab(VocabularyTab tab) {
  // Stops the echo: tabChanged makes the panel select the tab in the frame, which may report it
  // back here.
  if (tab == m_tab) return;
  m_tab = tab;
  Q_EMIT tabChanged();
}

void VocabularyPanelState::setLoading(bool loading) {
  m_isLoading = loading;
  Q_EMIT savedChanged();
}

void VocabularyPanelState::loadFailed(const std::exception& error, const TaskScope::Load& load) {
  qDebug().noquote() << QStringLiteral("Error loading vocabulary: ") + exceptionText(error);
  if (load.isLatest()) setLoading(false);
}

QCoro::Task<void> VocabularyPanelState::_loadLabelColors() {
  auto reading = m_tasks.guarded(LabelService().getLabelsByHeader());
  m_labelColors = co_await reading;
  // The colours may arrive after the words, so cards already on show are drawn again with them.
  Q_EMIT savedChanged();
}
