#pragma once

// The content of the folder screen once a folder is shown: the grid area
// (the cards of the subfolders and videos with the move banner, or the
// empty view) or the clip player in its place, and the vocabulary panel
// beside it (wide) or below it (narrow), growing in and shrinking out over
// 300 ms while no clip plays. The one panel object moves between its places
// and is dropped once hidden.

#include "ui/library/folder_detail_view_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CardGrid;
class FolderDetailScreen;
class MoveClipboardBanner;
class QVariantAnimation;

class FolderDetailContent final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FolderDetailContent)

 public:
  static constexpr int kPanelAnimationMs = 300;
  static constexpr QSizeF kFeedbackSize{260, 260 / 1.2};

  FolderDetailContent(FolderDetailViewModel* vm, FolderDetailScreen* screen, QWidget* parent = nullptr);

  CardGrid* grid() const { return m_grid; }
  QWidget* emptyView() const { return m_empty; }
  MoveClipboardBanner* banner() const { return m_banner; }
  QWidget* gridArea() const { return m_gridArea; }
  QWidget* panel() const { return m_panel; }
  // The panel or the no-videos message, whichever the panel's place holds.
  QWidget* panelArea() const;
  QWidget* panelHost() const { return m_panelHost; }
  QWidget* clipPlayer() const { return m_player; }
  qreal panelExtent() const { return m_extent; }
  bool isWide() const;
  // The panel's full size on the axis it grows along (width when wide).
  int panelFullExtent() const;

  void sync();
  void rebuildGrid();
  // Follows the move clipboard: opacity only, no cell is rebuilt.
  void applyCutState();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildEmptyView();
  QWidget* buildCell(int index);
  void syncPanel();
  void syncClip();
  void animatePanelTo(qreal target);
  void place();

  FolderDetailViewModel* m_vm;
  FolderDetailScreen* m_screen;
  QList<FolderItem> m_items;  // the cells of the last rebuild
  QWidget* m_gridArea;
  CardGrid* m_grid;
  QWidget* m_empty;
  MoveClipboardBanner* m_banner;
  QWidget* m_panelHost;
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_noVideos;
  QPointer<QWidget> m_player;
  QString m_playerKey;
  qreal m_extent = 0;
  qreal m_target = 0;
  QVariantAnimation* m_animation;
};
