/*
 * Builds the collection dialog around one view-model and turns its outcome into an awaitable
 * result. Edits travel from the form, tags, parent field and tiles into the model through
 * callbacks; its changed signal brings state back through two refresh methods, one for the content
 * and one for the footer. Saving runs through the model, whose closeRequested signal closes the
 * dialog with the saved flag, while Cancel closes it directly with false. The body is made before
 * the dialog around it, because the dialog reads its title and subtitle from the body's model.
 */
#include "ui/library/create_collection_dialog.h"

#include "core/base/dialog_task.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/text_view.h"
#include "ui/library/collection_dialog_view_model.h"
#include "ui/library/collection_dialog_widgets.h"
#include "ui/library/library_icons.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/tags_input_field.h"
#include "ui/theme/text_styles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int kSectionGap = 16;
constexpr int kTileGap = 12;
}  // namespace

DialogTask<std::optional<TeacherFolder>> showCreateCollectionDialog(
    QList<TeacherFolder> folders, QWidget* context, std::optional<TeacherFolder> initialFolder,
    std::optional<QString> initialParentFolderId) {
  auto* dialog = new CreateCollectionDialog(std::move(folders), std::move(initialFolder),
                                            std::move(initialParentFolderId));
  // Taken when the save closes the dialog: its views are gone by the time
  // the dialog's answer arrives.
  auto stored = std::make_shared<std::optional<TeacherFolder>>();
  CollectionDialogViewModel* model = dialog->viewModel();
  // The dialog connected its own closeRequested handler in its constructor, so that one runs first
  // and this one second within the same emission. The folder is therefore copied after
  // closeAppDialog() has been called but before the awaiting code resumes from the event loop or
  // otherwise, provided the dialog still exists at that point.
  QObject::connect(model, &CollectionDialogViewModel::closeRequested, dialog, [stored, model](bool saved) {
    if (saved) *stored = model->savedFolder();
  });
  auto shown = showAppDialog<bool>(context, dialog, false);
  const std::optional<bool> saved = co_await shown;
  // A dialog that closes without an answer counts as not saved, the same as Cancel.
  if (!saved.value_or(false)) co_return std::nullopt;
  co_return *stored;
}

CollectionDialogBody::CollectionDialogBody(QList<TeacherFolder> folders,
                                           std::optional<TeacherFolder> initialFolder,
                                           std::optional<QString> initialParentFolderId, QWidget* parent)
    : QWidget(parent),
      m_model(new CollectionDialogViewModel(std::move(folders), std::move(initialFolder),
                                            std::move(initialParentFolderId), this)) {
  ensureLibraryIcons();
  setObjectName(QStringLiteral("collection-dialog-body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  CollectionDialogViewModel* model = m_model;
  // The text controllers belong to the model and are shared with the form, so the title and
  // description need no change callbacks. The picture and the processing flag are only first
  // values here; refresh() passes them on again after each change.
  m_form =
      new MediaFormFields({.titleController = model->titleController(),
                           .descriptionController = model->descriptionController(),
                           .titleHint = QStringLiteral("e.g. Beginner English \u00B7 Unit 1"),
                           .descriptionHint = QStringLiteral("What will students learn in this collection?"),
                           .titleMaxLength = 100,
                           .descriptionMaxLength = 1000,
                           .blockHeight = 200,
                           .thumbnailFile = model->shownImage(),
                           .thumbnailUrl = model->storedThumbnailUrl(),
                           .processing = model->isProcessing(),
                           .onPick = [model] { model->pickThumbnail(); },
                           .onRemove = [model] { model->removeThumbnail(); }});
  column->addWidget(m_form);
  column->addSpacing(kSectionGap);

  // Tags flow one way after this: the field starts from the model's list and reports each change,
  // and refresh() never writes them back.
  m_tags = new TagsInputField({.initialTags = model->tags(),
                               .onChanged = [model](const QStringList& tags) { model->setTags(tags); }});
  column->addWidget(m_tags);
  column->addSpacing(kSectionGap);

  // Without a parent choice m_parent stays null, so refresh() and callers of parentDropdown() have
  // to check it.
  if (model->showsParentChoice()) {
    m_parent = new ParentCollectionDropdown();
    QList<ParentCollectionDropdown::Choice> choices;
    for (const auto& choice : model->parentChoices()) choices.append({choice.id, choice.title});
    m_parent->setChoices(choices);
    // Only a choice made through the menu or choose() emits this signal; the setValue() in
    // refresh() does not, so the two directions cannot form a loop.
    connect(m_parent, &ParentCollectionDropdown::chosen, model,
            [model](const std::optional<QString>& id) { model->setParentFolderId(id); });
    column->addWidget(m_parent);
    column->addSpacing(kSectionGap);
  }
  column->addWidget(buildVisibility());

  connect(model, &CollectionDialogViewModel::changed, this, &CollectionDialogBody::refresh);
  connect(model, &CollectionDialogViewModel::noticeRequested, this, [this](const QString& message) {
    GlassNotification::show(this, message, GlassNotificationType::info);
  });
  // The body contains wrapping tiles, so its height depends on its width and the policy has to
  // pass that on to whatever lays it out.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Brings the tiles and the parent field to the model's state at once, without waiting for a
  // first change.
  refresh();
}

// Puts two tiles side by side and the third on a row of its own. Widgets are created without a
// parent; adding them to the section's layouts gives them one, and the caller's layout then takes
// the section. Each tile is also recorded in m_tiles, which is how refresh() reaches it.
QWidget* CollectionDialogBody::buildVisibility() {
  auto* section = new QWidget();
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new TextView(QStringLiteral("Visibility"), TextStyles::labelLarge().primary()));
  column->addSpacing(8);
  auto tile = [this](const QString& value, const QString& icon, const QString& title, const QString& text) {
    auto* made = new VisibilityTile(value, icon, title, text);
    // A click only tells the model the new value. The tile is not marked here: refresh() marks it
    // from the model's visibility, so the tiles cannot disagree with what will be saved.
    connect(made, &VisibilityTile::clicked, m_model,
            [model = m_model, value] { model->setVisibility(value); });
    m_tiles.append(made);
    return made;
  };
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kTileGap);
  row->addWidget(tile(QStringLiteral("public"), QStringLiteral("round/public"), QStringLiteral("Public"),
                      QStringLiteral("Everyone can discover")));
  row->addWidget(tile(QStringLiteral("subscribers"), QStringLiteral("round/group"), QStringLiteral("Members"),
                      QStringLiteral("Approved learners only")));
  column->addLayout(row);
  column->addSpacing(kTileGap);
  column->addWidget(tile(QStringLiteral("private"), QStringLiteral("round/lock"), QStringLiteral("Private"),
                         QStringLiteral("Only you can view this collection")));
  return section;
}

void CollectionDialogBody::refresh() {
  m_form->setThumbnail(m_model->shownImage(), m_model->storedThumbnailUrl(), m_model->isProcessing());
  // Each tile is compared with the one model value, so choosing "private" clears "public" in the
  // same pass. A value that matches no tile leaves them all unselected.
  for (VisibilityTile* tile : std::as_const(m_tiles))
    tile->setSelected(tile->value() == m_model->visibility());
  if (m_parent) {
    // The text comes from the model and not from the offered choices, so a parent missing from the
    // list still shows its title.
    m_parent->setValue(m_model->parentFolderId(), m_model->parentTitle());
    m_parent->setEnabled(m_model->isParentChoiceEnabled());
  }
}

// Delegates so that the body, and with it the model, exists before the AppDialog base is
// constructed from its texts.
CreateCollectionDialog::CreateCollectionDialog(QList<TeacherFolder> folders,
                                               std::optional<TeacherFolder> initialFolder,
                                               std::optional<QString> initialParentFolderId, QWidget* parent)
    : CreateCollectionDialog(new CollectionDialogBody(std::move(folders), std::move(initialFolder),
                                                      std::move(initialParentFolderId)),
                             parent) {}

CreateCollectionDialog::CreateCollectionDialog(CollectionDialogBody* body, QWidget* parent)
    : AppDialog(Params{.title = body->viewModel()->dialogTitle(),
                       .subtitle = body->viewModel()->dialogSubtitle(),
                       .icon = QStringLiteral("round/create_new_folder"),
                       .child = body,
                       .mode = AppDialogMode::autoMode,
                       .dismissible = false,
                       .scrollable = true,
                       .width = 760,
                       .maxHeight = 640},
                parent),
      m_body(body) {
  setObjectName(QStringLiteral("collection-dialog"));
  CollectionDialogViewModel* model = body->viewModel();
  connect(model, &CollectionDialogViewModel::changed, this, &CreateCollectionDialog::refreshFooter);
  // Reached when the model asks to close; the flag becomes the answer that
  // showCreateCollectionDialog() awaits.
  connect(model, &CollectionDialogViewModel::closeRequested, this,
          [this](bool saved) { closeAppDialog(this, saved); });
  refreshFooter();
}

CollectionDialogViewModel* CreateCollectionDialog::viewModel() const { return m_body->viewModel(); }

void CreateCollectionDialog::refreshFooter() {
  CollectionDialogViewModel* model = viewModel();
  const std::pair<bool, std::optional<QString>> state{model->isSaving(), model->errorText()};
  // The changed signal also arrives for edits that do not concern the footer, and those return
  // here without rebuilding the buttons. The stored state starts empty, which equals no pair, so
  // the first call always builds. For example, going from {false, none} to {true, none} when a
  // save starts rebuilds once, and a further change during that save does nothing.
  if (m_footerState == state) return;
  m_footerState = state;
  const bool saving = model->isSaving();
  AppDialogAction cancel{.key = kCancelKey, .label = QStringLiteral("Cancel")};
  // While a save runs neither button gets a handler, so the dialog cannot be cancelled under it or
  // saved twice from the footer.
  if (!saving) cancel.onPressed = [this] { closeAppDialog(this, false); };
  AppDialogAction save{.key = kSaveKey,
                       .label = model->primaryLabel(),
                       .icon = QStringLiteral("check"),
                       .isPrimary = true,
                       .isLoading = saving};
  if (!saving) save.onPressed = [model] { model->save(); };
  setErrorText(model->errorText());
  setActions({cancel, save});
  // The route places the dialog by what it needs: tell it the footer changed.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}
