/*
 * Offers a newer version of the app in a dialog and runs its installation. The start-up hook
 * checks through a shared service and passes an available update to showAppUpdateDialog(), which
 * wraps an AppUpdateBody in an AppDialog. The body keeps its state in plain fields, and refresh()
 * copies them to the widgets, so a change to a field shows only after that call. Installing runs
 * as a coroutine in the body's task scope; success closes the dialog, while a failure shows its
 * message and lets the user try again.
 */
#include "ui/updates/app_update_dialog.h"

#include "core/base/dialog_task.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/updates/app_update_service.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

// Q_INIT_RESOURCE must stand outside any namespace; the icons live in a
// static library whose registration the linker would otherwise drop.
static void initUpdateIcons() {
  // The initialiser of a function-local static runs once, so both callers may call this freely.
  static const bool loaded = [] {
    Q_INIT_RESOURCE(app_update);
    return true;
  }();
  Q_UNUSED(loaded);
}

// A thin bar: the fraction done, or a sliding segment while nothing is known.
class UpdateProgressBar : public QWidget {
 public:
  explicit UpdateProgressBar(QWidget* parent = nullptr)
      : QWidget(parent), m_sweep(new QVariantAnimation(this)) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1500);
    // A loop count of -1 repeats until stop() is called.
    m_sweep->setLoopCount(-1);
    // The animated value is not passed on; paintEvent() reads it from the animation, and this only
    // asks for a repaint at each step.
    connect(m_sweep, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }

  void setValue(double value) {
    m_value = value;
    const bool indeterminate = m_value <= 0;
    // A hidden bar does not start the sweep; showEvent() calls this again once the bar is visible.
    // The state check leaves a sweep that is already running alone.
    if (indeterminate && isVisible() && m_sweep->state() != QAbstractAnimation::Running) m_sweep->start();
    if (!indeterminate) m_sweep->stop();
    update();
  }

 protected:
  void showEvent(QShowEvent*) override { setValue(m_value); }
  // Without this the endless animation would keep ticking behind a hidden section.
  void hideEvent(QHideEvent*) override { m_sweep->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(AppColors::hairline());
    p.drawRoundedRect(rect(), radius, radius);
    QRectF bar;
    if (m_value > 0) {
      bar = QRectF(0, 0, width() * std::min(m_value, 1.0), height());
    } else {
      const qreal segment = width() * 0.3;
      // The segment travels from just outside the left edge to just outside the right one, so the
      // jump back at each loop is not seen. For a width of 100 the segment is 30 and starts at
      // -30, 35 and 100 for sweep values 0, 0.5 and 1.
      const qreal start = (width() + segment) * m_sweep->currentValue().toDouble() - segment;
      // Cutting the segment to the bar keeps its rounded ends visible while it enters and leaves.
      bar = QRectF(start, 0, segment, height()).intersected(QRectF(rect()));
    }
    p.setBrush(AppColors::primary());
    p.drawRoundedRect(bar, radius, radius);
  }

 private:
  double m_value = 0;
  QVariantAnimation* m_sweep;
};

namespace {

// Gives the installed version and build, then the offered ones, as in "1.2.0 (14)  →  1.3.0 (15)".
QString versionSummary(const AppUpdateAvailable& update) {
  return update.currentVersion + QStringLiteral(" (") + QString::number(update.currentBuild) +
         QStringLiteral(")  \u2192  ") + update.release.version + QStringLiteral(" (") +
         QString::number(update.release.build) + QLatin1Char(')');
}

TextStyle smallGrey() { return TextStyles::bodySmall().withColor(AppColors::secondaryText()); }

// Removes the first occurrence wherever it stands, since other text may precede it; 11 is the
// length of the searched text.
QString withoutBadStatePrefix(QString text) {
  const qsizetype at = text.indexOf(QStringLiteral("Bad state: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

// The parameters are taken by value so that the coroutine frame owns them across its suspensions.
// The QPointer turns null if the root widget is destroyed meanwhile.
DialogTask<void> checkAndOffer(std::shared_ptr<AppUpdateService> service, QPointer<QWidget> root) {
  try {
    auto check = service->checkForUpdate();
    const std::optional<AppUpdateAvailable> update = co_await check;
    // The root can be closed or hidden while the check runs, so it is tested only after the await.
    if (!update || !root || !root->isVisible()) co_return;
    auto shown = showAppUpdateDialog(root.data(), service.get(), *update);
    // The dialog holds a bare pointer to the service; waiting here keeps this frame's shared
    // pointer alive until the dialog is gone.
    co_await shown;
  } catch (const std::exception& e) {
    // A failed check or dialog is only logged, so it does not disturb the start of the app.
    AppLogger::error(QStringLiteral("Update offer failed"), e);
  }
}

}  // namespace

// Builds all sections once, including those not needed yet; refresh() then shows or hides them as
// the state changes.
AppUpdateBody::AppUpdateBody(AppUpdateService* service, AppUpdateAvailable update, QWidget* parent)
    : QWidget(parent), m_service(service), m_update(std::move(update)) {
  initUpdateIcons();
  setObjectName(QStringLiteral("app-update-body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* summary = new DecoratedBox(AppTheme::cardDecoration());
  auto* summaryRow = new QHBoxLayout(summary);
  summaryRow->setContentsMargins(16, 16, 16, 16);
  summaryRow->setSpacing(8);
  summaryRow->addWidget(new IconView(QStringLiteral("round/auto_awesome"), AppColors::accent(), 16));
  auto* summaryText = new TextView(versionSummary(m_update), TextStyles::bodyMedium());
  summaryText->setObjectName(QStringLiteral("app-update-versions"));
  summaryRow->addWidget(summaryText, 1);
  column->addWidget(summary);

  if (!m_update.release.notes.isEmpty()) {
    column->addSpacing(24);
    column->addWidget(new TextView(QStringLiteral("What's new"), TextStyles::heading()));
    column->addSpacing(8);
    auto* notes = new TextView(m_update.release.notes, TextStyles::body());
    notes->setObjectName(QStringLiteral("app-update-notes"));
    column->addWidget(notes);
  }

  // The 24 pixels above are a margin inside the section rather than spacing in the column, so they
  // vanish with it when it is hidden. The error section does the same.
  m_progressSection = new QWidget;
  auto* progressColumn = new QVBoxLayout(m_progressSection);
  progressColumn->setContentsMargins(0, 24, 0, 0);
  progressColumn->setSpacing(8);
  m_progressBar = new UpdateProgressBar;
  m_statusText = new TextView(QString(), smallGrey());
  m_statusText->setObjectName(QStringLiteral("app-update-status"));
  progressColumn->addWidget(m_progressBar);
  progressColumn->addWidget(m_statusText);
  column->addWidget(m_progressSection);

  m_errorSection = new QWidget;
  auto* errorColumn = new QVBoxLayout(m_errorSection);
  errorColumn->setContentsMargins(0, 24, 0, 0);
  auto* errorBox = new DecoratedBox(AppTheme::errorContainerDecoration());
  auto* errorBoxLayout = new QVBoxLayout(errorBox);
  errorBoxLayout->setContentsMargins(16, 16, 16, 16);
  m_errorText = new TextView(QString(), smallGrey());
  m_errorText->setObjectName(QStringLiteral("app-update-error"));
  errorBoxLayout->addWidget(m_errorText);
  errorColumn->addWidget(errorBox);
  column->addWidget(m_errorSection);

  column->addSpacing(24);
  auto* buttons = new QWidget;
  auto* flow = new FlowLayout(buttons, 8, 8);
  flow->setRunAlignment(Qt::AlignRight);
  m_skipButton = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Skip this version"));
  m_skipButton->setObjectName(QStringLiteral("skip-app-update"));
  m_laterButton = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Later"));
  m_laterButton->setObjectName(QStringLiteral("later-app-update"));
  m_installButton = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Update now"));
  m_installButton->setObjectName(QStringLiteral("install-app-update"));
  m_installButton->setIconName(QStringLiteral("round/download"), 18);
  m_installButton->setLoadingLook(StyledButton::LoadingLook::ringForIcon, 16);
  flow->addWidget(m_skipButton);
  flow->addWidget(m_laterButton);
  flow->addWidget(m_installButton);
  column->addWidget(buttons);

  connect(m_skipButton, &QAbstractButton::clicked, this, &AppUpdateBody::_skip);
  connect(m_laterButton, &QAbstractButton::clicked, this, &AppUpdateBody::later);
  connect(m_installButton, &QAbstractButton::clicked, this, &AppUpdateBody::startInstall);
  // Sets the initial look: the progress and error sections start hidden, and a mandatory update
  // loses its Skip and Later buttons.
  refresh();
}

// Rewrites every state-dependent widget from the fields, so it can be called after any change and
// repeated without harm.
void AppUpdateBody::refresh() {
  const bool optional = !m_update.mandatory();
  m_skipButton->setVisible(optional && !m_installing);
  m_laterButton->setVisible(optional && !m_installing);
  m_installButton->setLoading(m_installing);
  m_installButton->setText(m_installing ? QStringLiteral("Updating…") : QStringLiteral("Update now"));
  m_progressSection->setVisible(m_installing);
  m_progressBar->setValue(m_progress);
  m_statusText->setText(m_status);
  m_errorSection->setVisible(m_error.has_value());
  m_errorText->setText(m_error.value_or(QString()));
  updateGeometry();
  // The body sits in the dialog's scroll area, which keeps layout requests to
  // itself; the dialog resizes to what the body now needs only when asked.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<AppDialog*>(w)) {
      // The event queue takes ownership of the event. Posting rather than sending delays the
      // resize until control is back in the event loop, after the current changes.
      QCoreApplication::postEvent(w, new QEvent(QEvent::LayoutRequest));
      break;
    }
  }
}

void AppUpdateBody::startInstall() {
  // _install() sets this flag and clears it only on failure, so a second click cannot start a
  // parallel installation.
  if (m_installing) return;
  m_tasks.launch(_install(), QStringLiteral("Installing the update"));
}

QCoro::Task<void> AppUpdateBody::_install() {
  m_installing = true;
  // A retry must not show the message of the previous failure beside the new progress.
  m_error.reset();
  m_status = QStringLiteral("Preparing update…");
  refresh();

  // The token is tested before any member is touched, because a progress report may arrive when
  // the body no longer exists.
  auto progress = [this, alive = m_tasks.alive()](double fraction, QString status) {
    if (!alive) return;
    m_progress = fraction;
    m_status = status;
    refresh();
  };
  auto install = m_tasks.guarded(m_service->install(m_update, progress));
  // The failure is carried out of the try block, so that closing the dialog stays outside it and
  // cannot be mistaken for a failed installation.
  std::exception_ptr failure;
  try {
    co_await install;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!failure) {
    // The installing flag stays set, so the buttons do not come back while the dialog closes.
    closeAppDialog(this);
    co_return;
  }
  // Brings the buttons back, with the install button ready for another try.
  m_installing = false;
  m_error = withoutBadStatePrefix(exceptionText(failure));
  refresh();
}

void AppUpdateBody::_skip() {
  m_service->skip(m_update);
  closeAppDialog(this);
}

// Unlike _skip(), this tells the service nothing about the choice.
void AppUpdateBody::later() { closeAppDialog(this); }

DialogTask<void> showAppUpdateDialog(QWidget* context, AppUpdateService* service, AppUpdateAvailable update) {
  initUpdateIcons();
  // The flag and the subtitle must be read before the update is moved into the body below.
  const bool mandatory = update.mandatory();
  const QString subtitle = QStringLiteral("Quorvane ") + update.release.version;
  auto* body = new AppUpdateBody(service, std::move(update));
  auto* dialog = new AppDialog(
      {.title = mandatory ? QStringLiteral("Update required") : QStringLiteral("Update available"),
       .subtitle = subtitle,
       .icon = QStringLiteral("round/system_update_alt"),
       .child = body,
       .dismissible = !mandatory,
       .scrollable = true,
       .width = 520});
  dialog->setObjectName(QStringLiteral("app-update-dialog"));
  auto shown = showAppDialogRaw(context, dialog);
  co_await shown;
}

std::function<void(QPointer<QWidget>)> startupUpdateCheck() {
  auto service = std::make_shared<AppUpdateService>();
  // Each call runs a new check with the same service. The coroutine gets its own copy of the
  // shared pointer, so it does not depend on this callable staying alive.
  return [service](QPointer<QWidget> root) { checkAndOffer(service, root); };
}
