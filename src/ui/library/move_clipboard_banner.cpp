/*
 * Shows which item is cut, whether it can go to this banner's target, and the buttons to move it
 * or give up the cut. Each change of the clipboard runs rebuild(), which hides the banner or fills
 * in its texts and, when it newly appears, starts the animation. The animation drives m_progress,
 * from which come the bar's opacity and, in placeBar(), its position. m_showing holds what is
 * wanted; applyVisibility() passes it on to the widget once that has a parent. The move runs on
 * its own in runMoveAction() and reaches the banner again only as a clipboard change.
 */
#include "ui/library/move_clipboard_banner.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/library/move_clipboard.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

BoxDecoration barDecoration() {
  BoxDecoration d = AppTheme::themeCardDecoration();
  d.color = AppColors::tooltipSurface();
  d.border = {AppColors::withOpacity(AppColors::primary(), 0.45), 1};
  d.shadows = {{AppColors::withOpacity(AppColors::black(), 0.45), {0, 6}, 18, 0}};
  return d;
}

// The Ignored policy keeps a long text from widening the bar or its minimum; the line takes
// whatever width the row has left.
TextView* singleLine(const TextStyle& style, const QString& name) {
  auto* view = new TextView(QString(), style);
  view->setObjectName(name);
  view->setWordWrap(false);
  view->setMaxLines(1);
  view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return view;
}

// Nobody awaits the screen's move: its failure is logged here, since QCoro
// would drop it silently. The action is held by value in this frame, so a
// banner destroyed meanwhile leaves nothing dangling.
QCoro::Task<void> runMoveAction(MoveClipboardBanner::MoveAction action) {
  try {
    // The call stands inside the try because the action can throw before it returns a task. The
    // task is kept in a local so that it lives through the await.
    auto move = action();
    co_await move;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("MoveClipboardBanner: Move failed"), e);
  } catch (...) {
    AppLogger::error(QStringLiteral("MoveClipboardBanner: Move failed"), QStringLiteral("Unknown error"));
  }
}

}  // namespace

MoveClipboardBanner::MoveClipboardBanner(QString scope, std::optional<QString> targetFolderId,
                                         QString targetTitle, MoveAction onMove, QWidget* parent)
    : QWidget(parent),
      m_scope(std::move(scope)),
      m_targetFolderId(normalizedFolderId(std::move(targetFolderId))),
      m_targetTitle(std::move(targetTitle)),
      m_onMove(std::move(onMove)) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("move-clipboard-banner"));
  setAttribute(Qt::WA_TranslucentBackground);

  // The bar is in no layout: placeBar() sets its geometry, since it has to slide while the banner
  // stays put.
  m_bar = new DecoratedBox(barDecoration(), this);
  m_bar->setObjectName(QStringLiteral("move-clipboard-bar"));
  auto* row = new QHBoxLayout(m_bar);
  row->setContentsMargins(16, 10, 10, 10);
  row->setSpacing(12);
  row->addWidget(new IconView(QStringLiteral("round/content_cut"), AppColors::primary(), 22), 0,
                 Qt::AlignVCenter);
  auto* lines = new QVBoxLayout();
  lines->setSpacing(2);
  m_title = singleLine(TextStyles::titleSmall().primary(), QStringLiteral("move-clipboard-title"));
  m_hint = singleLine(TextStyles::bodySmall().withColor(AppColors::secondaryText()),
                      QStringLiteral("move-clipboard-hint"));
  lines->addWidget(m_title);
  lines->addWidget(m_hint);
  row->addLayout(lines, 1);
  m_move = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Move Here"));
  m_move->setObjectName(QStringLiteral("move-clipboard-move"));
  m_move->setIconName(QStringLiteral("round/drive_file_move"), 18);
  m_cancel = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Cancel"));
  m_cancel->setObjectName(QStringLiteral("move-clipboard-cancel"));
  row->addWidget(m_move, 0, Qt::AlignVCenter);
  row->addWidget(m_cancel, 0, Qt::AlignVCenter);

  // The effect belongs to the bar once set. It is enabled just for the fade, so that a bar at rest
  // is painted directly.
  m_opacity = new QGraphicsOpacityEffect(m_bar);
  m_opacity->setEnabled(false);
  m_bar->setGraphicsEffect(m_opacity);
  m_appear = new QVariantAnimation(this);
  m_appear->setDuration(kAppearMs);
  m_appear->setEasingCurve(QEasingCurve::OutCubic);
  m_appear->setStartValue(0.0);
  m_appear->setEndValue(1.0);
  connect(m_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_progress = value.toReal();
    m_opacity->setOpacity(m_progress);
    placeBar();
  });
  connect(m_appear, &QVariantAnimation::finished, this, [this] { m_opacity->setEnabled(false); });

  connect(m_move, &QAbstractButton::clicked, this, &MoveClipboardBanner::startMove);
  // This empties the clipboard shared by the whole process. The banner then hides through the
  // changed signal, as for any other change.
  connect(m_cancel, &QAbstractButton::clicked, this, [] { MoveClipboardController::instance().clear(); });
  connect(&MoveClipboardController::instance(), &MoveClipboardController::changed, this,
          &MoveClipboardBanner::rebuild);
  // An item may already be cut when the banner is made, and no signal will tell of it.
  rebuild();
}

void MoveClipboardBanner::setTarget(std::optional<QString> targetFolderId, QString targetTitle) {
  // Normalised as in the constructor, so that comparisons with the item's folder ids see one form.
  m_targetFolderId = normalizedFolderId(std::move(targetFolderId));
  m_targetTitle = std::move(targetTitle);
  rebuild();
}

// The order of the checks picks the right reason. Blocked folders come first, or their refusal
// would read as "Already in". For a cut folder a with the blocked ids a and b, target a gives the
// "into itself" text and target b the subfolder text. A video refused where there is no target
// folder is told to open one; whatever is refused after that counts as already being there.
QString MoveClipboardBanner::_hintText() const {
  const auto& controller = MoveClipboardController::instance();
  const auto& item = controller.item();
  if (!item || item->source() != m_scope) return {};
  const auto& target = m_targetFolderId;
  if (item->type() == MoveClipboardItemType::folder && target && item->blockedFolderIds().contains(*target)) {
    return *target == item->id() ? QStringLiteral("A folder cannot be moved into itself")
                                 : QStringLiteral("A folder cannot be moved into its own subfolder");
  }
  if (controller.canMoveTo(target)) return QStringLiteral("Move to ") + quoted(m_targetTitle);
  if (item->type() == MoveClipboardItemType::video && !target) {
    return QStringLiteral("Open a folder to move this video into");
  }
  return QStringLiteral("Already in ") + quoted(m_targetTitle);
}

QWidget* MoveClipboardBanner::bar() const { return m_bar; }

void MoveClipboardBanner::rebuild() {
  const auto& controller = MoveClipboardController::instance();
  const auto& item = controller.item();
  // An item cut in another scope counts as none, so that screen family's banner shows it instead.
  const bool show = item && item->source() == m_scope;
  if (!show) {
    m_showing = false;
    // m_progress stays where the animation stopped; the next appearance starts again from 0.
    m_appear->stop();
    applyVisibility();
    return;
  }
  m_title->setText(quoted(item->title()) + QStringLiteral(" is cut"));
  m_hint->setText(_hintText());
  // The same question decides the hint, so the button and the text agree.
  m_move->setEnabled(controller.canMoveTo(m_targetFolderId));
  // Only the step from hidden to shown plays the animation. Cutting another item while the bar is
  // up just changes its texts.
  if (!m_showing) {
    m_showing = true;
    // Must be set before applyVisibility(): that can run showEvent() at once, which starts the
    // animation only for a progress below 1.
    m_progress = 0.0;
    m_opacity->setOpacity(0.0);
    m_opacity->setEnabled(true);
    applyVisibility();
    // In a hidden parent the start waits for showEvent(). If showEvent() has already started it,
    // this call does nothing, as Qt ignores start() on a running animation.
    if (isVisible()) m_appear->start();
  }
  // New texts can change the bar's size hint without any resize of the banner, so the parent's
  // layout is told and the bar is placed here.
  updateGeometry();
  placeBar();
}

// A banner without a parent yet is never shown, which would open it as a
// window of its own; it takes its state when a screen adopts it.
void MoveClipboardBanner::applyVisibility() {
  if (isWindow() && m_showing) return;
  setVisible(m_showing);
}

void MoveClipboardBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt hides a widget when its parent changes, so the wanted state has to be applied again.
  if (event->type() == QEvent::ParentChange) applyVisibility();
}

// The bar rises into place when it comes into view, also when the screen
// that holds it is shown after the item was cut.
void MoveClipboardBanner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the bar has arrived, the progress is 1 and showing the screen again does not replay the
  // rise.
  if (m_showing && m_progress < 1.0 && m_appear->state() != QAbstractAnimation::Running) m_appear->start();
}

// At a width of 1000 the bar is 620 wide at x = 190; at 400 it is 368 wide at x = 16. A progress
// of 0.5 puts it 12 below its resting place, at y = 28 instead of 16.
void MoveClipboardBanner::placeBar() {
  const int width = std::max(0, std::min(kMaxBarWidth, this->width() - 2 * kMargin));
  const int height = m_bar->sizeHint().height();
  const int rise = static_cast<int>(std::lround((1.0 - m_progress) * kRise));
  m_bar->setGeometry((this->width() - width) / 2, kMargin + rise, width, height);
}

QSize MoveClipboardBanner::sizeHint() const {
  const QSize bar = m_bar->sizeHint();
  return {std::min(bar.width(), kMaxBarWidth) + 2 * kMargin, bar.height() + 2 * kMargin};
}

// The width asks for the margins alone, so the banner does not force its parent wider; placeBar()
// then lets the bar shrink down to 0.
QSize MoveClipboardBanner::minimumSizeHint() const {
  return {2 * kMargin, m_bar->sizeHint().height() + 2 * kMargin};
}

void MoveClipboardBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBar();
}

void MoveClipboardBanner::startMove() {
  if (!m_onMove) return;
  // The returned task is dropped: a QCoro task starts at the call and runs on without its handle.
  // Nothing is hidden here, the bar stays until the clipboard changes.
  runMoveAction(m_onMove);
}
