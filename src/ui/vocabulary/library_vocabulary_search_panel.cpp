/*
 * Wires the library's side panel together: one model holds the state, two tabs draw it and a frame
 * switches between them. Searches, clears and chosen cards go from the tabs into the model through
 * callbacks. The model answers with change signals, on which the panel hands its current lists and
 * flags back to the tab concerned.
 */
#include "ui/vocabulary/library_vocabulary_search_panel.h"

#include "ui/vocabulary/vocabulary_tabs.h"
#include "ui/vocabulary/vocabulary_widgets.h"

#include <QVBoxLayout>

#include <utility>

LibraryVocabularySearchPanel::LibraryVocabularySearchPanel(QList<Video> videos, LibraryNavigate onNavigate,
                                                           QWidget* parent)
    : QWidget(parent),
      m_model(new LibraryVocabularyPanelModel(std::move(videos), std::move(onNavigate), this)) {
  setObjectName(QStringLiteral("library_vocabulary_search_panel"));
  LibraryVocabularyPanelModel* model = m_model;
  const LibrarySelect select = [model](const SubtitleLine& line, const Video& video, const QString& word) {
    model->_navigateToVideo(line, video, word);
  };
  m_savedTab = new LibraryVocabularyTab(model->items(), model->isLoading(), model->labelColors(), select);
  m_searchTab = new LibrarySearchTab(
      model->results(), model->isSearching(), model->searchField(), select,
      [model](const QString& text) { model->_performSearch(text); }, [model] { model->clearSearch(); });
  m_frame = new VocabularyPanelFrame(m_savedTab, m_searchTab, this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_frame);
  // The frame's index is cast straight to VocabularyTab, so the tabs must be passed to the frame
  // in enum order: 0 saved, 1 search.
  connect(m_frame, &VocabularyPanelFrame::tabSelected, model,
          [model](int index) { model->selectTab(static_cast<VocabularyTab>(index)); });
  connect(model, &LibraryVocabularyPanelModel::tabChanged, this,
          [this] { m_frame->setSelected(static_cast<int>(m_model->selectedTab())); });
  connect(model, &LibraryVocabularyPanelModel::savedChanged, this,
          [this] { m_savedTab->setArgs(m_model->items(), m_model->isLoading(), m_model->labelColors()); });
  connect(model, &LibraryVocabularyPanelModel::searchChanged, this,
          [this] { m_searchTab->setResults(m_model->results(), m_model->isSearching()); });
  // Started last, so that no change signalled by the loads comes before the connections above.
  m_model->start();
}
