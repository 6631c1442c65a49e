#pragma once

// The two tabs of the vocabulary panels as views: the saved words (loading,
// empty or their cards) and the search (the field above a spinner, the count
// and the hits' cards, or an empty state that follows the field's text).
// The library's tabs are these with its cards and texts.

#include "core/labels/label_service.h"
#include "core/vocabulary/vocabulary_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CardGrid;
class QLabel;
class QVBoxLayout;
class TextController;
class TextView;
class VocabularySearchField;

using CardBuilder = std::function<QWidget*(int index)>;

class SavedWordsTab : public QWidget {
  Q_OBJECT
 public:
  explicit SavedWordsTab(QString emptyText, QWidget* parent = nullptr);
  // The list keeps its grid while it stays a list; cards are built anew.
  void present(bool isLoading, int count, CardBuilder buildCard);
  CardGrid* list() const { return m_list; }

 private:
  QString m_emptyText;
  QVBoxLayout* m_column;
  QPointer<QWidget> m_body;
  CardGrid* m_list = nullptr;
};

class SearchTab : public QWidget {
  Q_OBJECT
 public:
  SearchTab(const QString& hint, QString startText, TextController* controller, QWidget* parent = nullptr);
  void present(bool isSearching, int count, CardBuilder buildCard);
  VocabularySearchField* field() const { return m_field; }
  CardGrid* list() const { return m_list; }

 Q_SIGNALS:
  void search(const QString& text);
  void cleared();

 private:
  // Redraws the empty state for the field's text.
  void _onSearchChanged();
  void rebuild();

  QString m_startText;
  QPointer<TextController> m_controller;
  VocabularySearchField* m_field;
  QVBoxLayout* m_column;
  QPointer<QWidget> m_body;
  CardGrid* m_list = nullptr;
  bool m_isSearching = false;
  int m_count = 0;
  CardBuilder m_buildCard;
  bool m_showsEmpty = false;
};

// The line, the video and the word of a chosen entry.
using LibrarySelect = std::function<void(const SubtitleLine&, const Video&, const QString&)>;

class LibraryVocabularyTab final : public SavedWordsTab {
  Q_OBJECT
 public:
  LibraryVocabularyTab(QList<LibraryVocabularyItem> items, bool isLoading, LabelColors labelColors,
                       LibrarySelect onSelect, QWidget* parent = nullptr);
  void setArgs(QList<LibraryVocabularyItem> items, bool isLoading, LabelColors labelColors);

 private:
  QWidget* buildCard(int index);

  QList<LibraryVocabularyItem> m_items;
  LabelColors m_labelColors;
  LibrarySelect m_onSelect;
};

class LibrarySearchTab final : public SearchTab {
  Q_OBJECT
 public:
  LibrarySearchTab(QList<LibrarySearchResult> results, bool isSearching, TextController* controller,
                   LibrarySelect onSelect, std::function<void(const QString&)> onSearch,
                   std::function<void()> onClear, QWidget* parent = nullptr);
  void setResults(QList<LibrarySearchResult> results, bool isSearching);

 private:
  QWidget* buildCard(int index);

  QList<LibrarySearchResult> m_results;
  LibrarySelect m_onSelect;
};

// "Untitled" for a video without a title.
QString vocabularyVideoTitle(const Video& video);
