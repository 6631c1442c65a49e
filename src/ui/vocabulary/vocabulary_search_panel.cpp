/*
 * Shows the playing video's saved words and search results as cards in two tabs. The model owns
 * the data; on its savedChanged and searchChanged signals the panel passes a tab the new count and
 * a function that builds the card for an index. Card taps go straight back to the model, which
 * seeks the video and hands over the word.
 */
#include "ui/vocabulary/vocabulary_search_panel.h"

#include "ui/kit/text_controller.h"
#include "ui/theme/app_colors.h"
#include "ui/vocabulary/vocabulary_tabs.h"
#include "ui/vocabulary/vocabulary_widgets.h"

#include <QVBoxLayout>

#include <utility>

// The initialisers depend on the order in which the members are declared: the search tab takes its
// text controller from the model, and the frame takes both tabs.
VocabularySearchPanel::VocabularySearchPanel(VideoPlayerController* controller, QList<SubtitleLine> lines,
                                             VocabularyWordTap onWordTap, VocabularyWait wait,
                                             QWidget* parent)
    : QWidget(parent),
      m_model(new VocabularySearchPanelModel(controller, std::move(lines), std::move(onWordTap),
                                             std::move(wait), this)),
      m_savedTab(
          new SavedWordsTab(QStringLiteral("Highlight words while watching and they will appear here."))),
      m_searchTab(new SearchTab(QStringLiteral("Search this transcript"),
                                QStringLiteral("Search across every subtitle in this video."),
                                m_model->searchField())),
      m_frame(new VocabularyPanelFrame(m_savedTab, m_searchTab, this)) {
  setObjectName(QStringLiteral("vocabulary_search_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_frame);
  VocabularySearchPanelModel* model = m_model;
  // The frame's index and the enum value are the same number, 0 for saved and 1 for search, which
  // matches the order of the tabs given to the frame.
  connect(m_frame, &VocabularyPanelFrame::tabSelected, model,
          [model](int index) { model->selectTab(static_cast<VocabularyTab>(index)); });
  connect(model, &VocabularySearchPanelModel::tabChanged, this,
          [this] { m_frame->setSelected(static_cast<int>(m_model->selectedTab())); });
  connect(model, &VocabularySearchPanelModel::savedChanged, this, &VocabularySearchPanel::refreshSaved);
  connect(model, &VocabularySearchPanelModel::searchChanged, this, &VocabularySearchPanel::refreshSearch);
  connect(m_searchTab, &SearchTab::search, model, &VocabularySearchPanelModel::_performSearch);
  // Emptying the field is followed by an explicit empty search, which drops the old results and
  // signals the change.
  connect(m_searchTab, &SearchTab::cleared, model, [model] {
    model->searchField()->clear();
    model->_performSearch(QString());
  });
  // The saved tab has no body until it is first presented, so both tabs are filled from the still
  // empty model before the loads start.
  refreshSaved();
  refreshSearch();
  m_model->start();
}

// The builder keeps no copy of the list but reads the model by index when a card is made. A change
// of the model's items must therefore be followed by savedChanged, or the count given here no
// longer fits them.
void VocabularySearchPanel::refreshSaved() {
  m_savedTab->present(m_model->isLoading(), int(m_model->items().size()),
                      [this](int index) { return savedCard(index); });
}

void VocabularySearchPanel::refreshSearch() {
  m_searchTab->present(m_model->isSearching(), int(m_model->results().size()),
                       [this](int index) { return resultCard(index); });
}

// The index must lie within the model's current items; it is not checked here.
QWidget* VocabularySearchPanel::savedCard(int index) {
  const VocabularyItem& item = m_model->items()[index];
  VocabularyCardParams params{.word = item.highlightWord,
                              .color = QColor::fromRgba(m_model->_getHighlightColor(item.labelHeader)),
                              .showInfo = m_model->hasWordTap(),
                              .text = item.line.text,
                              .start = item.line.start,
                              .label = item.labelHeader};
  // The item is copied: a reload may replace the list while the card stays.
  params.onTap = [model = m_model, line = item.line] { model->tapCard(line); };
  params.onWordTap = [model = m_model, word = item.highlightWord, line = item.line] {
    model->tapWord(word, line);
  };
  auto* card = new VocabularyCard(std::move(params));
  card->setObjectName(QStringLiteral("vocab-card-%1").arg(index));
  return card;
}

// A search result carries no label, so the card takes the primary colour and shows none. The index
// must lie within the current results.
QWidget* VocabularySearchPanel::resultCard(int index) {
  const SearchResult& result = m_model->results()[index];
  VocabularyCardParams params{.word = result.matchedText,
                              .color = AppColors::primary(),
                              .showInfo = m_model->hasWordTap(),
                              .text = result.line.text,
                              .start = result.line.start};
  params.onTap = [model = m_model, line = result.line] { model->tapCard(line); };
  // Hands over the matched text of this result, not what the search field holds at the time of the
  // tap.
  params.onWordTap = [model = m_model, word = result.matchedText, line = result.line] {
    model->tapWord(word, line);
  };
  auto* card = new VocabularyCard(std::move(params));
  card->setObjectName(QStringLiteral("vocab-result-%1").arg(index));
  return card;
}
