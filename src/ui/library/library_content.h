#pragma once

// The content of the library screen once it has loaded: the grid of the
// top-level folders (or the empty view) with the move banner, beside the
// vocabulary panel and the clip player it opens.

#include "ui/library/panel_split_content.h"

#include <QWidget>

class CardGrid;
class MoveClipboardBanner;
class MyLibraryScreen;
class MyLibraryViewModel;

class LibraryContent final : public PanelSplitContent {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibraryContent)

 public:
  LibraryContent(MyLibraryViewModel* vm, MyLibraryScreen* screen, QWidget* parent = nullptr);

  CardGrid* grid() const { return m_grid; }
  QWidget* emptyView() const { return m_empty; }
  MoveClipboardBanner* banner() const { return m_banner; }

  // Rebuilds the grid from the view-model's folders.
  void rebuildGrid();

 private:
  QWidget* buildEmptyView();
  QWidget* buildCell(int index);
  void applyCutState();

  MyLibraryViewModel* m_vm;
  MyLibraryScreen* m_screen;
  CardGrid* m_grid;
  QWidget* m_empty;
  MoveClipboardBanner* m_banner;
};
