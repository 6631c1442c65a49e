#pragma once

// The content of the library screen once it has loaded: the grid area (or
// the clip player in its place) and the vocabulary panel beside it (wide)
// or below it (narrow), growing in and shrinking out over 300 ms. The one
// panel object moves between its places and is dropped once hidden.

#include <QPointer>
#include <QWidget>

class CardGrid;
class MoveClipboardBanner;
class MyLibraryScreen;
class MyLibraryViewModel;
class QVariantAnimation;

class LibraryContent final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LibraryContent)

 public:
  static constexpr int kPanelAnimationMs = 300;

  LibraryContent(MyLibraryViewModel* vm, MyLibraryScreen* screen, QWidget* parent = nullptr);

  CardGrid* grid() const { return m_grid; }
  QWidget* emptyView() const { return m_empty; }
  MoveClipboardBanner* banner() const { return m_banner; }
  QWidget* gridArea() const { return m_gridArea; }
  QWidget* panel() const { return m_panel; }
  QWidget* panelArea() const;
  QWidget* panelHost() const { return m_panelHost; }
  QWidget* clipPlayer() const { return m_player; }
  // 0 hidden to 1 shown; the panel's share of its full size.
  qreal panelExtent() const { return m_extent; }
  bool isWide() const;

  // Follows the view-model (flag, clip, videos).
  void sync();
  // Rebuilds the grid from the view-model's folders.
  void rebuildGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildEmptyView();
  QWidget* buildCell(int index);
  void syncPanel();
  void syncClip();
  void applyCutState();
  void animatePanelTo(qreal target);
  void place();

  MyLibraryViewModel* m_vm;
  MyLibraryScreen* m_screen;
  QWidget* m_gridArea;
  CardGrid* m_grid;
  QWidget* m_empty;
  MoveClipboardBanner* m_banner;
  QWidget* m_panelHost;  // the near-black ground of the panel's place
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_noVideos;
  QPointer<QWidget> m_player;
  QString m_playerKey;
  qreal m_extent = 0;
  qreal m_target = 0;
  QVariantAnimation* m_animation;
};
