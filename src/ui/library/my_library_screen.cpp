/*
 * Shows the library page as one of three bodies (login hint, spinner or content) and turns clicks
 * into dialogs and view model calls. The view model reports back through signals: changed leads to
 * redraw(), foldersChanged rebuilds the grid, and noticeRequested shows a notification. Sign-in
 * changes come from AuthProvider and also end in redraw(), which derives everything it shows from
 * the current state. Operations that open a dialog run as coroutines in the screen's task scope.
 */
#include "ui/library/my_library_screen.h"

#include "core/auth/auth_provider.h"
#include "core/library/library_writes.h"
#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/add_video_dialog.h"
#include "ui/library/folder_dialogs.h"
#include "ui/library/library_content.h"
#include "ui/library/library_screen_icons.h"
#include "ui/library/my_library_view_model.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

GlassNotificationType toastKind(LibraryNoticeKind kind) {
  switch (kind) {
    case LibraryNoticeKind::success:
      return GlassNotificationType::success;
    case LibraryNoticeKind::error:
      return GlassNotificationType::error;
    case LibraryNoticeKind::info:
      break;
  }
  // Info is also the answer for a value outside the enum, since the switch has no default.
  return GlassNotificationType::info;
}

}  // namespace

MyLibraryScreen::MyLibraryScreen(QWidget* parent) : QWidget(parent), m_vm(new MyLibraryViewModel(this)) {
  ensureLibraryScreenIcons();
  setObjectName(QStringLiteral("my-library-screen"));

  m_toggle = new IconButton(QStringLiteral("round/menu_book"), QStringLiteral("Show Vocabulary"));
  m_toggle->setObjectName(QStringLiteral("library-vocabulary-toggle"));
  connect(m_toggle, &IconButton::clicked, m_vm, &MyLibraryViewModel::togglePanel);
  m_newFolder = new IconButton(QStringLiteral("round/folder"), QStringLiteral("New Folder"));
  m_newFolder->setObjectName(QStringLiteral("library-new-folder"));
  connect(m_newFolder, &IconButton::clicked, this,
          [this] { launchTask(_createFolder(std::nullopt), QStringLiteral("create folder")); });

  // All three bodies are built once and stay in the stack. Switching between them only changes
  // which one is visible, so the content widget is not rebuilt when a reload shows the spinner.
  m_stack = new QStackedWidget;
  m_signedOut = buildSignedOut();
  m_loading = buildLoading();
  m_content = new LibraryContent(m_vm, this);
  m_stack->addWidget(m_signedOut);
  m_stack->addWidget(m_loading);
  m_stack->addWidget(m_content);

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = QStringLiteral("Library");
  params.actions = {m_toggle, m_newFolder};
  params.bodyInsets = QMargins();
  // The breadcrumb is left out when no navigation section claims the route.
  if (const auto section = NavSections::sectionForRoute(QStringLiteral("/library")))
    params.breadcrumb = new SectionBreadcrumb(*section);
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // F5 works only while the focus is on this screen or one of its children, so it doesn't reload
  // the library from elsewhere in the window.
  refresh->setContext(Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, [this] {
    // Ignored while signed out and while a load is running, so that holding the key doesn't pile
    // up requests.
    if (bodyState() == QLatin1String("content")) m_vm->loadData();
  });

  // The signals are connected before the first loadData() below, which already emits changed when
  // it begins.
  connect(m_vm, &MyLibraryViewModel::changed, this, &MyLibraryScreen::redraw);
  connect(m_vm, &MyLibraryViewModel::foldersChanged, m_content, &LibraryContent::rebuildGrid);
  connect(m_vm, &MyLibraryViewModel::noticeRequested, this,
          [this](const QString& text, LibraryNoticeKind kind) {
            GlassNotification::show(this, text, toastKind(kind));
          });
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, [this] {
    // A user who signs in here gets the library loaded.
    if (AuthProvider::instance().user() && m_vm->isLoading()) m_vm->loadData();
    // Needed even when nothing is loaded: signing out changes bodyState() without any signal from
    // the view model.
    redraw();
  });
  if (AuthProvider::instance().user()) m_vm->loadData();
  // With no user no load has started, so nothing else would select the login view.
  redraw();
}

MyLibraryScreen::~MyLibraryScreen() = default;

QWidget* MyLibraryScreen::buildSignedOut() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("library-signed-out"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(16);
  // This stretch and the one at the end share the spare height, which keeps the icon and text in
  // the middle.
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("round/login"), AppColors::mutedText(), 80), 0,
                    Qt::AlignHCenter);
  auto* text = new TextView(QStringLiteral("Please login to view your library"),
                            TextStyles::titleMedium().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("library-login-text"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QWidget* MyLibraryScreen::buildLoading() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("library-loading"));
  auto* column = new QVBoxLayout(view);
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("library-spinner"));
  column->addWidget(ring, 0, Qt::AlignCenter);
  return view;
}

// The user is checked first, so someone signed out sees the login hint even if the view model
// still counts as loading. The strings are compared in redraw() and in the F5 handler, so a
// renamed state has to be changed there too.
QString MyLibraryScreen::bodyState() const {
  if (!AuthProvider::instance().user()) return QStringLiteral("signed-out");
  if (m_vm->isLoading()) return QStringLiteral("loading");
  return QStringLiteral("content");
}

// Can be called at any time and any number of times, since it reads the state afresh and keeps
// none of its own. The content is synced even when another body is in front, so it is up to date
// when the stack switches to it.
void MyLibraryScreen::redraw() {
  const bool shown = m_vm->isPanelShown();
  m_toggle->setIconName(shown ? QStringLiteral("round/close") : QStringLiteral("round/menu_book"));
  m_toggle->setTooltipText(shown ? QStringLiteral("Hide Vocabulary") : QStringLiteral("Show Vocabulary"));
  const QString state = bodyState();
  if (state == QLatin1String("signed-out"))
    m_stack->setCurrentWidget(m_signedOut);
  else if (state == QLatin1String("loading"))
    m_stack->setCurrentWidget(m_loading);
  else
    m_stack->setCurrentWidget(m_content);
  m_content->sync();
}

CardGrid* MyLibraryScreen::grid() const { return m_content->grid(); }
QWidget* MyLibraryScreen::emptyView() const { return m_content->emptyView(); }
MoveClipboardBanner* MyLibraryScreen::banner() const { return m_content->banner(); }
QWidget* MyLibraryScreen::vocabularyPanel() const { return m_content->panel(); }
QWidget* MyLibraryScreen::panelArea() const { return m_content->panelArea(); }
QWidget* MyLibraryScreen::clipPlayer() const { return m_content->clipPlayer(); }

void MyLibraryScreen::_openFolder(const TeacherFolder& folder) {
  // A screen that sits outside a router ignores the click. The title goes along with the route,
  // for example "/folder/42" with the title of folder 42.
  if (Router* router = Router::of(this)) router->go(QStringLiteral("/folder/") + folder.id, folder.title);
}

// The values are the ids of the card menu's entries; an unknown one does nothing. Cutting takes
// effect at once because it asks nothing, while the others wait for a dialog and therefore run as
// tasks.
void MyLibraryScreen::onCardMenu(const TeacherFolder& folder, const QString& value) {
  if (value == QLatin1String("edit"))
    launchTask(_editFolder(folder), QStringLiteral("edit folder"));
  else if (value == QLatin1String("cut"))
    m_vm->_cutFolder(folder);
  else if (value == QLatin1String("subfolder"))
    launchTask(_createFolder(folder.id), QStringLiteral("create subfolder"));
  else if (value == QLatin1String("add_video"))
    launchTask(_addVideo(folder.id), QStringLiteral("add video"));
  else if (value == QLatin1String("delete"))
    launchTask(_deleteFolder(folder), QStringLiteral("delete folder"));
}

// A dialog answers once it has faded out, and a click meanwhile may leave
// the page: the change the user confirmed is then sent without it, over
// copies; the notice and the reload are the page's.
QCoro::Task<void> MyLibraryScreen::_createFolder(std::optional<QString> parentFolderId) {
  // Of the two functions, the first works through the view model, with its notice and reload, and
  // the second sends the folder without touching the page. The second must therefore capture only
  // values: the service, the parent id and the held ids are copied before the dialog is answered.
  auto creating = TaskScope::afterDialog<std::optional<FolderForm>>(
      m_tasks.alive(), showFolderDialog(this, std::nullopt),
      [vm = m_vm, parentFolderId](FolderForm form) {
        return vm->_createFolder(std::move(form), parentFolderId);
      },
      [folders = m_vm->folderService(), parentFolderId, held = heldIdsOf(m_vm->allFolders())](const FolderForm& form) {
        return createFolderKeepingCut(folders, newFolderFrom(form, parentFolderId), held);
      });
  co_await creating;
}

// The folder is taken by value because the coroutine outlives the call that started it. A reload
// while the dialog is open may replace the list that the caller's reference points into.
QCoro::Task<void> MyLibraryScreen::_editFolder(TeacherFolder folder) {
  auto updating = TaskScope::afterDialog<std::optional<FolderForm>>(
      m_tasks.alive(), showFolderDialog(this, folder),
      [vm = m_vm, folder](FolderForm form) { return vm->_editFolder(folder, std::move(form)); },
      [folders = m_vm->folderService(), folder](const FolderForm& form) {
        return sendFolderForm(folders, folder, form);
      });
  co_await updating;
}

QCoro::Task<void> MyLibraryScreen::_deleteFolder(TeacherFolder folder) {
  auto deleting = TaskScope::afterDialog<bool>(
      m_tasks.alive(), confirmDeleteFolder(this, folder.title),
      [vm = m_vm, folder](bool) { return vm->_deleteFolder(folder); },
      [folders = m_vm->folderService(), id = folder.id, known = m_vm->allFolders()](bool) {
        return deleteFolderKeepingCut(folders, id, known);
      });
  co_await deleting;
}

QCoro::Task<void> MyLibraryScreen::_addVideo(QString folderId) {
  // Never raises; the library loads again whatever came of it.
  auto adding = m_tasks.guarded(AddVideoDialog::showAndRegister(this, std::move(folderId)));
  co_await adding;
  // Goes through the view model so that the video counts on the cards are computed again as well.
  m_vm->videosAdded();
}
