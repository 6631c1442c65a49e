/*
 * Draws the player's controls along the bottom edge of the parent widget, as an expanded bar or a
 * thin progress line, and cross-fades between the two. Clicks and hovering go to the
 * VideoControlsModel, whose stateChanged leads back to applyState; that shows or hides the
 * overlay, rebuilds the button row when a mirrored value differs, and starts the fades. The time
 * display and both progress bars also listen to the controller directly and repaint as playback
 * moves on. The parts hold references to the model, so it is created before them and must outlive
 * them.
 */
#include "ui/player/video_controls_overlay.h"

#include "ui/kit/hover_click_widget.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The height also takes part in placing the preview label, see VideoProgressBar::changed.
constexpr int kSeekBarHeight = 28;
// The area that reacts to the pointer; the line painted in it is just 2 px high.
constexpr int kCollapsedHeight = 18;
// ProgressBarModel::thumbLeft has 12 and its half written out as numbers, so a new size must be
// changed there too.
constexpr int kThumb = 12;
// ProgressBarModel::previewLeft likewise counts on 50 and 25; with another width the label would
// no longer be centred on the pointer.
constexpr int kPreviewWidth = 50;
// Distance from the seek bar's lower edge up to the label's lower edge.
constexpr int kPreviewRise = 25;
// Pixels the pointer must travel with the button down before a press becomes a drag, so a slightly
// shaky click stays a click.
constexpr int kDragThreshold = 3;

QLinearGradient playedGradient(double left, double right) {
  // The end is kept at least 1 px from the start, so that a bar without width still gets a
  // gradient with a direction.
  QLinearGradient gradient(left, 0, std::max(right, left + 1), 0);
  gradient.setColorAt(0, AppColors::primary());
  gradient.setColorAt(1, AppColors::accent());
  return gradient;
}

QFont controlFont(int pixelSize, QFont::Weight weight = QFont::Medium) {
  QFont font(kTextFontFamily);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

// A 40 x 40 icon button of the bar; a primary one is filled with the accent.
class ControlButton final : public Hoverable<QAbstractButton> {
 public:
  ControlButton(const QString& icon, const QString& tooltip, bool isPrimary, QWidget* parent)
      : Hoverable<QAbstractButton>(parent), m_icon(icon), m_primary(isPrimary) {
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    // Space, the arrows and Escape belong to the player page.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tooltip);
    ModernTooltip::attach(this, tooltip, PreferredPosition::above);
  }
  QString iconName() const { return m_icon; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_primary) {
      painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.9));
      // The inset of 2 leaves a circle of 36 px inside the 40 px click area.
      painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    } else if (isHovered()) {
      painter.setBrush(AppColors::withOpacity(AppColors::white(), isDown() ? 0.16 : 0.10));
      painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    const QColor colour = m_primary ? AppColors::white() : AppColors::withOpacity(AppColors::white(), 0.7);
    AppAssets::paintIcon(painter, m_icon, colour, QRectF(rect()), m_primary ? 25 : 21);
  }

 private:
  QString m_icon;
  bool m_primary;
};

// Normal / slow speed, 43 x 36, faintly filled while slow.
class SpeedToggle final : public Hoverable<QAbstractButton> {
 public:
  // The selected state is fixed at construction; a changed speed reaches the toggle through
  // buildRow, which makes a new one.
  SpeedToggle(const ControlEntry& entry, bool selected, QWidget* parent)
      : Hoverable<QAbstractButton>(parent), m_icon(entry.icon), m_selected(selected) {
    setObjectName(QStringLiteral("playback_speed_toggle"));
    setFixedSize(43, 36);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(entry.tooltip);
    ModernTooltip::attach(this, entry.tooltip, PreferredPosition::above);
  }
  bool isSelected() const { return m_selected; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_selected || isHovered()) {
      // While slow the fill is there without hovering and takes the primary colour; at normal
      // speed a white one appears under the pointer.
      painter.setBrush(AppColors::withOpacity(m_selected ? AppColors::primary() : AppColors::white(), 0.18));
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    AppAssets::paintIcon(painter, m_icon, AppColors::withOpacity(AppColors::white(), m_selected ? 1.0 : 0.7),
                         QRectF(rect()), 21);
  }

 private:
  QString m_icon;
  bool m_selected;
};

// The position and, when asked, " / " and the duration; follows the controller.
class VideoTimeDisplay final : public QWidget {
 public:
  VideoTimeDisplay(VideoPlayerController* controller, bool showDuration, QWidget* parent)
      : QWidget(parent), m_controller(controller), m_showDuration(showDuration) {
    setObjectName(QStringLiteral("video_time_display"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Expanding, together with the stretch of 1 given in buildRow, lets the time take the spare
    // width and pushes the controls after it to the right.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(20);
    // Roboto's default figures are tabular, so the text does not jitter.
    setFont(controlFont(13));
    // The text is put together when painting, so a repaint on each change is enough to keep it
    // current.
    if (m_controller)
      connect(m_controller, &VideoPlayerController::changed, this, qOverload<>(&QWidget::update));
  }
  QString text() const {
    // The controller is held by QPointer: once it is destroyed the text is empty instead of
    // reading a dead object.
    if (!m_controller) return {};
    QString out = VideoControlsModel::_formatDuration(m_controller->value().position);
    if (m_showDuration)
      out += QStringLiteral(" / ") + VideoControlsModel::_formatDuration(m_controller->value().duration);
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(AppColors::withOpacity(AppColors::white(), 0.9));
    painter.setFont(font());
    painter.drawText(QRectF(rect()).adjusted(6, 0, 0, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
  }

 private:
  QPointer<VideoPlayerController> m_controller;
  bool m_showDuration;
};

// The mute button, with an 86 px slider beside it in the wide row.
class VolumeControl final : public QWidget {
 public:
  // Both callbacks are called without a check, so they must not be empty.
  VolumeControl(const ControlEntry& entry, double volume, std::function<void(double)> onChanged,
                std::function<void()> onToggleMute, QWidget* parent)
      : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* mute = new ControlButton(entry.icon, entry.tooltip, false, this);
    mute->setObjectName(QStringLiteral("volume_mute_button"));
    connect(mute, &QAbstractButton::clicked, this, [onToggleMute] { onToggleMute(); });
    layout->addWidget(mute);
    if (entry.withSlider) {
      auto* slider = new QSlider(Qt::Horizontal, this);
      slider->setObjectName(QStringLiteral("volume_slider"));
      slider->setFocusPolicy(Qt::NoFocus);
      slider->setFixedWidth(86);
      slider->setRange(0, 100);
      // Rounded, as 0.29 * 100 is slightly below 29 in floating point and a plain cast would give
      // 28. The value is set before the connection below, so showing the current volume does not
      // count as a change by the user.
      slider->setValue(int(std::lround(volume * 100)));
      slider->setStyleSheet(QStringLiteral(
          "QSlider::groove:horizontal{height:3px;background:rgba(255,255,255,60);border-radius:1px;}"
          "QSlider::sub-page:horizontal{background:#6366F1;border-radius:1px;}"
          "QSlider::handle:horizontal{background:white;width:10px;height:10px;margin:-4px "
          "0;border-radius:5px;}"));
      connect(slider, &QSlider::valueChanged, this, [onChanged](int v) { onChanged(v / 100.0); });
      layout->addWidget(slider);
    }
  }
};

enum class MoreAction { panel };

// "More controls": a menu with "Vocabulary and search", opening over its button.
class MoreControlsMenu final : public QWidget {
 public:
  MoreControlsMenu(std::function<void()> onPanel, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new ControlButton(QStringLiteral("more_vert"), QStringLiteral("More controls"), false, this);
    m_button->setObjectName(QStringLiteral("more_controls_button"));
    layout->addWidget(m_button);
    // A child of this widget, so the menu goes away with it when the row is rebuilt.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("more_controls_menu"));
    m_menu->setMinimumWidth(205);
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu{background:#1A1D29;color:white;border:1px solid "
        "rgba(255,255,255,30);border-radius:8px;padding:4px;}"
        "QMenu::item{padding:8px 12px;}QMenu::item:selected{background:rgba(255,255,255,25);}"));
    auto* action = m_menu->addAction(AppAssets::icon(QStringLiteral("book"), AppColors::white(), 20),
                                     QStringLiteral("Vocabulary and search"));
    action->setObjectName(QStringLiteral("vocabulary_search_action"));
    action->setData(static_cast<int>(MoreAction::panel));
    connect(action, &QAction::triggered, this, [onPanel] {
      if (onPanel) onPanel();
    });
    connect(m_button, &QAbstractButton::clicked, this, [this] {
      // The menu's size hint gives its height before it is first shown; moved up by that much from
      // the button's top left corner, its lower edge meets the button's upper edge.
      const QSize size = m_menu->sizeHint();
      m_menu->popup(m_button->mapToGlobal(QPoint(0, -size.height())));
    });
  }

 private:
  ControlButton* m_button;
  QMenu* m_menu;
};

// The seek bar: track, buffered part, played part and thumb; preview while
// hovered or dragged; a click seeks at once, a drag once at its end.
class VideoProgressBar final : public QWidget {
 public:
  // `preview` must be a child of one of this bar's ancestors, because changed() maps the bar's
  // coordinates to the preview's parent.
  VideoProgressBar(VideoPlayerController* controller, std::function<void()> onInteraction, QWidget* preview,
                   QWidget* parent)
      : QWidget(parent),
        m_model(controller, std::move(onInteraction)),
        m_controller(controller),
        m_preview(preview) {
    setObjectName(QStringLiteral("video_progress_bar"));
    setFixedHeight(kSeekBarHeight);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt reports moves only while a button is held, and the hover preview would
    // stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The animated value is the thumb's scale: 0.75 of 12 px is 9 px at rest, and 1.0 is the full
    // size when hovered or dragged.
    m_thumb.setDuration(120);
    m_thumb.setStartValue(0.75);
    m_thumb.setEndValue(1.0);
    connect(&m_thumb, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (m_controller)
      connect(m_controller, &VideoPlayerController::changed, this, qOverload<>(&QWidget::update));
  }
  ProgressBarModel& model() { return m_model; }
  // Same rule as VideoControlsModel::bufferedFraction: the furthest end of any range counts, and a
  // missing controller or a duration under 1 ms gives 0.
  double bufferedFraction() const {
    if (!m_controller) return 0.0;
    const qint64 duration = m_model.durationMs();
    if (duration < 1) return 0.0;
    qint64 buffered = 0;
    for (const auto& range : m_controller->value().buffered)
      buffered = std::max<qint64>(buffered, range.end.count() / 1000);
    return std::clamp(double(buffered) / double(duration), 0.0, 1.0);
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    m_model.enter();
    // Sets the preview at the point of entry, so the label appears at once and not with the first
    // move.
    m_model.hoverMove(event->position().x(), width());
    changed();
  }
  void leaveEvent(QEvent*) override {
    m_model.leave();
    changed();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_pressX = event->position().x();
    // A press just moves the preview; the seek waits for the release, when it is known whether
    // this was a click or a drag.
    m_model._updatePreview(m_pressX, width());
    changed();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const double x = event->position().x();
    // Measured from the press, not from the last move: pressed at 100, the drag starts at 103 or
    // 97. Smaller moves fall through to hoverMove, so a click seeks to where the button is let go.
    if (m_pressed && !m_model._isDragging && std::abs(x - m_pressX) >= kDragThreshold) {
      m_model.dragStart(x, width());
      // Escape during the drag cancels it; the bar never keeps the focus.
      grabKeyboard();
      // The window tells the filter when it is deactivated or hidden, as the release may then
      // never arrive here. endDrag removes the filter again.
      if (window()) window()->installEventFilter(this);
    } else if (m_model._isDragging) {
      m_model.dragUpdate(x, width());
    } else {
      m_model.hoverMove(x, width());
    }
    changed();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // After a cancelled drag m_pressed is already false, so letting go of the button does not
    // seek.
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    if (m_model._isDragging) {
      // The keyboard and the filter are given back before dragEnd, which seeks and then ends the
      // dragging state.
      endDrag();
      m_model.dragEnd();
    } else {
      m_model._seek();
    }
    changed();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape is used up here while dragging; other keys take the default path.
    if (event->key() == Qt::Key_Escape && m_model._isDragging) {
      cancelDrag();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  // Watches the window during a drag. The event is passed on in either case, so the window still
  // handles it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_model._isDragging && (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)) {
      cancelDrag();
    }
    return QWidget::eventFilter(watched, event);
  }
  void hideEvent(QHideEvent* event) override {
    // The overlay hides when the controller is no longer initialised, which can fall into a drag;
    // the keyboard must not stay grabbed by a hidden bar.
    if (m_model._isDragging) cancelDrag();
    QWidget::hideEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool active = m_model._isHovering || m_model._isDragging;
    const double w = width();
    const double track = active ? 6.0 : 4.0;
    // Centred in the 28 px height: a track of 4 px starts at 12, the active one of 6 px at 11, so
    // it grows evenly both ways.
    const QRectF bar(0, (height() - track) / 2.0, w, track);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.16));
    painter.drawRoundedRect(bar, track / 2, track / 2);
    const double buffered = bufferedFraction();
    if (buffered > 0) {
      painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.30));
      painter.drawRoundedRect(QRectF(bar.left(), bar.top(), w * buffered, track), track / 2, track / 2);
    }
    const double shown = m_model.shownFraction();
    if (shown > 0) {
      // The gradient spans the full width and not the played part, so the colour at a given point
      // stays the same while the played part grows over it.
      painter.setBrush(playedGradient(0, w));
      painter.drawRoundedRect(QRectF(bar.left(), bar.top(), w * shown, track), track / 2, track / 2);
    }
    // Between animations the scale follows from the state; while one runs, its current value is
    // used.
    const double scale = m_thumb.state() == QAbstractAnimation::Running ? m_thumb.currentValue().toDouble()
                                                                        : (active ? 1.0 : 0.75);
    const double left = ProgressBarModel::thumbLeft(shown, w);
    const QPointF centre(left + kThumb / 2.0, height() / 2.0);
    painter.setBrush(AppColors::white());
    painter.drawEllipse(centre, kThumb / 2.0 * scale, kThumb / 2.0 * scale);
  }

 private:
  // Called after each pointer event to bring thumb, preview label and painting in line with the
  // model.
  void changed() {
    const bool active = m_model._isHovering || m_model._isDragging;
    if (active != m_active) {
      m_active = active;
      // A running animation turns round where it is when the direction changes, and start() then
      // does nothing; a finished one starts from the matching end.
      m_thumb.setDirection(active ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
      m_thumb.start();
    }
    if (m_preview) {
      if (m_model.showsPreview()) {
        // The accessible name is also the text that PreviewLabel paints, so it must be set before
        // the label is updated.
        m_preview->setAccessibleName(m_model.previewText());
        const int left = int(ProgressBarModel::previewLeft(m_model._previewFraction, width()));
        const QPoint topLeft =
            mapTo(m_preview->parentWidget(), QPoint(left, height() - kPreviewRise - m_preview->height()));
        m_preview->move(topLeft);
        m_preview->show();
        m_preview->raise();
        m_preview->update();
      } else {
        m_preview->hide();
      }
    }
    update();
  }
  // Undoes what the start of the drag set up; both ways out, release and cancel, come through
  // here.
  void endDrag() {
    releaseKeyboard();
    if (window()) window()->removeEventFilter(this);
  }
  void cancelDrag() {
    endDrag();
    // Forgets the press as well; otherwise the next move with the button still down would start a
    // new drag.
    m_pressed = false;
    m_model.dragCancel();
    changed();
  }

  ProgressBarModel m_model;
  QPointer<VideoPlayerController> m_controller;
  QPointer<QWidget> m_preview;
  QVariantAnimation m_thumb;
  bool m_pressed = false;
  bool m_active = false;
  double m_pressX = 0;
};

// The preview time over the seek bar; it ignores the pointer.
class PreviewLabel final : public QWidget {
 public:
  explicit PreviewLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("seek_preview_label"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kPreviewWidth, 22);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.8));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(AppColors::white());
    painter.setFont(controlFont(11));
    // changed() hands the time over as the accessible name, so the label needs no field of its own
    // for it.
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
  }
};

// The thin line shown while the bar is hidden; hover or a tap brings the bar back.
class CollapsedProgressBar final : public QWidget {
 public:
  // Keeps a reference to the model, so it has to be deleted before the model is.
  CollapsedProgressBar(VideoControlsModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("video_controls_collapsed"));
    setFixedHeight(kCollapsedHeight);
    setCursor(Qt::PointingHandCursor);
    if (m_model.controller()) {
      connect(m_model.controller(), &VideoPlayerController::changed, this, qOverload<>(&QWidget::update));
    }
  }

 protected:
  // Showing the bar again goes through the model: stateChanged makes applyState swap the two
  // widgets, and the hide timer starts anew.
  void enterEvent(QEnterEvent*) override { m_model._registerInteraction(); }
  void mousePressEvent(QMouseEvent*) override { m_model._registerInteraction(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF line(0, height() - 2, width(), 2);
    painter.fillRect(line, AppColors::withOpacity(AppColors::white(), 0.12));
    // Taken from the model and not from the seek bar, so a drag preview does not show here.
    const double played = m_model.playedFraction();
    if (played > 0) painter.fillRect(QRectF(0, line.top(), width() * played, 2), playedGradient(0, width()));
  }

 private:
  VideoControlsModel& m_model;
};

// The expanded bar: a darkening gradient under the seek bar and the row.
class ExpandedBar final : public QWidget {
 public:
  ExpandedBar(VideoControlsModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("video_controls_expanded"));
  }

 protected:
  // While the pointer is on the bar the hide timer is stopped. Moving on to a button or the seek
  // bar is no leave for Qt, as these are children of the bar.
  void enterEvent(QEnterEvent*) override { m_model._onControlsEnter(); }
  void leaveEvent(QEvent*) override { m_model._onControlsExit(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, AppColors::withOpacity(AppColors::black(), 0.0));
    gradient.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.75));
    painter.fillRect(rect(), gradient);
  }

 private:
  VideoControlsModel& m_model;
};

}  // namespace

VideoControlsOverlay::VideoControlsOverlay(VideoPlayerController* controller,
                                           std::function<void(double)> onSpeedChanged,
                                           std::function<void()> onToggleFullscreen,
                                           std::function<void()> onToggleVocabularyPanel,
                                           std::function<void()> onToggleShadowing, bool isShadowing,
                                           bool isFullscreen, QWidget* parent)
    : QWidget(parent) {
  // Loaded before the widgets below, which paint their icons and text with these assets.
  AppAssets::ensureLoaded();
  setObjectName(QStringLiteral("video_controls_overlay"));
  // First of all parts: the bars take a reference to the model in their constructors.
  m_model = std::make_unique<VideoControlsModel>(
      controller, std::move(onSpeedChanged), std::move(onToggleFullscreen),
      std::move(onToggleVocabularyPanel), std::move(onToggleShadowing), isShadowing, isFullscreen);
  auto* expanded = new ExpandedBar(*m_model, this);
  m_expanded = expanded;
  auto* column = new QVBoxLayout(m_expanded);
  column->setContentsMargins(12, 0, 12, 6);
  column->setSpacing(0);
  // The stretch pushes the seek bar and the row down; the preview label appears in the room above
  // them and is not part of the layout.
  column->addStretch(1);
  auto* preview = new PreviewLabel(m_expanded);
  // Each preview update counts as an interaction, so hovering or dragging along the seek bar keeps
  // putting off the hiding.
  m_progress = new VideoProgressBar(
      controller, [this] { m_model->_registerInteraction(); }, preview, m_expanded);
  column->addWidget(m_progress);
  m_row = new QWidget(m_expanded);
  m_row->setFixedHeight(kRowHeight);
  m_rowLayout = new QHBoxLayout(m_row);
  m_rowLayout->setContentsMargins(0, 0, 0, 0);
  m_rowLayout->setSpacing(2);
  column->addWidget(m_row);
  // Shares the lower strip with the expanded bar; opacity and the mouse attribute decide in
  // applyState which of the two is in use.
  m_collapsed = new CollapsedProgressBar(*m_model, this);

  m_expandedOpacity = new QGraphicsOpacityEffect(m_expanded);
  m_expanded->setGraphicsEffect(m_expandedOpacity);
  m_expandedFade = new QPropertyAnimation(m_expandedOpacity, "opacity", this);
  m_expandedFade->setDuration(kFadeMs);
  m_expandedFade->setEasingCurve(QEasingCurve::OutCubic);
  m_collapsedOpacity = new QGraphicsOpacityEffect(m_collapsed);
  m_collapsed->setGraphicsEffect(m_collapsedOpacity);
  m_collapsedFade = new QPropertyAnimation(m_collapsedOpacity, "opacity", this);
  m_collapsedFade->setDuration(kFadeMs);
  // A new opacity effect starts partly visible in Qt, so the line is set to clear here and does
  // not show before the bar first hides.
  m_collapsedOpacity->setOpacity(0.0);

  connect(m_model.get(), &VideoControlsModel::stateChanged, this, &VideoControlsOverlay::applyState);
  // The end of the fade-out is the moment to cut the overlay down to the line. After a fade-in the
  // slot does nothing, as the controls are visible then.
  connect(m_expandedFade, &QAbstractAnimation::finished, this, &VideoControlsOverlay::maskWhileCollapsed);
  // The overlay is in no layout of its parent, so it learns of the parent's new size through this
  // filter.
  if (parent) parent->installEventFilter(this);
  followParent();
  applyState();
}

VideoControlsOverlay::~VideoControlsOverlay() {
  // The bar's parts call into the model; they go before it, their fades first.
  m_expandedFade->disconnect(this);
  m_expandedFade->stop();
  m_collapsedFade->stop();
  // Members are destroyed before QWidget's own destructor deletes the children, so without these
  // two lines the bars would briefly live on with a reference to a dead model.
  delete m_expanded;
  delete m_collapsed;
}

bool VideoControlsOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
  return QWidget::eventFilter(watched, event);
}

void VideoControlsOverlay::followParent() {
  if (!parentWidget()) return;
  // The desktop has no system bottom inset: the bar sits on the edge.
  const QSize area = parentWidget()->size();
  // A strip of full width at the lower edge: in a parent 600 high it starts at 600 - kHeight.
  setGeometry(0, area.height() - kHeight, area.width(), kHeight);
}

void VideoControlsOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both bars are placed by hand because they overlap, which a box layout would not allow.
  m_expanded->setGeometry(rect());
  m_collapsed->setGeometry(0, height() - kCollapsedHeight, width(), kCollapsedHeight);
  // The mask is a copy of the line's geometry, so it has to be taken again after a move.
  maskWhileCollapsed();
  // Classes 0, 1 and 2 use the same limits as _buildControlsRow. Going from 700 to 800 px changes
  // the class from 1 to 2 and rebuilds; from 800 to 900 the row stays.
  const int widthClass =
      width() >= VideoControlsModel::kWideWidth ? 2 : (width() >= VideoControlsModel::kMediumWidth ? 1 : 0);
  if (widthClass != m_rowWidthClass) buildRow();
}

// Returns early when the wanted opacity is already reached or being faded to, so that repeated
// applyState calls do not restart the fade.
void VideoControlsOverlay::fadeTo(QGraphicsOpacityEffect* effect, QPropertyAnimation* animation, bool shown) {
  const double target = shown ? 1.0 : 0.0;
  if (animation->state() == QAbstractAnimation::Running && animation->endValue().toDouble() == target) return;
  if (animation->state() != QAbstractAnimation::Running && effect->opacity() == target) return;
  animation->stop();
  // Starts from the present opacity, so a fade turned round halfway, say at 0.4, goes on from
  // there without a jump.
  animation->setStartValue(effect->opacity());
  animation->setEndValue(target);
  animation->start();
}

void VideoControlsOverlay::applyState() {
  const auto& m = *m_model;
  // Until the controller is initialised the overlay shows nothing and takes no space.
  setVisible(m._isInitialized);
  if (!m._isInitialized) return;
  // Done once, when the controller is first ready: the strip is fitted to the parent again and put
  // above the sibling widgets.
  if (!m_wasInitialized) {
    m_wasInitialized = true;
    followParent();
    raise();
  }
  // Only the mirrored values rebuild the row; visibility alone does not.
  const std::tuple<bool, double, double> mirror{m._isPlaying, m._volume, m._playbackSpeed};
  // A volume or speed change needs new icons and tooltips, and these are fixed when a control is
  // built.
  if (mirror != m_builtMirror) {
    m_builtMirror = mirror;
    buildRow();
  }
  // Collapsed, the overlay takes the pointer only on its thin line, so taps
  // above it reach the views below (the compact layout's tap layer); the
  // mask waits for the bar's fade-out so that the fade is not cut off.
  if (m._controlsVisible) clearMask();
  // The faded-out widget is still there and overlaps the other, so it must let the pointer
  // through; the attribute covers its children as well, so invisible buttons take no clicks.
  m_expanded->setAttribute(Qt::WA_TransparentForMouseEvents, !m._controlsVisible);
  m_collapsed->setAttribute(Qt::WA_TransparentForMouseEvents, m._controlsVisible);
  fadeTo(m_expandedOpacity, m_expandedFade, m._controlsVisible);
  fadeTo(m_collapsedOpacity, m_collapsedFade, !m._controlsVisible);
}

// Empties the row and fills it from the model's list for the present width. Called when a mirrored
// value or the width class changes.
void VideoControlsOverlay::buildRow() {
  m_rowWidthClass =
      width() >= VideoControlsModel::kWideWidth ? 2 : (width() >= VideoControlsModel::kMediumWidth ? 1 : 0);
  ++m_rowBuilds;
  while (auto* item = m_rowLayout->takeAt(0)) {
    // Not deleted at once: a click on a button can lead through the model and applyState back to
    // here while that button is still sending its signal. The layout item is separate from its
    // widget and belongs to the caller after takeAt.
    if (auto* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  auto& model = *m_model;
  for (const ControlEntry& entry : model._buildControlsRow(width())) {
    QWidget* control = nullptr;
    switch (entry.kind) {
      case ControlKind::playPause:
      case ControlKind::back:
      case ControlKind::forward:
      case ControlKind::shadowing:
      case ControlKind::panel:
      case ControlKind::fullscreen: {
        auto* button = new ControlButton(entry.icon, entry.tooltip, entry.primary, m_row);
        // Copied for the lambda, since `entry` refers to a list that is gone after the loop.
        const ControlKind kind = entry.kind;
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
          switch (kind) {
            case ControlKind::playPause:
              m_model->_togglePlayPause();
              break;
            case ControlKind::back:
              m_model->_seekRelative(-10);
              break;
            case ControlKind::forward:
              m_model->_seekRelative(10);
              break;
            case ControlKind::shadowing:
              m_model->toggleShadowing();
              break;
            case ControlKind::panel:
              m_model->toggleVocabularyPanel();
              break;
            // Of the kinds sharing this button, fullscreen is the one left for the default.
            default:
              m_model->toggleFullscreen();
              break;
          }
        });
        if (entry.kind == ControlKind::shadowing) button->setObjectName(QStringLiteral("shadowing_toggle"));
        if (entry.kind == ControlKind::panel) button->setObjectName(QStringLiteral("vocabulary_search_action"));
        control = button;
        break;
      }
      case ControlKind::time:
        control = new VideoTimeDisplay(model.controller(), entry.withDuration, m_row);
        break;
      case ControlKind::volume:
        control = new VolumeControl(
            entry, model._volume, [this](double v) { m_model->_setVolume(v); },
            [this] { m_model->_toggleMute(); }, m_row);
        break;
      case ControlKind::speed: {
        // Pressing asks the host for the other speed; the toggle looks different once the
        // controller reports it and the row is rebuilt.
        auto* toggle = new SpeedToggle(entry, model.speedSelected(), m_row);
        connect(toggle, &QAbstractButton::clicked, this, [this] { m_model->pressSpeedToggle(); });
        control = toggle;
        break;
      }
      case ControlKind::menu:
        // Stands in for the panel button in a row that is not wide and calls the same model
        // method.
        control = new MoreControlsMenu([this] { m_model->toggleVocabularyPanel(); }, m_row);
        break;
    }
    // Just the time stretches; the other controls keep their own width.
    m_rowLayout->addWidget(control, entry.kind == ControlKind::time ? 1 : 0, Qt::AlignVCenter);
  }
}

void VideoControlsOverlay::maskWhileCollapsed() {
  // Checked here because the slot also runs after a fade-in and on a resize, when a mask would cut
  // the visible bar down to the line.
  if (!m_model->_controlsVisible) setMask(QRegion(m_collapsed->geometry()));
}
