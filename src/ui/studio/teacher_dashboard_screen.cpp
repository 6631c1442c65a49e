/*
 * Puts the Creator Studio screen together and links it to its view-model. Title-bar buttons and
 * menu choices become calls on the view-model, mostly tasks given to launch; the view-model asks
 * its questions through the StudioDialogs object it was given and reports back by signals. Those
 * signals switch between spinner and collections, rebuild or recount the collections, renew the
 * breadcrumb or show a notice. The constructor makes its connections and sets the after-frame hook
 * before it calls start, so nothing reported during the start is missed.
 */
#include "ui/studio/teacher_dashboard_screen.h"

#include "core/routing/app_routes.h"
#include "core/routing/nav_sections.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/library/create_collection_dialog.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/studio/edit_video_dialog.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_icons.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/teacher_dashboard_view_model.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kActionIconSize = 20;

// The button has no parent yet; the screen passes it on to DesktopLayout among the title actions.
IconButton* titleAction(const QString& icon, const QString& tooltip, const QString& name) {
  auto* button = new IconButton(icon, tooltip);
  button->setObjectName(name);
  button->setIconPixelSize(kActionIconSize);
  return button;
}

// The dialogs of the screen. Nothing here touches `this` after a dialog
// has answered: the view-model that owns it may be gone by then.
class WidgetStudioDialogs final : public StudioDialogs {
 public:
  // The context is kept in a QPointer, so a dialog asked for after the screen has gone is answered
  // at once with "nothing" or false instead of being shown.
  explicit WidgetStudioDialogs(QWidget* context) : m_context(context) {}

  // The arguments are taken by value because a coroutine keeps its parameters in its own frame;
  // references could dangle once the caller has moved on while the dialog is open.
  DialogTask<std::optional<TeacherFolder>> collectionDialog(QList<TeacherFolder> folders,
                                                            std::optional<TeacherFolder> folder,
                                                            std::optional<QString> parentId) override {
    if (!m_context) co_return std::nullopt;
    auto shown =
        showCreateCollectionDialog(std::move(folders), m_context, std::move(folder), std::move(parentId));
    co_return co_await shown;
  }

  DialogTask<bool> postDialog(QList<TeacherFolder> folders, std::optional<QString> collectionId) override {
    if (!m_context) co_return false;
    auto shown =
        StudioSlots::instance().showCreatePostDialog(m_context, std::move(folders), std::move(collectionId));
    co_return co_await shown;
  }

  // Not a coroutine itself: it passes on the task of confirm, whose by-value parameters keep the
  // texts alive after this call has returned.
  DialogTask<bool> confirmDelete(TeacherFolder folder) override {
    return confirm(QStringLiteral("Delete Collection"),
                   TeacherDashboardViewModel::deleteMessage(folder.title),
                   QStringLiteral("studio-delete-dialog"));
  }

  DialogTask<bool> editVideoDialog(Video video) override {
    if (!m_context) co_return false;
    auto shown = showEditVideoDialog(m_context.data(), std::move(video));
    co_return co_await shown;
  }

  DialogTask<bool> confirmDeleteVideo(Video video) override {
    return confirm(QStringLiteral("Delete Video"), TeacherDashboardViewModel::deleteVideoMessage(video),
                   QStringLiteral("studio-delete-video-dialog"));
  }

 private:
  // A deletion asked about: true only for "Delete".
  DialogTask<bool> confirm(QString title, QString message, QString name) {
    // Each button closes the dialog with its own answer, and that answer resumes the wait below.
    // Only the Delete button passes true.
    if (!m_context) co_return false;
    auto* text = new TextView(message, TextStyles::bodyMedium().withColor(AppColors::white()));
    text->setObjectName(QStringLiteral("studio-delete-message"));
    auto* dialog = new AppDialog({.title = std::move(title), .child = text, .width = 420});
    dialog->setObjectName(name);
    dialog->setActions({{.key = QStringLiteral("cancel"),
                         .label = QStringLiteral("Cancel"),
                         .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                        {.key = QStringLiteral("delete"),
                         .label = QStringLiteral("Delete"),
                         .onPressed = [dialog] { closeAppDialog(dialog, true); },
                         .isPrimary = true,
                         .isDestructive = true}});
    auto shown = showAppDialog<bool>(m_context.data(), dialog);
    const std::optional<bool> confirmed = co_await shown;
    // Closing without an answer leaves the optional empty and counts as a refusal, so dismissing
    // the dialog deletes nothing.
    co_return confirmed.value_or(false);
  }

  QPointer<QWidget> m_context;
};

// The Studio menu's entry: a people symbol, "Subscribers" and, while
// requests wait, their number in the accent colour.
class SubscribersEntry final : public HoverClickWidget {
 public:
  // The number is fixed for the life of the entry. That is enough because the menu, and the entry
  // with it, is built anew on each click of the menu button.
  explicit SubscribersEntry(int pending)
      : HoverClickWidget(nullptr, QAccessible::MenuItem), m_pending(pending) {
    setObjectName(QStringLiteral("studio-menu-subscribers"));
    setAccessibleName(QStringLiteral("Subscribers"));
    setAccessibleDescription(countText());
  }
  // Empty rather than "0" when nothing waits, so the accessible description stays empty and the
  // count adds no width to the size hint.
  QString countText() const { return m_pending > 0 ? QString::number(m_pending) : QString(); }
  // Adds up what paintEvent draws: 12 margin, 18 icon and 12 gap put the label at 42. With a label
  // 80 wide and a count 16 wide the hint is 42 + 80 + 16 + 16 + 20 = 174. Change the offsets in
  // both places together.
  QSize sizeHint() const override {
    const QFontMetrics metrics(TextStyles::bodyMedium().font());
    return QSize(12 + 18 + 12 + metrics.horizontalAdvance(QStringLiteral("Subscribers")) + 16 +
                     metrics.horizontalAdvance(countText()) + 20,
                 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) painter.fillRect(rect(), AppColors::hairline());
    AppAssets::paintIcon(painter, QStringLiteral("round/group"), AppColors::white(),
                         QRectF(12, (height() - 18) / 2.0, 18, 18), 18);
    const TextStyle style = TextStyles::bodyMedium().withColor(AppColors::white());
    painter.setFont(style.font());
    painter.setPen(style.color);
    const QString label = QStringLiteral("Subscribers");
    painter.drawText(QRectF(42, 0, width() - 42, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (m_pending > 0) {
      painter.setFont(TextStyles::bodyMedium().bold().font());
      painter.setPen(AppColors::primary());
      // The count is aligned to the right, ending 16 pixels before the edge, so more digits grow
      // towards the label.
      painter.drawText(QRectF(0, 0, width() - 16, height()), Qt::AlignRight | Qt::AlignVCenter, countText());
    }
  }

 private:
  int m_pending;
};

}  // namespace

// The view-model is a child of the screen and owns the dialogs object, which in turn only watches
// the screen. Passing `this` in the initialiser list works because the QWidget base is already
// constructed at that point.
TeacherDashboardScreen::TeacherDashboardScreen(QWidget* parent)
    : QWidget(parent),
      m_vm(new TeacherDashboardViewModel(std::make_unique<WidgetStudioDialogs>(this), this)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("teacher-dashboard-screen"));

  m_createPost = titleAction(QStringLiteral("round/video_call"), QStringLiteral("Create Post"),
                             QStringLiteral("studio-create-post"));
  // The folder is read at the moment of the click, so the post goes to the collection open then,
  // not to the one open when the button was made.
  connect(m_createPost, &IconButton::clicked, this, [this] {
    m_vm->launch(m_vm->_createPost(m_vm->currentFolderId()), QStringLiteral("create post"));
  });
  m_newCollection = titleAction(QStringLiteral("round/create_new_folder"), QStringLiteral("New Collection"),
                                QStringLiteral("studio-new-collection"));
  connect(m_newCollection, &IconButton::clicked, this, [this] {
    m_vm->launch(m_vm->_createFolder(m_vm->currentFolder()), QStringLiteral("create collection"));
  });
  m_menu = titleAction(QStringLiteral("round/more_vert"), QStringLiteral("Studio menu"),
                       QStringLiteral("studio-menu"));
  // popup returns at once while the menu stays open, so the menu lives on the heap and deletes
  // itself when closed. It opens at the bottom left corner of its anchor.
  connect(m_menu, &IconButton::clicked, this, [this] {
    QMenu* menu = buildStudioMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* anchor = menuAnchor();
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
  });

  m_stack = new QStackedWidget;
  m_loading = new QWidget;
  m_loading->setObjectName(QStringLiteral("studio-loading"));
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("studio-spinner"));
  (new QVBoxLayout(m_loading))->addWidget(ring, 0, Qt::AlignCenter);
  m_collections = new StudioCollectionsView(m_vm, this);
  m_stack->addWidget(m_loading);
  m_stack->addWidget(m_collections);

  m_breadcrumbHost = new QWidget;
  m_breadcrumbHost->setObjectName(QStringLiteral("studio-breadcrumb-host"));
  m_breadcrumbRow = new QHBoxLayout(m_breadcrumbHost);
  m_breadcrumbRow->setContentsMargins(0, 0, 0, 0);
  // Needs m_breadcrumbRow, and fills the host before the frame takes it. The redraw further down
  // finds the same crumbs and leaves this bar in place.
  rebuildBreadcrumb();

  DesktopLayoutParams params;
  params.body = m_stack;
  params.title = QStringLiteral("Creator Studio");
  params.actions = {m_createPost, m_newCollection, m_menu};
  params.showBackButton = true;
  params.onBack = [this] { back(); };
  params.bodyInsets = QMargins();
  params.breadcrumb = m_breadcrumbHost;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  connect(m_vm, &TeacherDashboardViewModel::changed, this, &TeacherDashboardScreen::redraw);
  // A change of content rebuilds the whole view, whereas the two count signals below update counts
  // in place, the second for a single folder.
  connect(m_vm, &TeacherDashboardViewModel::contentChanged, m_collections, &StudioCollectionsView::rebuild);
  connect(m_vm, &TeacherDashboardViewModel::countsChanged, m_collections,
          &StudioCollectionsView::applyCounts);
  connect(m_vm, &TeacherDashboardViewModel::countChanged, m_collections,
          [view = m_collections](const QString& folderId) { view->applyCountsOf(folderId); });
  connect(m_vm, &TeacherDashboardViewModel::noticeRequested, this,
          [this](const QString& text, StudioNoticeKind kind) {
            // Every kind of notice other than success is shown as plain information.
            GlassNotification::show(this, text,
                                    kind == StudioNoticeKind::success ? GlassNotificationType::success
                                                                      : GlassNotificationType::info);
          });
  // Lets the view-model put off a step until after the next frame of this screen without knowing
  // the widget itself.
  m_vm->setAfterFrame([this](std::function<void()> step) { runAfterNextFrame(this, std::move(step)); });
  redraw();
  // Comes last: the connections, the hook and the first drawing are all in place before loading
  // can report anything.
  m_vm->start();
}

TeacherDashboardScreen::~TeacherDashboardScreen() = default;

// Loading takes precedence, as in redraw; the form of the collections view counts only once it is
// the page on show.
QString TeacherDashboardScreen::bodyState() const {
  return m_vm->isLoading() ? QStringLiteral("loading") : m_collections->form();
}

// Inside a collection Back stays within the studio and goes up; only at the root does it leave the
// screen.
void TeacherDashboardScreen::back() {
  if (m_vm->currentFolder())
    m_vm->_goUp();
  else
    NavigationHelper::smartBack(this);
}

// Looks in the title bar for a visible button with the same tooltip as m_menu, and falls back to
// m_menu itself. The tooltip is the only link between the two, so it has to stay unique among the
// title-bar buttons; the first match wins.
QWidget* TeacherDashboardScreen::menuAnchor() const {
  for (TitleBarButton* button : m_frame->titleBar()->findChildren<TitleBarButton*>()) {
    if (button->tooltip() == m_menu->tooltipText() && button->isVisible()) return button;
  }
  return m_menu;
}

// The menu is a child of the screen, and the caller decides when it goes. The action belongs to
// the menu, and setDefaultWidget hands the entry to the action, so deleting the menu frees all
// three.
QMenu* TeacherDashboardScreen::buildStudioMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("studio-menu-popup"));
  auto* entry = new SubscribersEntry(int(m_vm->pendingRequests().size()));
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(entry);
  action->setData(QStringLiteral("subscribers"));
  action->setText(QStringLiteral("Subscribers"));
  menu->addAction(action);
  // The entry handles its own clicks, so the menu would neither close nor trigger the action by
  // itself. Closing first is fine even with WA_DeleteOnClose: Qt then deletes the menu later, from
  // the event loop, and the action is still there for trigger.
  connect(entry, &HoverClickWidget::clicked, menu, [menu, action] {
    menu->close();
    action->trigger();
  });
  // The dialog hangs on the action rather than on the entry's click, so triggering the action in
  // another way opens it too.
  connect(action, &QAction::triggered, this,
          [this] { StudioSlots::instance().showSubscribersDialog(this, m_vm); });
  return menu;
}

// `value` is the key of the chosen menu item, and an unknown one does nothing. Cutting is a direct
// call, while the other choices produce tasks for launch. For "subfolder" the folder is passed as
// the parent of the new collection, for "edit" as the one to change.
void TeacherDashboardScreen::onFolderMenu(const TeacherFolder& folder, const QString& value) {
  if (value == QLatin1String("edit"))
    m_vm->launch(m_vm->_editFolder(folder), QStringLiteral("edit collection"));
  else if (value == QLatin1String("cut"))
    m_vm->_cutFolder(folder);
  else if (value == QLatin1String("subfolder"))
    m_vm->launch(m_vm->_createFolder(folder), QStringLiteral("create collection"));
  else if (value == QLatin1String("post"))
    m_vm->launch(m_vm->_createPost(folder.id), QStringLiteral("create post"));
  else if (value == QLatin1String("publish"))
    m_vm->launch(m_vm->_togglePublish(folder), QStringLiteral("publish"));
  else if (value == QLatin1String("delete"))
    m_vm->launch(m_vm->_deleteFolder(folder), QStringLiteral("delete collection"));
}

void TeacherDashboardScreen::_openVideo(const QString& videoId) {
  // Pushed, so that Back returns here.
  if (Router* router = Router::of(this)) router->push(AppRoutes::videoLocation(videoId));
}

// Runs on every `changed` signal, so it has to be cheap to repeat; rebuildBreadcrumb returns early
// when the crumbs are the same.
void TeacherDashboardScreen::redraw() {
  m_createPost->setEnabled(m_vm->canCreatePost());
  m_stack->setCurrentWidget(m_vm->isLoading() ? m_loading : static_cast<QWidget*>(m_collections));
  rebuildBreadcrumb();
}

void TeacherDashboardScreen::rebuildBreadcrumb() {
  const QList<StudioCrumb> crumbs = m_vm->crumbs();
  // Label and target id together identify a crumb: "Guitar" leading to folder 7 gives "Guitar|7",
  // and without a target "Guitar|". Two folders of the same name therefore still count as
  // different.
  QStringList key;
  for (const StudioCrumb& crumb : crumbs)
    key << crumb.label + QLatin1Char('|') + (crumb.target ? crumb.target->id : QString());
  const QString shown = key.join(QLatin1Char('\n'));
  // The test for m_breadcrumb makes the first call build a bar even when there are no crumbs and
  // both keys are empty.
  if (m_breadcrumb && shown == m_crumbsShown) return;
  m_crumbsShown = shown;
  QList<NavCrumb> items;
  for (const StudioCrumb& crumb : crumbs) {
    NavCrumb item{crumb.label, {}};
    // The folder is copied into the callback, since the list of crumbs ends with this function. A
    // crumb without a target keeps an empty onTap.
    if (crumb.target) item.onTap = [vm = m_vm, folder = *crumb.target] { vm->_openFolder(folder); };
    items.append(item);
  }
  // Stays empty when the section cannot be tapped, and the bar is given no action for it.
  std::function<void()> onSection;
  if (m_vm->isSectionTappable()) onSection = [vm = m_vm] { vm->_goRoot(); };
  // Deleting the old bar also removes it from the row, so the new one takes its place instead of
  // appearing beside it.
  delete m_breadcrumb;
  m_breadcrumb =
      new SectionBreadcrumb(NavSections::studio(), items, QStringLiteral("Creator Studio"), onSection);
  m_breadcrumb->setObjectName(QStringLiteral("studio-breadcrumb"));
  m_breadcrumbRow->addWidget(m_breadcrumb);
}
