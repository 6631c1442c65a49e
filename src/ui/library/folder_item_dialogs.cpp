/*
 * Shows one media form for three uses (create a subfolder, edit a subfolder, edit a video) and one
 * delete question for both kinds of item. Three small functions turn the use into an
 * ItemDialogContent, showItemDialog() puts an ItemDialogBody made from it into a dialog, and the
 * confirmed texts and picked file come back as a FolderForm. The body and its scroll view pass
 * height questions on to the form fields, so the dialog can ask for the form's full height.
 * Nothing is saved or deleted here; the caller acts on the returned value.
 */
#include "ui/library/folder_item_dialogs.h"

#include "core/base/dialog_task.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/folder_screen_icons.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/pick_image_file.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr double kDialogWidth = 560;

// The form's scroll view asks for the whole form's height, so that it
// scrolls only when the window is too low for the dialog.
class FormScrollView final : public QScrollArea {
 public:
  explicit FormScrollView(MediaFormFields* form) : m_form(form) {
    setObjectName(QStringLiteral("item-dialog-scroll"));
    // Sized here: the form's minimum is that of its narrow column, which a
    // resizable scroll view would keep even where the form is a row.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll view becomes the form's parent and deletes it, so m_form stays valid as long as
    // the view does.
    setWidget(form);
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the form's background filling on; set earlier, it
    // would be undone and the form would paint over the dialog's background.
    form->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The form's own full height, not the visible part.
  int heightForWidth(int width) const override { return m_form->heightForWidth(width); }
  QSize sizeHint() const override { return m_form->sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    // With automatic resizing off, this is what gives the form its size. The viewport's width is
    // used rather than the view's, so a vertical scroll bar takes its room from the form instead
    // of covering it. If the viewport is 500 wide and 400 high and the form needs 620 at that
    // width, the form becomes 500 by 620 and 220 are left to scroll.
    m_form->resize(width, m_form->heightForWidth(width));
  }

 private:
  MediaFormFields* m_form;
};

}  // namespace

// The initial texts and the thumbnail are left out, so they start empty and the form opens blank.
ItemDialogContent createSubfolderDialog() {
  return {.title = QStringLiteral("Create New Subfolder"),
          .icon = QStringLiteral("round/create_new_folder"),
          .confirmLabel = QStringLiteral("Create"),
          .titleHint = QStringLiteral("Enter folder title"),
          .descriptionHint = QStringLiteral("Enter folder description (optional)")};
}

ItemDialogContent editSubfolderDialog(const TeacherFolder& folder) {
  return {.title = QStringLiteral("Edit Subfolder"),
          .icon = QStringLiteral("outlined/folder"),
          .confirmLabel = QStringLiteral("Save"),
          .titleHint = QStringLiteral("Enter folder title"),
          .descriptionHint = QStringLiteral("Enter folder description (optional)"),
          .initialTitle = folder.title,
          .initialDescription = folder.description.value_or(QString()),
          .thumbnailUrl = folder.thumbnailUrl};
}

// Unlike a folder's title, a video's may be absent. The field then starts empty, and the title
// check in showItemDialog() asks for one before Save can close the dialog.
ItemDialogContent editVideoDialog(const Video& video) {
  return {.title = QStringLiteral("Edit Video"),
          .icon = QStringLiteral("outlined/video_file"),
          .confirmLabel = QStringLiteral("Save"),
          .titleHint = QStringLiteral("Enter video title"),
          .descriptionHint = QStringLiteral("Enter video description (optional)"),
          .initialTitle = video.title.value_or(QString()),
          .initialDescription = video.description.value_or(QString()),
          .thumbnailUrl = video.thumbnailUrl};
}

// The text controllers belong to the body and are filled before the fields are built on them. The
// fields start without a parent: the scroll view takes them over, and the layout then gives the
// scroll view to the body.
ItemDialogBody::ItemDialogBody(const ItemDialogContent& content, QWidget* parent)
    : QWidget(parent),
      m_storedUrl(content.thumbnailUrl),
      m_titleText(new TextController(this)),
      m_descriptionText(new TextController(this)) {
  ensureFolderScreenIcons();
  setObjectName(QStringLiteral("item-dialog-body"));
  m_titleText->setText(content.initialTitle);
  m_descriptionText->setText(content.initialDescription);
  m_fields = new MediaFormFields({.titleController = m_titleText,
                                  .descriptionController = m_descriptionText,
                                  .titleHint = content.titleHint,
                                  .descriptionHint = content.descriptionHint,
                                  .titleMaxLength = MyLibraryViewModel::kTitleMaxLength,
                                  .descriptionMaxLength = 1000,
                                  .blockHeight = 200,
                                  .thumbnailFile = std::nullopt,
                                  .thumbnailUrl = m_storedUrl,
                                  .processing = false,
                                  .onPick = [this] { pickThumbnail(); },
                                  .onRemove = [this] { removeThumbnail(); }});
  auto* scroll = new FormScrollView(m_fields);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scroll);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

ItemDialogBody::~ItemDialogBody() = default;

bool ItemDialogBody::hasHeightForWidth() const { return true; }

// Asks the fields directly rather than the layout, so the answer is the form's height at this
// width even when the scroll view shows less of it.
int ItemDialogBody::heightForWidth(int width) const { return m_fields->heightForWidth(width); }

QSize ItemDialogBody::sizeHint() const { return m_fields->sizeHint(); }

// Reads the controllers afresh on each call, so it reflects what is typed at that moment. The
// third value is the picked file only; the stored URL is never put there.
FolderForm ItemDialogBody::form() const { return {m_titleText->text(), m_descriptionText->text(), m_picked}; }

// The plain entry for the form's pick button: it starts the coroutine in m_tasks and returns
// without waiting for the choice.
void ItemDialogBody::pickThumbnail() { m_tasks.launch(_pickThumbnail(), QStringLiteral("pick thumbnail")); }

QCoro::Task<void> ItemDialogBody::_pickThumbnail() {
  auto picking = m_tasks.guarded(pickImageFile(this));
  const std::optional<QString> path = co_await picking;
  // No choice leaves an earlier picked file and the thumbnail as they were.
  if (!path) co_return;
  m_picked = *path;
  refresh();
}

// The stored thumbnail comes back into view. With A stored and B picked, removing shows A;
// removing again still shows A, since m_storedUrl is not touched.
void ItemDialogBody::removeThumbnail() {
  m_picked.reset();
  refresh();
}

void ItemDialogBody::refresh() { m_fields->setThumbnail(m_picked, m_storedUrl, false); }

DialogTask<std::optional<FolderForm>> showItemDialog(QWidget* context, ItemDialogContent content) {
  auto* body = new ItemDialogBody(content);
  // The dialog's own scrolling is off because the body brings a scroll view; two nested ones would
  // compete for the same form.
  auto* dialog = new AppDialog({.title = content.title,
                                .icon = content.icon,
                                .child = body,
                                .mode = AppDialogMode::autoMode,
                                .dismissible = true,
                                .scrollable = false,
                                .width = kDialogWidth});
  dialog->setObjectName(QStringLiteral("item-dialog"));
  // The body goes with the dialog; the confirmed form is kept here.
  auto confirmed = std::make_shared<std::optional<FolderForm>>();
  dialog->setActions({{.key = QStringLiteral("cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                      {.key = QStringLiteral("confirm"),
                       .label = content.confirmLabel,
                       .icon = QStringLiteral("round/check"),
                       .onPressed =
                           [dialog, body, confirmed] {
                             // On a refused title the early return skips both the store and the
                             // close, so `confirmed` stays empty and the user can correct the
                             // text. The notice is attached to the dialog, which is still open.
                             if (const auto error = MyLibraryViewModel::titleError(body->form().title)) {
                               GlassNotification::show(dialog, *error, GlassNotificationType::info);
                               return;
                             }
                             *confirmed = body->form();
                             // The form is copied out first, since the body may be gone by the
                             // time the awaiting coroutine goes on.
                             closeAppDialog(dialog, true);
                           },
                       .isPrimary = true}});
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> result = co_await shown;
  // False (Cancel) and no value (dismissed) are treated alike. Past this line the confirm button
  // has run, so *confirmed holds a form.
  if (!result.value_or(false)) co_return std::nullopt;
  co_return *confirmed;
}

// Serves subfolders and videos alike: the caller supplies the heading and the name, and the
// wording comes from the view model's deleteQuestion(). Both strings are taken by value, so the
// coroutine holds its own while the question is open.
DialogTask<bool> confirmItemDelete(QWidget* context, QString dialogTitle, QString name) {
  auto* text = new TextView(FolderDetailViewModel::deleteQuestion(name),
                            TextStyles::bodyMedium().withColor(AppColors::white()));
  text->setObjectName(QStringLiteral("delete-item-message"));
  auto* dialog = new AppDialog({.title = dialogTitle, .child = text, .width = 420});
  dialog->setObjectName(QStringLiteral("delete-item-dialog"));
  dialog->setActions({{.key = QStringLiteral("cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                      {.key = QStringLiteral("delete"),
                       .label = QStringLiteral("Delete"),
                       .onPressed = [dialog] { closeAppDialog(dialog, true); },
                       .isPrimary = true,
                       .isDestructive = true}});
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> confirmed = co_await shown;
  // A dialog closed without a button gives no value, which must count as a refusal.
  co_return confirmed.value_or(false);
}
