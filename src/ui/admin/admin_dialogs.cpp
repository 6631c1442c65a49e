/*
 * Builds the console's two modal forms and turns each into an awaitable answer. Both functions
 * follow one path: create the fields, hand them to an AppDialog as its child, set the button
 * actions, show the dialog and await it. The answer travels through closeAppDialog(): a call with
 * a value becomes the result, a call without one gives an empty optional. The type given to
 * showAppDialog has to match the value that the confirming button passes.
 */
#include "ui/admin/admin_dialogs.h"

#include "core/admin/quota_input.h"
#include "core/base/dialog_task.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>

namespace {

constexpr double kDialogWidth = 440;

// The box is created without a parent and gets one when askForQuota() adds it to the row's layout.
QComboBox* unitBox() {
  auto* box = new QComboBox;
  box->setObjectName(QStringLiteral("admin-quota-unit"));
  // The enum value is stored as item data, so "Save" reads the unit without relying on label or
  // position. The first item added becomes the current one, so a prefilled text is read as gib
  // unless another unit is chosen.
  for (QuotaUnit unit : {QuotaUnit::gib, QuotaUnit::mb, QuotaUnit::bytes}) {
    box->addItem(quotaUnitLabel(unit), static_cast<int>(unit));
  }
  box->setFixedSize(104, 56);
  // The border colour is written with its alpha channel (HexArgb); the plain name() used for the
  // other two colours would drop it.
  box->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                    " border-radius: 12px; padding: 0 12px; }")
                         .arg(AppColors::deepSurface().name(), AppColors::white().name(),
                              AppColors::hairline().name(QColor::HexArgb)));
  return box;
}

}  // namespace

DialogTask<std::optional<QString>> askForRejectionReason(QWidget* context) {
  AppTextField::Options options;
  options.label = QStringLiteral("Reason (optional)");
  options.minLines = 1;
  options.maxLines = 3;
  auto* field = new AppTextField(options);
  field->setObjectName(QStringLiteral("admin-reason-field"));
  auto* dialog = new AppDialog({.title = QStringLiteral("Reject submission"),
                                .icon = QStringLiteral("filled/block"),
                                .child = field,
                                .dismissible = true,
                                .scrollable = false,
                                .width = kDialogWidth});
  // "Reject" passes the trimmed text even when it is empty: "  spam " gives "spam" and a field of
  // spaces gives "". That keeps a rejection without a reason distinct from "Cancel", which passes
  // nothing.
  dialog->setActions({{.key = QStringLiteral("cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog); }},
                      {.key = QStringLiteral("reject"),
                       .label = QStringLiteral("Reject"),
                       .icon = QStringLiteral("round/close"),
                       .onPressed = [dialog, field] { closeAppDialog(dialog, field->text().trimmed()); },
                       .isPrimary = true,
                       .isDestructive = true}});
  auto shown = showAppDialog<QString>(context, dialog);
  co_return co_await shown;
}

DialogTask<std::optional<qint64>> askForQuota(QWidget* context, AdminUserQuota account) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  AppTextField::Options options;
  options.label = QStringLiteral("Quota");
  options.autofocus = true;
  auto* field = new AppTextField(options);
  field->setObjectName(QStringLiteral("admin-quota-field"));
  const QString prefill = quotaPrefill(account.videoQuota.quotaBytes);
  field->setText(prefill);
  auto* unit = unitBox();
  row->addWidget(field, 1);
  row->addWidget(unit, 0, Qt::AlignTop);
  auto* dialog = new AppDialog({.title = QStringLiteral("Video quota for ") + account.username,
                                .icon = QStringLiteral("round/storage"),
                                .child = content,
                                .dismissible = true,
                                .scrollable = false,
                                .width = kDialogWidth});
  const qint64 stored = account.videoQuota.quotaBytes;
  // The "Save" action runs long after this line, when the context widget may already be deleted.
  // The QPointer then reads as null and the notice is shown over the dialog instead.
  QPointer<QWidget> notices(context);
  dialog->setActions({{.key = QStringLiteral("cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog); }},
                      {.key = QStringLiteral("save"),
                       .label = QStringLiteral("Save"),
                       .icon = QStringLiteral("round/check"),
                       .onPressed =
                           [dialog, field, unit, stored, notices] {
                             const auto chosen = static_cast<QuotaUnit>(unit->currentData().toInt());
                             const QuotaInput input = readQuotaInput(field->text(), chosen, stored);
                             // Returning before closeAppDialog() leaves the typed text in place to
                             // be corrected.
                             if (!input.bytes) {
                               GlassNotification::show(notices ? notices.data() : dialog, input.refusal,
                                                       GlassNotificationType::info);
                               return;
                             }
                             // The explicit qint64 fixes the type held in the QVariant to the one
                             // that showAppDialog<qint64> is asked for.
                             closeAppDialog(dialog, QVariant::fromValue<qint64>(*input.bytes));
                           },
                       .isPrimary = true}});
  auto shown = showAppDialog<qint64>(context, dialog);
  co_return co_await shown;
}
