#pragma once

// The content of a library screen once it has loaded: the grid area (or the
// clip player in its place) and the vocabulary panel beside it (wide) or
// below it (narrow), growing in and shrinking out over 300 ms. The one panel
// object moves between its places and is dropped once hidden. The library
// and folder screens derive their content from it and fill the grid area.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class LibraryPanelModel;
class QVariantAnimation;

class PanelSplitContent : public QWidget {
 public:
  static constexpr int kPanelAnimationMs = 300;

  QWidget* gridArea() const { return m_gridArea; }
  QWidget* panel() const { return m_panel; }
  // The panel, or the message shown in its place when there are no videos.
  QWidget* panelArea() const;
  QWidget* panelHost() const { return m_panelHost; }
  QWidget* clipPlayer() const { return m_player; }
  // 0 hidden to 1 shown; the panel's share of its full size.
  qreal panelExtent() const { return m_extent; }
  bool isWide() const;
  // The panel's full size on the axis it grows along (width when wide).
  int panelFullExtent() const;

  // Follows the view-model (panel flag, clip, videos).
  void sync();

 protected:
  struct Names {
    QString prefix;  // "library": "library-grid-area", "library-panel-host", …
    QColor ground;   // under the panel
    std::optional<QString> noVideosText;
  };
  // `modelObject` is the view-model as a QObject: the panel's and player's
  // callbacks do nothing once it is gone.
  PanelSplitContent(LibraryPanelModel* model, QObject* modelObject, Names names, QWidget* parent);

  // The widgets filling the grid area, and the one kept along its bottom
  // edge above the floating navigation.
  void setGridLayers(const QList<QWidget*>& fill, QWidget* bottom);
  void relayoutGridArea();

  void resizeEvent(QResizeEvent* event) override;

 private:
  void syncPanel();
  void syncClip();
  void animatePanelTo(qreal target);
  void place();

  LibraryPanelModel* m_model;
  QPointer<QObject> m_modelObject;
  Names m_names;
  QWidget* m_gridArea;
  QWidget* m_panelHost;
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_noVideos;
  QPointer<QWidget> m_player;
  QString m_playerKey;
  qreal m_extent = 0;
  qreal m_target = 0;
  QVariantAnimation* m_animation;
};
