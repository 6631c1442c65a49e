/*
 * Keeps a grid area, a clip player and a side panel in step with a LibraryPanelModel and splits
 * the widget's space between them. sync() swaps grid and player, picks the panel's goal, creates
 * or drops the panel's content and then lays everything out. m_target is where the panel is
 * heading, 0 or 1, and m_extent is the share shown now, which the animation moves step by step.
 * The content lives while either is above 0, so it stays on screen until a shrink has ended.
 */
#include "ui/library/panel_split_content.h"

#include "ui/kit/window_metrics.h"
#include "ui/library/folder_card.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/library_layout.h"
#include "ui/library/library_panel_model.h"
#include "ui/library/my_library_view_model.h"
#include "ui/shell/main_navigation_shell.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The panel's place: a dark ground under the panel or the message.
class PanelHost final : public QWidget {
 public:
  PanelHost(const QString& name, QColor ground, QWidget* parent) : QWidget(parent), m_ground(ground) {
    setObjectName(name);
  }
  // Takes the widget over as a child that fills the host. setParent() hides a widget, so show()
  // has to follow it.
  void setContent(QWidget* content) {
    m_content = content;
    if (content) {
      content->setParent(this);
      content->setGeometry(rect());
      content->show();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), m_ground);
  }
  void resizeEvent(QResizeEvent*) override {
    if (m_content) m_content->setGeometry(rect());
  }

 private:
  QColor m_ground;
  // Turns null when syncPanel() deletes the content, so a later resize skips it.
  QPointer<QWidget> m_content;
};

// Keeps one widget along the bottom edge of the grid area.
class GridArea final : public QWidget {
 public:
  GridArea(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }
  QList<QWidget*> fill;
  QWidget* bottom = nullptr;

  // Stacks the fill widgets over the whole area and raises the bottom one above them. With a
  // height of 800, a hint of 60 and an inset of 90, the bottom widget starts at y = 650.
  void relayout() {
    for (QWidget* widget : std::as_const(fill)) widget->setGeometry(rect());
    if (bottom) {
      // Above the floating bottom navigation, which covers the page's foot.
      const int h = bottom->sizeHint().height();
      bottom->setGeometry(0, height() - h - mainNavigationBottomInsetOf(this), width(), h);
      bottom->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }
  // The bottom widget asks for another height as it appears.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
  }
};

}  // namespace

PanelSplitContent::PanelSplitContent(LibraryPanelModel* model, QObject* modelObject, Names names,
                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_modelObject(modelObject), m_names(std::move(names)) {
  m_gridArea = new GridArea(m_names.prefix + QStringLiteral("-grid-area"), this);
  m_panelHost = new PanelHost(m_names.prefix + QStringLiteral("-panel-host"), m_names.ground, this);
  m_panelHost->hide();
  m_animation = new QVariantAnimation(this);
  m_animation->setDuration(kPanelAnimationMs);
  m_animation->setEasingCurve(QEasingCurve::InOutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_extent = value.toReal();
    place();
  });
  // Runs when the animation reaches its end, not when stop() cuts it short. After a shrink
  // syncPanel() deletes the content here; place() comes second because it reads which content is
  // left.
  connect(m_animation, &QVariantAnimation::finished, this, [this] {
    m_extent = m_target;
    syncPanel();
    place();
  });
}

// The area keeps plain pointers and does not reparent the widgets, so they must stay alive until
// another call replaces them.
void PanelSplitContent::setGridLayers(const QList<QWidget*>& fill, QWidget* bottom) {
  auto* area = static_cast<GridArea*>(m_gridArea);
  area->fill = fill;
  area->bottom = bottom;
  area->relayout();
}

void PanelSplitContent::relayoutGridArea() { static_cast<GridArea*>(m_gridArea)->relayout(); }

QWidget* PanelSplitContent::panelArea() const { return m_panel ? m_panel.data() : m_noVideos.data(); }

bool PanelSplitContent::isWide() const { return libraryLayoutFor(windowWidthOf(this), height()).wide; }

int PanelSplitContent::panelFullExtent() const {
  const LibraryLayout layout = libraryLayoutFor(windowWidthOf(this), height());
  return layout.wide ? layout.panelWidth : layout.panelHeight;
}

void PanelSplitContent::sync() {
  syncClip();
  // An open clip shows the panel even while its flag is off; closing the clip then shrinks it.
  const qreal target = (m_model->isPanelShown() || m_model->clip()) ? 1.0 : 0.0;
  if (m_model->clip()) {
    // Beside the player the panel shows at once.
    m_animation->stop();
    m_target = m_extent = 1.0;
  } else if (target != m_target) {
    // Reached only when the goal itself changed, so a sync() during the animation does not restart
    // it.
    animatePanelTo(target);
  }
  syncPanel();
  place();
}

// Starts from the current extent, so turning back at 0.4 does not jump. While the widget is not
// visible the extent is set at once and finished() does not fire; sync() calls syncPanel() and
// place() right after.
void PanelSplitContent::animatePanelTo(qreal target) {
  m_target = target;
  m_animation->stop();
  if (!isVisible()) {
    m_extent = target;
    return;
  }
  m_animation->setStartValue(m_extent);
  m_animation->setEndValue(target);
  m_animation->start();
}

void PanelSplitContent::syncPanel() {
  const bool needed = m_target > 0 || m_extent > 0;
  auto* host = static_cast<PanelHost*>(m_panelHost);
  if (!needed) {
    // Hidden: the panel's state goes with it.
    delete m_panel;
    delete m_noVideos;
    m_panelHost->hide();
    return;
  }
  m_panelHost->show();
  if (m_model->videos().isEmpty()) {
    delete m_panel;
    if (!m_noVideos) {
      m_noVideos = m_names.noVideosText ? new NoVideosMessage(*m_names.noVideosText) : new NoVideosMessage;
      host->setContent(m_noVideos);
    }
    return;
  }
  delete m_noVideos;
  if (!m_panel) {
    const QString name = m_names.prefix + QStringLiteral("-vocabulary-panel");
    VocabularyPanelArgs args;
    args.key = name;
    args.videos = m_model->videos();
    // The model pointer cannot tell when its object is gone, so the QPointer to the same object is
    // captured beside it.
    args.onNavigate = [model = m_model, alive = m_modelObject](const Video& video, double start,
                                                               const QString& word) {
      if (alive) model->openClip(video, start, word);
    };
    m_panel = LibraryEmbeddedViews::instance().createVocabularyPanel(args);
    if (m_panel->objectName().isEmpty()) m_panel->setObjectName(name);
    host->setContent(m_panel);
  } else {
    LibraryEmbeddedViews::instance().setPanelVideos(m_panel, m_model->videos());
  }
}

void PanelSplitContent::syncClip() {
  const auto& clip = m_model->clip();
  if (!clip) {
    delete m_player;
    m_playerKey.clear();
    m_gridArea->show();
    return;
  }
  const QString key = m_model->clipKey();
  // An unchanged key keeps the running player when sync() comes for another reason, such as a new
  // video list.
  if (!m_player || key != m_playerKey) {
    delete m_player;
    ClipPlayerArgs args;
    args.key = key;
    args.video = clip->video;
    args.start = clip->start;
    args.word = clip->word;
    args.onClose = [model = m_model, alive = m_modelObject] {
      if (alive) model->closeClip();
    };
    m_player = LibraryEmbeddedViews::instance().createClipPlayer(args);
    m_player->setParent(this);
    m_player->show();
    m_playerKey = key;
  }
  m_gridArea->hide();
}

void PanelSplitContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// The panel takes its share from the right or the bottom, and the grid and player get the rest. At
// width 1000 with a panel width of 400 and an extent of 0.5, the panel gets 200 from x = 800.
void PanelSplitContent::place() {
  const LibraryLayout layout = libraryLayoutFor(windowWidthOf(this), height());
  QRect main = rect();
  QRect panel;
  if (layout.wide) {
    const int w = int(std::round(layout.panelWidth * m_extent));
    main.setWidth(width() - w);
    panel = QRect(width() - w, 0, w, height());
  } else {
    const int h = int(std::round(layout.panelHeight * m_extent));
    main.setHeight(height() - h);
    panel = QRect(0, height() - h, width(), h);
  }
  m_gridArea->setGeometry(main);
  if (m_player) m_player->setGeometry(main);
  m_panelHost->setGeometry(panel);
  m_panelHost->setVisible(m_extent > 0 && (m_panel || m_noVideos));
}
