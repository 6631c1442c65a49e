#include "ui/player/subtitle_selection_dialog.h"

#include "ui/kit/app_dialog.h"
#include "ui/kit/text_view.h"
#include "ui/theme/text_styles.h"

namespace {

SubtitleSelectionDialog::ShowFunction& showOverride() {
  static SubtitleSelectionDialog::ShowFunction function;
  return function;
}

QCoro::Task<std::optional<SubtitleSelectionResult>> showStandIn(QWidget* context, Video video, bool replace,
                                                                bool hasExisting) {
  auto* note = new TextView(replace && hasExisting ? QStringLiteral("Replace the subtitles of this video.")
                                                   : QStringLiteral("This video has no subtitles yet."),
                            TextStyles::body());
  note->setObjectName(QStringLiteral("subtitle-selection-note"));

  auto* dialog = new AppDialog({.title = QStringLiteral("Add Subtitles"),
                                .subtitle = video.title.value_or(QString()),
                                .icon = QStringLiteral("subtitles"),
                                .child = note,
                                .dismissible = false,
                                .width = 460});
  const QString secondary = hasExisting ? QStringLiteral("Cancel") : QStringLiteral("Skip");
  dialog->setActions({{.key = QStringLiteral("subtitle-selection-secondary"),
                       .label = secondary,
                       .onPressed = [dialog, hasExisting] {
                         if (hasExisting) {
                           closeAppDialog(dialog);
                         } else {
                           closeAppDialog(dialog, QStringLiteral("skip"));
                         }
                       }}});
  auto shown = showAppDialog<QString>(context, dialog, false);
  const std::optional<QString> answer = co_await shown;
  if (!answer) co_return std::nullopt;
  co_return SubtitleSelectionResult{SubtitleSelectionType::skip};
}

}  // namespace

QCoro::Task<std::optional<SubtitleSelectionResult>> SubtitleSelectionDialog::show(QWidget* context,
                                                                                  Video video, bool replace,
                                                                                  bool hasExisting) {
  if (showOverride()) return showOverride()(context, std::move(video), replace, hasExisting);
  return showStandIn(context, std::move(video), replace, hasExisting);
}

void SubtitleSelectionDialog::setShowForTesting(ShowFunction function) {
  showOverride() = std::move(function);
}
