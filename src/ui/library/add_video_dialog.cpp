/*
 * Runs the adding of videos as one coroutine: pick files, show the progress dialog, register the
 * paths in turn, close the dialog and report the counts. The calling view may be destroyed during
 * a wait, so a marker object parented to it carries a task scope whose alive flag is tested before
 * the view is used again. The progress dialog is held through a QPointer, since it too can go away
 * early. A file that fails is counted and the rest go on; an exception outside that loop ends the
 * run with an error notification.
 */
#include "ui/library/add_video_dialog.h"

#include "core/base/async.h"
#include "core/base/exceptions.h"
#include "core/library/video_service.h"
#include "core/media_tools/tool_runner.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_icons.h"
#include "ui/pickers/file_picker.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Lives as a child of the calling view, so that its scope tells whether the
// view still exists.
class CallerLife final : public QObject {
 public:
  using QObject::QObject;
  TaskScope scope{QStringLiteral("AddVideoDialog")};
};

// Drops the caller's life marker when the operation ends.
struct CallerLifeRelease {
  // The marker is a child of the view and may be deleted with it first; the QPointer is then null
  // and the destructor does nothing.
  QPointer<CallerLife> life;
  ~CallerLifeRelease() {
    if (life) life->deleteLater();
  }
};

QWidget* progressBody(int count) {
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("registration-progress"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);
  column->addWidget(new ProgressRing(36, 3, AppColors::primary()), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* text =
      new TextView(RegistrationProgressDialog::progressText(count), TextStyles::bodyLarge().primary());
  text->setObjectName(QStringLiteral("registration-progress-text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  column->addSpacing(6);
  auto* hint = new TextView(QStringLiteral("This may take a moment"),
                            TextStyles::bodySmall().withColor(AppColors::mutedText()));
  hint->setObjectName(QStringLiteral("registration-progress-hint"));
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);
  return body;
}

// Shown without waiting for it: the registrations run meanwhile.
DialogTask<void> showProgress(QWidget* context, RegistrationProgressDialog* dialog) {
  auto shown = showAppDialogRaw(context, dialog, false);
  co_await shown;
}

void closeProgress(const QPointer<RegistrationProgressDialog>& progress) {
  // The pointer is null when no dialog was made yet or when it is already destroyed, so this may
  // be called on every way out.
  if (progress) closeAppDialog(progress);
}

GlassNotificationOptions successOptions(GlassNotificationType type) {
  return {
      .type = type, .duration = std::chrono::seconds(3), .actionLabel = QStringLiteral("OK"), .onAction = [] {
      }};
}

void reportOutcome(QWidget* context, int registered, int failed) {
  // Zero registered is tested first, so a run where all fail is an error and not a warning. Of
  // three files, 0 registered gives the error, 3 the success and 2 the warning with "1 failed".
  if (registered == 0) {
    GlassNotification::show(context, QStringLiteral("Failed to register videos. Please try again."),
                            GlassNotificationType::error);
  } else if (failed == 0) {
    GlassNotification::show(context, QStringLiteral("Successfully registered %1 video(s).").arg(registered),
                            successOptions(GlassNotificationType::success));
  } else {
    // Some files were not added: not a plain success.
    GlassNotification::show(context,
                            QStringLiteral("Registered %1 video(s). %2 failed.").arg(registered).arg(failed),
                            successOptions(GlassNotificationType::warning));
  }
}

}  // namespace

RegistrationProgressDialog::RegistrationProgressDialog(int count, QWidget* parent)
    : AppDialog(Params{.title = QStringLiteral("Registering videos"),
                       .icon = QStringLiteral("round/video_file"),
                       .child = progressBody(count),
                       .dismissible = false,
                       .scrollable = true,
                       .width = 520},
                parent),
      m_count(count) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("registration-progress-dialog"));
  // The text view was built inside progressBody, before this class had any members, so it is
  // fetched back by its object name; the two names must stay equal.
  m_text = findChild<TextView*>(QStringLiteral("registration-progress-text"));
}

QString RegistrationProgressDialog::progressText(int count) {
  return QStringLiteral("Registering %1 video%2...")
      .arg(count)
      .arg(count > 1 ? QStringLiteral("s") : QString());
}

QCoro::Task<void> AddVideoDialog::showAndRegister(QWidget* context, QString folderId) {
  if (!context) co_return;
  // Held in the coroutine's frame, so the marker is dropped on every way out, early returns and
  // exceptions included.
  CallerLifeRelease release{new CallerLife(context)};
  // Taken before the first wait: afterwards release.life may be null, and the flag must be
  // readable without it.
  const TaskScope::Alive callerAlive = release.life->scope.alive();
  QPointer<RegistrationProgressDialog> progress;
  try {
    auto picking = FilePicker::pickFiles(kExtensions);
    const QList<PlatformFile> picked = co_await picking;
    if (picked.isEmpty()) co_return;
    QStringList paths;
    for (const PlatformFile& file : picked) {
      // A picked file without a local path is skipped and not counted as failed; when none has a
      // path, the run ends without a dialog or a message.
      if (const std::optional<QString> path = file.path()) paths << *path;
    }
    if (paths.isEmpty() || !callerAlive) co_return;

    auto* dialog = new RegistrationProgressDialog(static_cast<int>(paths.size()));
    progress = dialog;
    // Nothing is awaited since callerAlive was tested above, so the marker and the view still
    // exist here. The task is launched and not awaited, because it ends only when the dialog
    // closes, which happens after the loop below.
    release.life->scope.launch(showProgress(context, dialog),
                               QStringLiteral("Showing the registration progress"));

    const VideoService videos;
    int registered = 0;
    int failed = 0;
    for (const QString& path : std::as_const(paths)) {
      // The inner try keeps one bad file from ending the run. The loop does not test callerAlive,
      // so files already picked are still registered after the view is gone.
      try {
        auto registering = videos.registerLocalVideo(folderId, path);
        co_await registering;
        ++registered;
      } catch (const std::exception& e) {
        ++failed;
        media_console::print(QStringLiteral("Failed to register video ") + path + QStringLiteral(": ") +
                             exceptionText(e));
      }
    }
    closeProgress(progress);
    if (callerAlive) reportOutcome(context, registered, failed);
  } catch (const std::exception& e) {
    // Whatever failed, the dialog that cannot be dismissed must not stay.
    closeProgress(progress);
    if (callerAlive)
      GlassNotification::show(context, QStringLiteral("Error: ") + exceptionText(e),
                              GlassNotificationType::error);
  }
}
