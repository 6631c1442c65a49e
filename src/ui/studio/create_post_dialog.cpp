/*
 * Builds the lesson posting form around a model and turns its outcome into a single bool for the
 * caller. Clicks and typed text go to the model, and its changed signal comes back to two
 * listeners: the body updates the tiles and locks entries, the dialog rebuilds the footer. Both
 * read what they show from the model on each signal. The model ends a successful post with
 * closeRequested, which closes the dialog with true; Cancel closes it with false. The columns
 * follow the window's width, and a switch between the arrangements asks for the dialog to be laid
 * out afresh.
 */
#include "ui/studio/create_post_dialog.h"

#include "core/base/dialog_task.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/library/tags_input_field.h"
#include "ui/studio/create_post_dialog_widgets.h"
#include "ui/studio/post_dialog_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kColumnGap = 24;
constexpr int kItemGap = 16;
constexpr int kFileColumnWidth = 360;

const QString kChooseVideo = QStringLiteral("Choose video (MP4 / MOV)");
const QString kChooseSubtitles = QStringLiteral("Choose .vtt subtitle file");

}  // namespace

DialogTask<bool> showCreatePostDialog(QWidget* context, QList<TeacherFolder> collections,
                                      std::optional<QString> collectionId) {
  auto* dialog = new CreatePostDialog(std::move(collections), std::move(collectionId));
  auto shown = showAppDialog<bool>(context, dialog, false);
  // A dialog that closes without a result gives an empty optional, which counts as not posted.
  const std::optional<bool> posted = co_await shown;
  co_return posted.value_or(false);
}

// The model comes first because both column builders connect to it. The last two calls set the
// arrangement and fill in the state at the start, as the changed signal reports later changes
// alone.
CreatePostDialogBody::CreatePostDialogBody(QList<TeacherFolder> collections,
                                           std::optional<QString> collectionId,
                                           CreatePostDialogModel::Seams seams, QWidget* parent)
    : QWidget(parent),
      m_model(new CreatePostDialogModel(std::move(collections), std::move(collectionId), std::move(seams),
                                        this)) {
  ensurePostDialogIcons();
  setObjectName(QStringLiteral("post-dialog-body"));
  m_columns = new QBoxLayout(QBoxLayout::LeftToRight, this);
  m_columns->setContentsMargins(0, 0, 0, 0);
  m_columns->setSpacing(kColumnGap);
  m_divider = new DecoratedBox(BoxDecoration{.color = AppColors::hairline()});
  m_divider->setObjectName(QStringLiteral("post-dialog-divider"));
  // The file column has to stay the first item: placeColumns() finds it with itemAt(0).
  m_columns->addWidget(buildFileColumn());
  m_columns->addWidget(m_divider);
  m_columns->addWidget(buildFormColumn(), 1);

  connect(m_model, &CreatePostDialogModel::changed, this, &CreatePostDialogBody::refresh);
  connect(m_model, &CreatePostDialogModel::noticeRequested, this, [this](const QString& message) {
    GlassNotification::show(this, message, GlassNotificationType::info);
  });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets the surrounding layout ask for a height that fits the width it offers, which the body's
  // own layout then works out.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  placeColumns();
  refresh();
}

// Widgets are made without a parent and get one when added to a layout that is set on a widget.
// Signals only lead out to the model here; what the tiles show later is written by refresh().
QWidget* CreatePostDialogBody::buildFileColumn() {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("post-file-column"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kItemGap);
  CreatePostDialogModel* model = m_model;

  m_videoTile = new PostFileTile(QStringLiteral("round/video_file"), kChooseVideo,
                                 QStringLiteral("Up to 50 MB \u00B7 required"));
  m_videoTile->setObjectName(QStringLiteral("post-video-tile"));
  connect(m_videoTile, &PostFileTile::clicked, model, &CreatePostDialogModel::pickVideo);

  m_thumbnail = new PostThumbnailSection;
  connect(m_thumbnail, &PostThumbnailSection::autoRequested, model, &CreatePostDialogModel::autoThumbnail);
  connect(m_thumbnail, &PostThumbnailSection::chooseRequested, model, &CreatePostDialogModel::pickThumbnail);
  connect(m_thumbnail, &PostThumbnailSection::removeRequested, model,
          &CreatePostDialogModel::removeThumbnail);

  m_subtitleTile = new PostFileTile(QStringLiteral("round/subtitles"), kChooseSubtitles,
                                    QStringLiteral("Required for captions & vocabulary"));
  m_subtitleTile->setObjectName(QStringLiteral("post-subtitle-tile"));
  connect(m_subtitleTile, &PostFileTile::clicked, model, &CreatePostDialogModel::pickSubtitle);

  layout->addWidget(m_videoTile);
  layout->addWidget(m_thumbnail);
  layout->addWidget(m_subtitleTile);
  layout->addStretch();
  return column;
}

// The three text entries are bound to controllers that belong to the model, so submitting reads
// the text there and not from the widgets. The tags have no controller: they start from the
// model's list and report back through onChanged.
QWidget* CreatePostDialogBody::buildFormColumn() {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("post-form-column"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kItemGap);
  CreatePostDialogModel* model = m_model;

  m_title = new TextBar({.label = QStringLiteral("Title *"),
                         .maxLength = 100,
                         .hint = QStringLiteral("e.g. Present Perfect \u2013 Practice"),
                         .autofocus = true,
                         .maxLines = 1,
                         .viewId = QStringLiteral("post-title")});
  bindField(m_title->field(), model->titleController());
  m_description = new TextBar({.label = QStringLiteral("Description"),
                               .maxLength = 1000,
                               .hint = QStringLiteral("What will students learn from this lesson?"),
                               .maxLines = 3,
                               .multilineKeyboard = true,
                               .viewId = QStringLiteral("post-description")});
  bindField(m_description->field(), model->descriptionController());
  m_tags = new TagsInputField({.initialTags = model->tags(),
                               .onChanged = [model](const QStringList& tags) { model->setTags(tags); },
                               .label = QStringLiteral("Tags"),
                               .hint = QStringLiteral("Add a tag, press Enter or comma"),
                               .maxTags = 12});
  m_tags->setObjectName(QStringLiteral("post-tags"));

  auto* language = new QWidget;
  auto* languageColumn = new QVBoxLayout(language);
  languageColumn->setContentsMargins(0, 0, 0, 0);
  languageColumn->setSpacing(4);
  m_language = new AppTextField(
      AppTextField::Options{.label = QStringLiteral("Subtitle language code"), .hint = QStringLiteral("en")});
  m_language->setObjectName(QStringLiteral("post-language"));
  bindField(m_language, model->languageController());
  auto* supporting = new TextView(QStringLiteral("ISO 639-1 code saved with the subtitle track"),
                                  TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  supporting->setObjectName(QStringLiteral("post-language-support"));
  languageColumn->addWidget(m_language);
  auto* supportingRow = new QHBoxLayout;
  supportingRow->setContentsMargins(12, 0, 12, 0);
  supportingRow->addWidget(supporting);
  languageColumn->addLayout(supportingRow);

  layout->addWidget(m_title);
  layout->addWidget(m_description);
  layout->addWidget(m_tags);
  layout->addWidget(language);
  layout->addStretch();
  return column;
}

// Goes by the width of the window, not of the body: at 820 the columns are stacked, at 821 they
// stand side by side. A fixed size in Qt sets both minimum and maximum, so each branch also has to
// lift the limits that the other one left.
void CreatePostDialogBody::placeColumns() {
  const bool sideBySide = windowWidthOf(this) > kSideBySideAbove;
  m_sideBySide = sideBySide;
  m_columns->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  QWidget* files = m_columns->itemAt(0)->widget();
  if (sideBySide) {
    files->setFixedWidth(kFileColumnWidth);
    m_divider->setFixedWidth(1);
    m_divider->setMinimumHeight(0);
    m_divider->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    files->setMinimumWidth(0);
    files->setMaximumWidth(QWIDGETSIZE_MAX);
    m_divider->setFixedHeight(1);
    // Without this the width of 1 from the side-by-side arrangement would stay, and the line would
    // shrink to a dot.
    m_divider->setMinimumWidth(0);
    m_divider->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

void CreatePostDialogBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // placeColumns() overwrites m_sideBySide, so the old value is kept for comparison. Stopping when
  // it is unchanged keeps ordinary resizes from asking for another layout each time.
  const bool wasSideBySide = m_sideBySide;
  placeColumns();
  if (wasSideBySide == m_sideBySide) return;
  // The other arrangement needs another height: the route places the dialog
  // again when the dialog asks for a new layout.
  for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
    if (auto* dialog = qobject_cast<AppDialog*>(above)) {
      // Posted, not sent, so that the dialog handles it after this resize has finished; the event
      // queue owns and deletes the event.
      QCoreApplication::postEvent(dialog, new QEvent(QEvent::LayoutRequest));
      break;
    }
  }
}

void CreatePostDialogBody::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor may have measured before the body was inside its final window, so the
  // arrangement is worked out again on showing.
  placeColumns();
}

// Writes the visible state from the model and keeps nothing of its own, so it can run after any
// change. The texts of the entries are not rewritten here, only whether they accept input.
void CreatePostDialogBody::refresh() {
  const CreatePostDialogModel* model = m_model;
  const bool locked = model->isUploading();
  const std::optional<QString> video = model->videoFile();
  const std::optional<QString> subtitles = model->subtitleFile();
  m_videoTile->setTitle(video ? CreatePostDialogModel::fileNameOf(*video) : kChooseVideo);
  m_subtitleTile->setTitle(subtitles ? CreatePostDialogModel::fileNameOf(*subtitles) : kChooseSubtitles);
  m_videoTile->setEnabled(!locked);
  m_subtitleTile->setEnabled(!locked);
  m_thumbnail->setState({.thumbnailFile = model->thumbnailFile(),
                         .preparing = model->isPreparingThumbnail(),
                         .canAuto = model->canAutoThumbnail(),
                         .locked = locked});
  // The entries stay as they were sent until the submit has answered.
  for (QWidget* entry : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_description),
                         static_cast<QWidget*>(m_tags), static_cast<QWidget*>(m_language)}) {
    entry->setEnabled(!locked);
  }
}

// Makes the body before the base class, because AppDialog takes its content as a constructor
// parameter; the private constructor can then use one pointer for both the base and m_body.
CreatePostDialog::CreatePostDialog(QList<TeacherFolder> collections, std::optional<QString> collectionId,
                                   CreatePostDialogModel::Seams seams, QWidget* parent)
    : CreatePostDialog(
          new CreatePostDialogBody(std::move(collections), std::move(collectionId), std::move(seams)),
          parent) {}

CreatePostDialog::CreatePostDialog(CreatePostDialogBody* body, QWidget* parent)
    : AppDialog(Params{.title = QStringLiteral("Create Post"),
                       .subtitle = QStringLiteral(
                           "Upload a lesson. It will be reviewed by admins before publishing."),
                       .icon = QStringLiteral("round/video_call"),
                       .child = body,
                       .mode = AppDialogMode::autoMode,
                       .dismissible = false,
                       .scrollable = true,
                       .width = 900,
                       .maxHeight = 720},
                parent),
      m_body(body) {
  setObjectName(QStringLiteral("post-dialog"));
  CreatePostDialogModel* model = body->model();
  // The body connected to the same signal in its constructor, so Qt runs its refresh() before the
  // footer is rebuilt.
  connect(model, &CreatePostDialogModel::changed, this, &CreatePostDialog::refreshFooter);
  connect(model, &CreatePostDialogModel::closeRequested, this,
          [this](bool posted) { closeAppDialog(this, posted); });
  refreshFooter();
}

// The model also reports changes that do not concern the footer, so the footer is rebuilt only
// when one of the four values differs. The first call passes the check because an empty
// m_footerState equals no state.
void CreatePostDialog::refreshFooter() {
  CreatePostDialogModel* model = this->model();
  const FooterState state{.label = model->primaryLabel(),
                          .canSubmit = model->canSubmit(),
                          .uploading = model->isUploading(),
                          .error = model->errorText()};
  if (m_footerState == state) return;
  m_footerState = state;
  AppDialogAction cancel{.key = kCancelKey, .label = QStringLiteral("Cancel")};
  // While the upload runs Cancel gets no handler, so it cannot close the dialog halfway through a
  // post.
  if (!state.uploading) cancel.onPressed = [this] { closeAppDialog(this, false); };
  AppDialogAction submit{.key = kSubmitKey,
                         .label = state.label,
                         .icon = QStringLiteral("round/send"),
                         .isPrimary = true,
                         .isLoading = state.uploading};
  // canSubmit does not mean the entries are complete: submit() checks them and answers with an
  // error text.
  if (state.canSubmit) submit.onPressed = [model] { model->submit(); };
  setErrorText(state.error);
  setActions({cancel, submit});
  // The route places the dialog by what it needs: tell it the footer changed.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}
