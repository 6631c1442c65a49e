#pragma once

// The content of the folder screen once a folder is shown: the cards of the
// subfolders and videos (or the empty view) with the move banner, beside
// the vocabulary panel and the clip player it opens.

#include "ui/library/folder_detail_view_model.h"
#include "ui/library/panel_split_content.h"

#include <QList>
#include <QSizeF>
#include <QWidget>

class CardGrid;
class FolderDetailScreen;
class MoveClipboardBanner;

class FolderDetailContent final : public PanelSplitContent {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FolderDetailContent)

 public:
  static constexpr QSizeF kFeedbackSize{260, 260 / 1.2};

  FolderDetailContent(FolderDetailViewModel* vm, FolderDetailScreen* screen, QWidget* parent = nullptr);

  CardGrid* grid() const { return m_grid; }
  QWidget* emptyView() const { return m_empty; }
  MoveClipboardBanner* banner() const { return m_banner; }

  void rebuildGrid();
  // Follows the move clipboard: opacity only, no cell is rebuilt.
  void applyCutState();

 private:
  QWidget* buildEmptyView();
  QWidget* buildCell(int index);

  FolderDetailViewModel* m_vm;
  FolderDetailScreen* m_screen;
  QList<FolderItem> m_items;  // the cells of the last rebuild
  CardGrid* m_grid;
  QWidget* m_empty;
  MoveClipboardBanner* m_banner;
};
