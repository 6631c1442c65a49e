#pragma once

// The state and the operations of Discover at "/teachers", without widgets:
// the published collections that the last search found, its total, the
// failure of the last search and the loading flag (true from creation until
// the first search ends). The search text is the field's own: the screen
// reports every edit, Enter and the clear button, and the texts of the
// results area read the text as it is now, not the query of the collections
// on show.
//
// Typing searches 350 ms after the last change (the debounce, a one-shot
// timer that tests fire through firePendingSearch); Enter and the clear
// button search at once. Searches are not serialised, but a late answer of a
// search that a newer one replaced is dropped, so the newest search is the
// one shown and loading follows it.

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

class TeachersViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TeachersViewModel)

 public:
  static constexpr int kDebounceMs = 350;

  explicit TeachersViewModel(QObject* parent = nullptr);
  ~TeachersViewModel() override;

  const QList<TeacherFolder>& collections() const { return m_collections; }
  qint64 total() const { return m_total; }
  const std::optional<QString>& loadFailure() const { return m_loadFailure; }
  bool isLoading() const { return m_loading; }
  // Grows each time a search replaces the collections (the grid rebuilds then only).
  int collectionsVersion() const { return m_collectionsVersion; }

  // The field's text, as it was last reported.
  const QString& searchText() const { return m_searchText; }
  QString trimmedSearchText() const { return m_searchText.trimmed(); }

  // One search; without a query (or a blank one) every published collection.
  void loadCollections(std::optional<QString> query = std::nullopt);
  QCoro::Task<void> _loadCollections(std::optional<QString> query);
  // The field's handlers.
  void _onSearchChanged(const QString& text);
  void _onSearchSubmitted(const QString& text);
  void onSearchCleared();
  // "Try again": a search with the field's current text.
  void retry();

  // The debounce seam: whether a debounced search waits, its wait, and
  // running it now as its timer would.
  bool hasPendingSearch() const;
  int pendingInterval() const;
  void firePendingSearch();

  // "loading", "failed", "empty" or "results", first match wins.
  QString bodyState() const;
  // The text of an empty result, for the field's text now.
  QString emptyText() const;
  // The line above the grid, none for a blank field.
  std::optional<QString> resultLine() const;
  static QString resultLine(qint64 total, const QString& trimmedText);

  // A tap on a card, locked or not.
  void openCollection(const TeacherFolder& collection);
  static QString collectionLocation(const TeacherFolder& collection);
  // "@" and the trimmed username, else the trimmed name, else "Teacher".
  static QString _teacherLabel(const TeacherFolder& collection);
  // The badge's icon: a lock outline when locked, else a globe.
  static QString badgeIcon(const TeacherFolder& collection);

 Q_SIGNALS:
  void changed();
  void navigationRequested(const QString& location);

 private:
  TeacherFolderService m_service;
  QList<TeacherFolder> m_collections;
  std::optional<QString> m_loadFailure;
  bool m_loading = true;
  qint64 m_total = 0;
  int m_collectionsVersion = 0;
  QString m_searchText;
  QTimer* m_debounce;
  QString m_pendingQuery;
  TaskScope m_tasks{QStringLiteral("TeachersViewModel")};
};
