/*
 * Draws the bodies of the vocabulary tabs: a loading state, an empty state or a list of cards. The
 * two base tabs know only a count and a card builder, given to present(); the library's tabs
 * derive from them, keep the items themselves and build cards by index. A body is swapped whole
 * when the state changes, though the saved list is refilled in place where it can be. Searches
 * leave as signals, and their results come back through present().
 */
#include "ui/vocabulary/vocabulary_tabs.h"

#include "core/vocabulary/saved_words.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"
#include "ui/vocabulary/vocabulary_widgets.h"

#include <QVBoxLayout>

#include <utility>

namespace {

// The body under a tab's fixed part: replaced whole, the old one deleted.
void replaceBody(QVBoxLayout* column, QPointer<QWidget>& body, QWidget* next) {
  // The old body is hidden at once because deleteLater leaves it in the layout until the event
  // loop runs, where it would share the space with the new one. The delayed deletion also lets a
  // handler inside the old body finish if it caused the change.
  if (body) {
    body->hide();
    body->deleteLater();
  }
  body = next;
  column->addWidget(next, 1);
  // Shown now rather than by the layout's queued show, so the tab never
  // draws a frame without its body.
  next->show();
}

}  // namespace

// Only a missing title becomes "Untitled"; a title that is present but empty stays empty.
QString vocabularyVideoTitle(const Video& video) { return video.title.value_or(QStringLiteral("Untitled")); }

// ---- saved words

SavedWordsTab::SavedWordsTab(QString emptyText, QWidget* parent)
    : QWidget(parent), m_emptyText(std::move(emptyText)), m_column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("vocab-saved-tab"));
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
}

void SavedWordsTab::present(bool isLoading, int count, CardBuilder buildCard) {
  // A list already on show is kept and refilled, for instance when only the label colours change.
  // A reload that passes through the loading state replaces the body, so the next list is a new
  // widget.
  if (!isLoading && count > 0 && m_list && m_body == m_list) {
    // The builder goes in before the new count, so cards made for that count come from the new
    // data.
    m_list->setCellBuilder(std::move(buildCard));
    m_list->reset(count);
    return;
  }
  // Cleared first, so that m_list does not keep pointing at a list about to be deleted.
  m_list = nullptr;
  if (isLoading) {
    replaceBody(m_column, m_body, vocabularyLoadingState(QStringLiteral("Loading saved words...")));
  } else if (count == 0) {
    replaceBody(m_column, m_body,
                vocabularyEmptyState(QStringLiteral("filled/bookmark"),
                                     QStringLiteral("Build your word collection"), m_emptyText));
  } else {
    m_list = vocabularyCardList(count, std::move(buildCard));
    replaceBody(m_column, m_body, m_list);
  }
}

// ---- search

SearchTab::SearchTab(const QString& hint, QString startText, TextController* controller, QWidget* parent)
    : QWidget(parent),
      m_startText(std::move(startText)),
      m_controller(controller),
      m_field(new VocabularySearchField(hint, controller, this)),
      m_column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("vocab-search-tab"));
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(12);
  m_column->addWidget(m_field);
  // Changed and submitted text lead to the same signal, so submitting searches again even when the
  // text is the same.
  connect(m_field, &VocabularySearchField::changed, this, &SearchTab::search);
  connect(m_field, &VocabularySearchField::submitted, this, &SearchTab::search);
  connect(m_field, &VocabularySearchField::clearPressed, this, &SearchTab::cleared);
  // Listened to while the tab exists: the empty state follows the text.
  connect(controller, &TextController::textChanged, this, [this] { _onSearchChanged(); });
  // Gives the tab its start text at once, before anyone calls present().
  rebuild();
}

// The arguments are stored rather than just drawn, because a change of the text can call rebuild()
// later without new data.
void SearchTab::present(bool isSearching, int count, CardBuilder buildCard) {
  m_isSearching = isSearching;
  m_count = count;
  m_buildCard = std::move(buildCard);
  rebuild();
}

void SearchTab::_onSearchChanged() {
  // Only the empty state reads the text; the list stays as it is.
  if (m_showsEmpty) rebuild();
}

// A running search comes before results, and results before the empty state. Both fields are reset
// first, so each branch sets only what it shows.
void SearchTab::rebuild() {
  m_list = nullptr;
  m_showsEmpty = false;
  if (m_isSearching) {
    replaceBody(m_column, m_body, vocabularyLoadingState());
    return;
  }
  if (m_count > 0) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label =
        new TextView(m_count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(m_count),
                     TextStyles::smallLabel(), box);
    label->setObjectName(QStringLiteral("vocab-search-count"));
    column->addWidget(label);
    // The builder is copied here, not moved, because m_buildCard must survive for the next
    // rebuild.
    m_list = vocabularyCardList(m_count, m_buildCard);
    column->addWidget(m_list, 1);
    replaceBody(m_column, m_body, box);
    return;
  }
  // Lets _onSearchChanged redraw as the text changes: with no results, typing "a" into an empty
  // field turns the start text into "No matches found", and deleting it brings the start text
  // back.
  m_showsEmpty = true;
  // A missing controller counts as an empty field. A single space does not, so it shows the
  // no-match text.
  const bool blank = !m_controller || m_controller->text().isEmpty();
  replaceBody(
      m_column, m_body,
      blank ? vocabularyEmptyState(QStringLiteral("search"), QStringLiteral("Find words in context"),
                                   m_startText)
            : vocabularyEmptyState(QStringLiteral("round/search_off"), QStringLiteral("No matches found"),
                                   QStringLiteral("Try another word, phrase, or spelling.")));
}

// ---- the library's tabs

LibraryVocabularyTab::LibraryVocabularyTab(QList<LibraryVocabularyItem> items, bool isLoading,
                                           LabelColors labelColors, LibrarySelect onSelect, QWidget* parent)
    : SavedWordsTab(QStringLiteral("Highlight words while watching a video and they will appear here."),
                    parent),
      m_onSelect(std::move(onSelect)) {
  setArgs(std::move(items), isLoading, std::move(labelColors));
}

void LibraryVocabularyTab::setArgs(QList<LibraryVocabularyItem> items, bool isLoading,
                                   LabelColors labelColors) {
  // The items are replaced before present() runs, since the builder it receives reads m_items by
  // index.
  m_items = std::move(items);
  m_labelColors = std::move(labelColors);
  present(isLoading, int(m_items.size()), [this](int index) { return buildCard(index); });
}

QWidget* LibraryVocabularyTab::buildCard(int index) {
  const LibraryVocabularyItem& item = m_items[index];
  VocabularyCardParams params{.word = item.highlightWord,
                              .color = QColor::fromRgba(highlightColor(m_labelColors, item.labelHeader)),
                              .text = item.line.text,
                              .start = item.line.start,
                              .label = item.labelHeader,
                              .videoTitle = vocabularyVideoTitle(item.video)};
  // The item is looked up by index at the tap, not copied into the card. The cards and m_items
  // must therefore change together, as they do in setArgs.
  params.onTap = [this, index] {
    const LibraryVocabularyItem& chosen = m_items[index];
    if (m_onSelect) m_onSelect(chosen.line, chosen.video, chosen.highlightWord);
  };
  auto* card = new VocabularyCard(std::move(params));
  card->setObjectName(QStringLiteral("vocab-card-%1").arg(index));
  return card;
}

LibrarySearchTab::LibrarySearchTab(QList<LibrarySearchResult> results, bool isSearching,
                                   TextController* controller, LibrarySelect onSelect,
                                   std::function<void(const QString&)> onSearch,
                                   std::function<void()> onClear, QWidget* parent)
    : SearchTab(QStringLiteral("Search every transcript"),
                QStringLiteral("Search across all subtitles in this library."), controller, parent),
      m_onSelect(std::move(onSelect)) {
  // The tab listens to its own signals and passes them to the host's callbacks; an empty callback
  // is skipped.
  connect(this, &SearchTab::search, this, [onSearch = std::move(onSearch)](const QString& text) {
    if (onSearch) onSearch(text);
  });
  connect(this, &SearchTab::cleared, this, [onClear = std::move(onClear)] {
    if (onClear) onClear();
  });
  // The base constructor has already drawn the start text; this replaces it with the state given
  // by the caller.
  setResults(std::move(results), isSearching);
}

void LibrarySearchTab::setResults(QList<LibrarySearchResult> results, bool isSearching) {
  // As in the saved tab, the results must be in place before the builder can be called.
  m_results = std::move(results);
  present(isSearching, int(m_results.size()), [this](int index) { return buildCard(index); });
}

QWidget* LibrarySearchTab::buildCard(int index) {
  const LibrarySearchResult& result = m_results[index];
  VocabularyCardParams params{.word = result.matchedText,
                              .color = AppColors::primary(),
                              .text = result.line.text,
                              .start = result.line.start,
                              .videoTitle = vocabularyVideoTitle(result.video)};
  // The result is read at the tap, so the index must still match m_results; setResults renews both
  // the list and the cards.
  params.onTap = [this, index] {
    const LibrarySearchResult& chosen = m_results[index];
    if (m_onSelect) m_onSelect(chosen.line, chosen.video, chosen.matchedText);
  };
  auto* card = new VocabularyCard(std::move(params));
  card->setObjectName(QStringLiteral("vocab-result-%1").arg(index));
  return card;
}
