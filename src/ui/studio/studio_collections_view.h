#pragma once

// The body of Creator Studio once loaded (`_buildCollections`): one of four
// forms (the root grid, the root's empty state, an open collection's list,
// an open collection's empty form) with the move banner across its bottom
// edge. The form is rebuilt when the view-model's content changes; counts
// and the cut item only update the cards already built.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CardGrid;
class MoveClipboardBanner;
class QScrollArea;
class StudioGridSection;
class TeacherDashboardScreen;
class TeacherDashboardViewModel;
struct TeacherFolder;

class StudioCollectionsView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StudioCollectionsView)

 public:
  StudioCollectionsView(TeacherDashboardViewModel* vm, TeacherDashboardScreen* screen,
                        QWidget* parent = nullptr);

  // "root-grid", "root-empty", "collection" or "collection-empty".
  QString form() const { return m_form; }
  QWidget* formView() const { return m_view; }
  // The root grid, else nullptr.
  CardGrid* rootGrid() const { return m_rootGrid; }
  // The open collection's subcollections and lessons, else nullptr.
  StudioGridSection* subfolderSection() const { return m_subfolders; }
  StudioGridSection* lessonSection() const { return m_lessons; }
  MoveClipboardBanner* banner() const { return m_banner; }

  void rebuild();
  void applyCounts();
  // Only the cards of this collection; every card without one.
  void applyCountsOf(const std::optional<QString>& folderId);
  void applyCutState();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildRootGrid();
  QWidget* buildRootEmpty();
  QWidget* buildCollection();
  QWidget* buildCollectionEmpty();
  QScrollArea* scrollingColumn(const QString& name, QWidget* content);
  QWidget* folderCard(const TeacherFolder& folder);
  QWidget* lessonCell(int index);
  void placeChildren();

  TeacherDashboardViewModel* m_vm;
  TeacherDashboardScreen* m_screen;
  QString m_form;
  QPointer<QWidget> m_view;
  CardGrid* m_rootGrid = nullptr;
  StudioGridSection* m_subfolders = nullptr;
  StudioGridSection* m_lessons = nullptr;
  MoveClipboardBanner* m_banner;
};
