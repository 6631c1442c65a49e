#pragma once

// The parts of Creator Studio's collection views: the empty state, the
// header card of the open collection, and the grid of a section inside the
// open collection's scrolling list, whose cells are built only as they
// scroll into view.

#include "core/library/teacher_folder.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NetworkImage;
class QScrollArea;
class StyledButton;

// A centred column: a 64-pixel grey symbol, a title, a centred message and
// an optional filled button.
class StudioEmptyState final : public QWidget {
  Q_OBJECT

 public:
  struct Button {
    QString label;
    QString icon;
    std::function<void()> onPressed;
  };

  StudioEmptyState(const QString& icon, const QString& title, const QString& message,
                   std::optional<Button> button = std::nullopt, QWidget* parent = nullptr);

  // nullptr without a button.
  StyledButton* button() const { return m_button; }

 private:
  StyledButton* m_button = nullptr;
};

// The open collection's header card: the 72 by 72 picture (FolderGradient
// without one or when it fails), the title, the description, the tags as
// "#tag" chips, and the published eye at the right.
class StudioFolderHeader final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThumbSize = 72;

  explicit StudioFolderHeader(const TeacherFolder& folder, QWidget* parent = nullptr);

  NetworkImage* thumbnail() const { return m_thumbnail; }
  QStringList chipTexts() const { return m_chips; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NetworkImage* m_thumbnail;
  QStringList m_chips;
};

// The cells of one grid inside a scrolling column: gridColumnCount of the
// window width, cells 1.2 wide to 1 high, no gaps. A cell is built when it
// comes within a row of the area's viewport.
class StudioGridSection final : public QWidget {
  Q_OBJECT

 public:
  using CellBuilder = std::function<QWidget*(int index)>;

  StudioGridSection(QScrollArea* area, int count, CellBuilder builder, QWidget* parent = nullptr);

  int count() const { return m_count; }
  int columnCount() const;
  QWidget* cellAt(int index) const { return m_cells.value(index); }
  int builtCount() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QRect cellRect(int index) const;
  void placeCells();
  void buildVisible();

  QScrollArea* m_area;
  int m_count;
  CellBuilder m_builder;
  QList<QWidget*> m_cells;
};
