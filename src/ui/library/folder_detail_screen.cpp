/*
 * Builds the folder page: a desktop frame with title actions and a breadcrumb around a stack of
 * four bodies, of which redraw shows one. The view model's signals drive it: changed leads to
 * redraw, itemsChanged rebuilds the grid, and notices and navigation requests are carried out
 * here. Operations that need a dialog run as coroutines on m_tasks and pass the answer to the view
 * model, or to a write over copied values once the page is gone. The first load starts in the
 * constructor for a signed-in user, otherwise at the first sign-in.
 */
#include "ui/library/folder_detail_screen.h"

#include "core/auth/auth_provider.h"
#include "core/base/exceptions.h"
#include "core/library/library_writes.h"
#include "core/media_tools/tool_runner.h"
#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/add_video_dialog.h"
#include "ui/library/folder_detail_content.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/folder_item_dialogs.h"
#include "ui/library/folder_screen_icons.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <typeinfo>

namespace {

constexpr int kActionIconSize = 20;

// The info case breaks out to the final return, which also covers a value outside the enum. With
// no default label, a compiler can warn when a new kind is added and not handled.
GlassNotificationType toastKind(LibraryNoticeKind kind) {
  switch (kind) {
    case LibraryNoticeKind::success:
      return GlassNotificationType::success;
    case LibraryNoticeKind::error:
      return GlassNotificationType::error;
    case LibraryNoticeKind::info:
      break;
  }
  return GlassNotificationType::info;
}

IconButton* titleAction(const QString& icon, const QString& tooltip, const QString& name) {
  auto* button = new IconButton(icon, tooltip);
  button->setObjectName(name);
  button->setIconPixelSize(kActionIconSize);
  return button;
}

}  // namespace

// The view model is a child object of the screen and is created first, since the buttons, the
// content and the breadcrumb all connect to it or read it.
FolderDetailScreen::FolderDetailScreen(QString folderId, std::optional<QString> initialTitle, QWidget* parent)
    : QWidget(parent), m_vm(new FolderDetailViewModel(std::move(folderId), std::move(initialTitle), this)) {
  ensureFolderScreenIcons();
  setObjectName(QStringLiteral("folder-detail-screen"));

  // Starts with the look for a hidden panel; redraw swaps icon and tooltip together whenever the
  // panel's state changes.
  m_toggle = titleAction(QStringLiteral("round/menu_book"), QStringLiteral("Show Vocabulary"),
                         QStringLiteral("folder-vocabulary-toggle"));
  connect(m_toggle, &IconButton::clicked, m_vm, &FolderDetailViewModel::togglePanel);
  m_newFolder = titleAction(QStringLiteral("round/folder"), QStringLiteral("New Folder"),
                            QStringLiteral("folder-new-folder"));
  connect(m_newFolder, &IconButton::clicked, this,
          [this] { launchTask(_createSubfolder(m_vm->folderId()), QStringLiteral("create subfolder")); });
  m_addVideo = titleAction(QStringLiteral("round/add"), QStringLiteral("Add Video"),
                           QStringLiteral("folder-add-video"));
  connect(m_addVideo, &IconButton::clicked, this,
          [this] { launchTask(_addVideo(m_vm->folderId()), QStringLiteral("add video")); });
  m_refresh = titleAction(QStringLiteral("round/refresh"), QStringLiteral("Refresh"),
                          QStringLiteral("folder-refresh"));
  connect(m_refresh, &IconButton::clicked, m_vm, &FolderDetailViewModel::loadFolderData);

  m_stack = new QStackedWidget;
  m_signedOut = buildMessage(QStringLiteral("folder-signed-out"), QStringLiteral("round/login"),
                             QStringLiteral("Please login to view folder"));
  m_loading = new QWidget;
  m_loading->setObjectName(QStringLiteral("folder-loading"));
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("folder-spinner"));
  (new QVBoxLayout(m_loading))->addWidget(ring, 0, Qt::AlignCenter);
  m_notFound = buildMessage(QStringLiteral("folder-not-found"), QStringLiteral("round/folder_off"),
                            QStringLiteral("Folder not found"));
  // The content receives this screen while it is still under construction. That works because its
  // constructor only stores the pointer and uses it later, in click and menu callbacks.
  m_content = new FolderDetailContent(m_vm, this);
  m_stack->addWidget(m_signedOut);
  m_stack->addWidget(m_loading);
  m_stack->addWidget(m_notFound);
  m_stack->addWidget(m_content);

  // The breadcrumb follows the loads; its host keeps one place in the bar.
  m_breadcrumbHost = new QWidget;
  m_breadcrumbHost->setObjectName(QStringLiteral("folder-breadcrumb-host"));
  m_breadcrumbRow = new QHBoxLayout(m_breadcrumbHost);
  m_breadcrumbRow->setContentsMargins(0, 0, 0, 0);
  // Needs m_breadcrumbRow, and runs before any load: the result is a single crumb with the initial
  // title, or no crumbs if none was given.
  rebuildBreadcrumb();

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = title();
  params.actions = {m_toggle, m_newFolder, m_addVideo, m_refresh};
  params.showBackButton = true;
  params.bodyInsets = QMargins();
  params.breadcrumb = m_breadcrumbHost;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  // The view model emits itemsChanged before changed when both are due, so the grid already holds
  // the new cells when redraw brings the content to the front.
  connect(m_vm, &FolderDetailViewModel::changed, this, &FolderDetailScreen::redraw);
  connect(m_vm, &FolderDetailViewModel::itemsChanged, m_content, &FolderDetailContent::rebuildGrid);
  connect(m_vm, &FolderDetailViewModel::noticeRequested, this,
          [this](const QString& text, LibraryNoticeKind kind) {
            GlassNotification::show(this, text, toastKind(kind));
          });
  connect(m_vm, &FolderDetailViewModel::navigationRequested, this, &FolderDetailScreen::navigate);
  // As on the library screen: nobody's folder is not asked for (it would
  // only put "Failed to load folder" over the login prompt); a user who
  // signs in here gets it loaded.
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, [this] {
    // A load counter of 0 means that no load was ever started. Later auth changes therefore only
    // redraw and do not fetch the folder again.
    if (AuthProvider::instance().isAuthenticated() && m_vm->loadCounter() == 0) m_vm->loadFolderData();
    redraw();
  });
  // Must follow the connections above, or the signals of this load would be lost. The coroutine
  // runs up to its first wait at once and sets the loading flag, so the redraw below shows the
  // spinner and not the "not-found" page.
  if (AuthProvider::instance().isAuthenticated()) m_vm->loadFolderData();
  redraw();
}

// Members are destroyed before child objects, so m_tasks goes while the view model and the widgets
// its tasks use still exist.
FolderDetailScreen::~FolderDetailScreen() = default;

// The label's object name is derived from the view's: "folder-not-found" gives
// "folder-not-found-text".
QWidget* FolderDetailScreen::buildMessage(const QString& name, const QString& icon, const QString& text) {
  auto* view = new QWidget;
  view->setObjectName(name);
  auto* column = new QVBoxLayout(view);
  column->setSpacing(16);
  column->addStretch();
  column->addWidget(new IconView(icon, AppColors::mutedText(), 64), 0, Qt::AlignHCenter);
  auto* label = new TextView(text, TextStyles::titleMedium().withColor(AppColors::secondaryText()));
  label->setObjectName(name + QStringLiteral("-text"));
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QString FolderDetailScreen::title() const { return m_vm->title(); }

// The order of the checks decides what is shown. Sign-in comes first because nothing is loaded
// without it. Loading comes before the folder test, so a reload hides even a folder that is
// already there. A first load that fails leaves no folder and ends in "not-found", while a failed
// reload returns to the content, since the earlier folder is kept.
QString FolderDetailScreen::bodyState() const {
  if (!AuthProvider::instance().isAuthenticated()) return QStringLiteral("signed-out");
  if (m_vm->isLoading()) return QStringLiteral("loading");
  if (!m_vm->folder()) return QStringLiteral("not-found");
  return QStringLiteral("content");
}

CardGrid* FolderDetailScreen::grid() const { return m_content->grid(); }
QWidget* FolderDetailScreen::emptyView() const { return m_content->emptyView(); }
MoveClipboardBanner* FolderDetailScreen::banner() const { return m_content->banner(); }

void FolderDetailScreen::redraw() {
  const bool shown = m_vm->isPanelShown();
  m_toggle->setIconName(shown ? QStringLiteral("round/close") : QStringLiteral("round/menu_book"));
  m_toggle->setTooltipText(shown ? QStringLiteral("Hide Vocabulary") : QStringLiteral("Show Vocabulary"));
  const QString state = bodyState();
  if (state == QLatin1String("signed-out"))
    m_stack->setCurrentWidget(m_signedOut);
  else if (state == QLatin1String("loading"))
    m_stack->setCurrentWidget(m_loading);
  else if (state == QLatin1String("not-found"))
    m_stack->setCurrentWidget(m_notFound);
  else
    m_stack->setCurrentWidget(m_content);
  // Synced whichever page is in front, so the panel and clip state is current when the content is
  // shown again.
  m_content->sync();
  rebuildBreadcrumb();
}

// Runs on each redraw, so it first compares a text key of the crumbs with the one last shown and
// replaces the widget only when they differ.
void FolderDetailScreen::rebuildBreadcrumb() {
  const QList<FolderCrumb> crumbs = m_vm->crumbs();
  // Label and target both count. A parent "Unit" at /folder/7 above the current folder "Week"
  // gives the two lines "Unit|/folder/7" and "Week|", the last one without a target.
  QStringList key;
  for (const FolderCrumb& crumb : crumbs)
    key << crumb.label + QLatin1Char('|') + crumb.location.value_or(QString());
  const QString shown = key.join(QLatin1Char('\n'));
  // The pointer test lets the first call through: with no crumbs the key is empty and equals the
  // initial m_crumbsShown, yet a widget still has to be made.
  if (m_breadcrumb && shown == m_crumbsShown) return;
  m_crumbsShown = shown;
  QList<NavCrumb> items;
  for (const FolderCrumb& crumb : crumbs) {
    NavCrumb item{crumb.label, {}};
    if (crumb.location) {
      // Location and label are copied into the callback, because the crumb list is local to this
      // method. The label travels as the route's extra value, as the title does in _openSubfolder.
      item.onTap = [this, location = *crumb.location, label = crumb.label] { navigate(location, label); };
    }
    items.append(item);
  }
  const NavSection section =
      NavSections::sectionForRoute(QStringLiteral("/library")).value_or(NavSections::library());
  // Deleting the widget also takes it out of the row's layout. On the first call the pointer is
  // null, which delete accepts.
  delete m_breadcrumb;
  m_breadcrumb = new SectionBreadcrumb(section, items);
  m_breadcrumb->setObjectName(QStringLiteral("folder-breadcrumb"));
  m_breadcrumbRow->addWidget(m_breadcrumb);
}

// Does nothing when no router is found for this widget.
void FolderDetailScreen::navigate(const QString& location, const QVariant& extra) {
  if (Router* router = Router::of(this)) router->go(location, extra);
}

// An exception from the router stops here: it is logged with its type name and shown as a notice,
// and does not travel up into the card's click handler.
void FolderDetailScreen::_openSubfolder(const TeacherFolder& folder) {
  media_console::print(QStringLiteral("Navigating to folder: %1 (type: String)").arg(folder.id));
  try {
    navigate(QStringLiteral("/folder/") + folder.id, folder.title);
    media_console::print(QStringLiteral("Navigation successful to /folder/") + folder.id);
  } catch (const std::exception& e) {
    media_console::print(QStringLiteral("Navigation error: ") + exceptionText(e));
    media_console::print(QStringLiteral("Stack trace: ") + QString::fromLatin1(typeid(e).name()));
    GlassNotification::show(this, QStringLiteral("Failed to navigate: ") + exceptionText(e),
                            GlassNotificationType::info);
  }
}

void FolderDetailScreen::_openVideo(const QString& videoId) {
  navigate(QStringLiteral("/video/") + videoId, {});
}

// The strings are the menu's entry values, and an unknown one is ignored. "subfolder" and
// "add_video" act inside the clicked folder, unlike the title bar buttons, which use the folder on
// screen.
void FolderDetailScreen::onSubfolderMenu(const TeacherFolder& folder, const QString& value) {
  if (value == QLatin1String("edit"))
    launchTask(_editSubfolder(folder), QStringLiteral("edit subfolder"));
  else if (value == QLatin1String("cut"))
    m_vm->_cutSubfolder(folder);
  else if (value == QLatin1String("subfolder"))
    launchTask(_createSubfolder(folder.id), QStringLiteral("create subfolder"));
  else if (value == QLatin1String("add_video"))
    launchTask(_addVideo(folder.id), QStringLiteral("add video"));
  else if (value == QLatin1String("delete"))
    launchTask(_deleteSubfolder(folder), QStringLiteral("delete subfolder"));
}

// Edit and delete wait for a dialog and so run as tasks; a cut only changes the clipboard and is
// done on return.
void FolderDetailScreen::onVideoMenu(const Video& video, const QString& value) {
  if (value == QLatin1String("edit"))
    launchTask(_editVideo(video), QStringLiteral("edit video"));
  else if (value == QLatin1String("cut"))
    m_vm->_cutVideo(video);
  else if (value == QLatin1String("delete"))
    launchTask(_deleteVideo(video), QStringLiteral("delete video"));
}

// A dialog answers once it has faded out, and a click meanwhile may leave
// the page: the change the user confirmed is then sent without it, over
// copies; the notice and the reload are the page's.
QCoro::Task<void> FolderDetailScreen::_createSubfolder(QString parentFolderId) {
  const std::optional<QString> parent(parentFolderId);
  // The first callback takes the view model's route, with its notices. The second captures the
  // service, the parent and the held ids by value when the task starts, because neither the page
  // nor the view model may exist when it is needed.
  auto creating = TaskScope::afterDialog<std::optional<FolderForm>>(
      m_tasks.alive(), showItemDialog(this, createSubfolderDialog()),
      [vm = m_vm, parentFolderId](FolderForm form) {
        return vm->_createSubfolder(std::move(form), parentFolderId);
      },
      [folders = m_vm->folderService(), parent, held = m_vm->heldFolderIds()](const FolderForm& form) {
        return createFolderKeepingCut(folders, newFolderFrom(form, parent), held);
      });
  co_await creating;
}

// The folder is taken by value: the coroutine goes on after onSubfolderMenu has returned, when the
// reference it was given may no longer be valid.
QCoro::Task<void> FolderDetailScreen::_editSubfolder(TeacherFolder folder) {
  auto updating = TaskScope::afterDialog<std::optional<FolderForm>>(
      m_tasks.alive(), showItemDialog(this, editSubfolderDialog(folder)),
      [vm = m_vm, folder](FolderForm form) { return vm->_editSubfolder(folder, std::move(form)); },
      [folders = m_vm->folderService(), folder](const FolderForm& form) {
        // The same write that the view model's _editSubfolder makes, but with no notice, list
        // update or reload.
        return sendFolderForm(folders, folder, form);
      });
  co_await updating;
}

// The folder list is copied when the question opens, so a delete finished without the page still
// has the tree to work from.
QCoro::Task<void> FolderDetailScreen::_deleteSubfolder(TeacherFolder folder) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), confirmItemDelete(this, QStringLiteral("Delete Subfolder"), folder.title),
      [vm = m_vm, id = folder.id](bool) { return vm->_deleteSubfolder(id); },
      [folders = m_vm->folderService(), id = folder.id, known = m_vm->allFolders()](bool) {
        return deleteFolderKeepingCut(folders, id, known);
      });
  co_await deleting;
}

QCoro::Task<void> FolderDetailScreen::_editVideo(Video video) {
  auto updating = TaskScope::afterDialog<std::optional<FolderForm>>(
      m_tasks.alive(), showItemDialog(this, editVideoDialog(video)),
      [vm = m_vm, video](FolderForm form) { return vm->_editVideo(video, std::move(form)); },
      [videos = m_vm->videoService(), video](const FolderForm& form) {
        return sendVideoForm(videos, video, form);
      });
  co_await updating;
}

// The question shows a substitute when the video has no title. The write afterwards needs only the
// id, so neither callback holds the whole video.
QCoro::Task<void> FolderDetailScreen::_deleteVideo(Video video) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(),
      confirmItemDelete(this, QStringLiteral("Delete Video"),
                        FolderDetailViewModel::videoTitleForQuestion(video)),
      [vm = m_vm, id = video.id](bool) { return vm->_deleteVideo(id); },
      [videos = m_vm->videoService(), id = video.id](bool) { return deleteVideoKeepingCut(videos, id); });
  co_await deleting;
}

// The target may be a subfolder on a card, but the reload is of the folder on screen, which brings
// that card's video count up to date. It is awaited, not launched, so this task lasts until the
// load is done; if the dialog step throws, the reload is skipped.
QCoro::Task<void> FolderDetailScreen::_addVideo(QString folderId) {
  auto adding = m_tasks.guarded(AddVideoDialog::showAndRegister(this, std::move(folderId)));
  co_await adding;
  auto reload = m_tasks.guarded(m_vm->_loadFolderData());
  co_await reload;
}
