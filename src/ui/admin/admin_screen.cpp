/*
 * Shows the administrator's console and keeps it in step with the view model. The constructor
 * wires the signals and runs applyGuard(), which builds the frame when access is granted and
 * deletes it when access is lost. The view model's `changed` signal leads to sync(), which hands
 * each section's state to syncTab(); that picks one of a tab's four pages and, for the tab in
 * view, fills the list when the section's version differs from the one shown. The lists work from
 * a row count, a height rule and a build rule, and clicks on the cards go back to the view model.
 */
#include "ui/admin/admin_screen.h"

#include "core/auth/auth_provider.h"
#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "ui/admin/admin_dialogs.h"
#include "ui/admin/admin_screen_view_model.h"
#include "ui/admin/admin_widgets.h"
#include "ui/admin/lazy_card_list.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One tab of the strip: icon and label, underlined in the accent colour
// while current.
class AdminTabButton final : public HoverClickWidget {
 public:
  AdminTabButton(const QString& icon, const QString& label, QWidget* parent = nullptr) : HoverClickWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    m_icon = new IconView(icon, AppColors::secondaryText(), 20);
    m_label = new TextView(label, TextStyles::titleSmall().withColor(AppColors::secondaryText()));
    m_label->setMaxLines(1);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
  }
  // Icon and label are recoloured through their own setters, but the underline is drawn by
  // paintEvent() from m_current, so the button has to ask for a repaint itself.
  void setCurrent(bool current) {
    m_current = current;
    const QColor color = current ? AppColors::white() : AppColors::secondaryText();
    m_icon->setColor(current ? AppColors::primary() : AppColors::secondaryText());
    m_label->setStyle(TextStyles::titleSmall().withColor(color));
    update();
  }
  QString label() const { return m_label->text(); }

 protected:
  // The hover tint goes down first so that the underline stays at full strength. With the fixed
  // height of 48 the underline covers the rows 45 to 47.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (isHovered()) painter.fillRect(rect(), AppColors::withOpacity(AppColors::white(), 0.04));
    if (m_current) painter.fillRect(QRect(0, height() - 3, width(), 3), AppColors::primary());
  }

 private:
  IconView* m_icon;
  TextView* m_label;
  bool m_current = false;
};

// `info` leaves the switch for the shared return at the end, which also gives a result for a value
// outside the enum.
GlassNotificationType toastKind(AdminNoticeKind kind) {
  switch (kind) {
    case AdminNoticeKind::success:
      return GlassNotificationType::success;
    case AdminNoticeKind::error:
      return GlassNotificationType::error;
    case AdminNoticeKind::info:
      break;
  }
  return GlassNotificationType::info;
}

// The texts of one tab. They are read through QLatin1String, so they have to stay within Latin-1.
struct TabSpec {
  const char* icon;
  const char* label;
  const char* empty;
};
// The position in this array is the tab number used throughout the class: 0 moderation, 1
// applications, 2 users. buildFrame() reads kTabCount entries, so the array and that constant have
// to change together.
constexpr TabSpec kTabs[] = {
    {"round/checklist", "Moderation", "No submissions are awaiting moderation."},
    {"round/school", "Teacher applications", "No teacher applications are awaiting review."},
    {"round/storage", "User quotas", "No users found."},
};

}  // namespace

// The widgets of one tab and a record of what its list shows. The struct owns none of the widgets;
// they belong to the widget tree under the frame. `filled` starts as false, so a newly built tab
// is filled once whatever number the section's version has reached.
struct AdminScreen::Tab {
  QStackedWidget* stack = nullptr;
  QWidget* loading = nullptr;
  ErrorPanel* error = nullptr;
  TextView* empty = nullptr;
  LazyCardList* list = nullptr;
  AdminTabButton* button = nullptr;
  quint64 shownVersion = 0;
  bool filled = false;
};

// The view model receives everything that needs a widget (dialogs, the wait for a frame,
// navigation) as callbacks, so it can work without knowing this class. It is a child of the screen
// and is destroyed with it.
AdminScreen::AdminScreen(QWidget* parent)
    : QWidget(parent),
      m_vm(new AdminScreenViewModel(
          AdminScreenSeams{
              .askForRejectionReason = [this] { return askForRejectionReason(this); },
              .askForQuota = [this](AdminUserQuota account) { return askForQuota(this, std::move(account)); },
              .afterFrame = [this](std::function<void()> step) { runAfterNextFrame(this, std::move(step)); },
              .replaceLocation =
                  [this](QString location) {
                    if (Router* router = Router::of(this)) router->go(location);
                  },
              .pushLocation =
                  [this](QString location) {
                    if (Router* router = Router::of(this)) router->push(location);
                  },
          },
          this)) {
  ensureAdminIcons();
  setObjectName(QStringLiteral("admin-screen"));
  // Has to exist before applyGuard() runs, because the fill methods reached from there hand it to
  // the height rules.
  m_measure = new TextMeasure(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Connected before the first guard call. A `changed` that arrives while there is no frame is
  // dropped by sync(), and the state it announced is picked up once the frame is built.
  connect(m_vm, &AdminScreenViewModel::changed, this, &AdminScreen::sync);
  connect(m_vm, &AdminScreenViewModel::noticeRequested, this,
          [this](const QString& text, AdminNoticeKind kind) { GlassNotification::show(this, text, toastKind(kind)); });
  // Access is checked again whenever the provider reports a change, so the console can appear or
  // vanish while the page is open.
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, &AdminScreen::applyGuard);
  applyGuard();
}

// Frees just the Tab records; the widgets they point to go with the widget tree.
AdminScreen::~AdminScreen() { qDeleteAll(m_tabViews); }

// guard() does more than answer: it starts the first loads for an administrator and schedules the
// redirect for anyone else. The two branches act on a transition only, so repeated calls with the
// same answer leave the frame as it is.
void AdminScreen::applyGuard() {
  const bool allowed = m_vm->guard();
  if (allowed && !m_frame) {
    buildFrame();
    sync();
  } else if (!allowed && m_frame) {
    // Nothing of the console stays on screen for someone who may not use it.
    delete m_frame;
    // The pointers into the deleted frame are cleared with it. currentTab() and setCurrentTab()
    // test m_tabs, sync() tests m_frame and the per-tab accessors test the size of m_tabViews, so
    // all of them answer for a hidden page without touching a deleted widget.
    m_frame = nullptr;
    m_refresh = nullptr;
    m_tabBar = nullptr;
    m_tabs = nullptr;
    qDeleteAll(m_tabViews);
    m_tabViews.clear();
  }
}

// Builds the tab strip above the stacked pages and wraps both in the desktop frame. The strip and
// the stack are filled in the same loop, so a button's number is also its page's index.
void AdminScreen::buildFrame() {
  m_refresh = new IconButton(QStringLiteral("round/refresh"), QStringLiteral("Refresh"));
  m_refresh->setObjectName(QStringLiteral("admin-refresh"));
  m_refresh->setIconPixelSize(20);
  connect(m_refresh, &IconButton::clicked, m_vm, &AdminScreenViewModel::loadAll);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_tabBar = new QWidget;
  m_tabBar->setObjectName(QStringLiteral("admin-tab-bar"));
  auto* strip = new QHBoxLayout(m_tabBar);
  strip->setContentsMargins(12, 0, 12, 0);
  strip->setSpacing(0);
  m_tabs = new QStackedWidget;
  for (int i = 0; i < kTabCount; ++i) {
    auto* tab = new Tab;
    // The record has to be in the vector before buildTab(), which looks it up by index and fills
    // in the rest.
    m_tabViews.push_back(tab);
    tab->button = new AdminTabButton(QLatin1String(kTabs[i].icon), QLatin1String(kTabs[i].label));
    tab->button->setObjectName(QStringLiteral("admin-tab-%1").arg(i));
    connect(tab->button, &HoverClickWidget::clicked, this, [this, i] { setCurrentTab(i); });
    strip->addWidget(tab->button);
    m_tabs->addWidget(buildTab(i, QLatin1String(kTabs[i].empty)));
  }
  strip->addStretch();
  column->addWidget(m_tabBar);
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, AppColors::hairline());
  rule->setPalette(palette);
  column->addWidget(rule);
  column->addWidget(m_tabs, 1);

  DesktopLayoutParams params;
  params.body = body;
  params.title = QStringLiteral("Admin");
  params.actions = {m_refresh};
  params.showBackButton = true;
  params.bodyInsets = QMargins();
  auto* breadcrumb = new SectionBreadcrumb(NavSections::admin());
  breadcrumb->setObjectName(QStringLiteral("admin-breadcrumb"));
  params.breadcrumb = breadcrumb;
  m_frame = new DesktopLayout(std::move(params), this);
  layout()->addWidget(m_frame);
  // Comes last: it marks the first button as current and calls sync(), which does nothing until
  // m_frame is set.
  setCurrentTab(0);
}

// Creates the four pages of one tab and returns their stack. The tab's record must already be in
// m_tabViews.
QWidget* AdminScreen::buildTab(int tab, const QString& emptyText) {
  Tab* view = m_tabViews[static_cast<size_t>(tab)];
  view->stack = new QStackedWidget;
  view->stack->setObjectName(QStringLiteral("admin-tab-page-%1").arg(tab));
  view->loading = new QWidget;
  auto* ring = new ProgressRing(40, 4, AppColors::primary());
  ring->setObjectName(QStringLiteral("admin-spinner"));
  (new QVBoxLayout(view->loading))->addWidget(ring, 0, Qt::AlignCenter);
  view->error = new ErrorPanel;
  // The tab number is used directly as the section to retry, so the Section enum has to list its
  // values in tab order.
  const auto section = static_cast<AdminScreenViewModel::Section>(tab);
  connect(view->error, &ErrorPanel::retryRequested, m_vm, [this, section] { m_vm->reload(section); });
  auto* emptyPage = new QWidget;
  view->empty = new TextView(emptyText, TextStyles::titleMedium().withColor(AppColors::secondaryText()));
  view->empty->setObjectName(QStringLiteral("admin-empty-text"));
  view->empty->setAlignment(Qt::AlignHCenter);
  (new QVBoxLayout(emptyPage))->addWidget(view->empty, 0, Qt::AlignCenter);
  view->list = new LazyCardList;
  view->list->setObjectName(QStringLiteral("admin-list-%1").arg(tab));
  // The order is a contract: 0 loading, 1 error, 2 empty, 3 list. tabState() names the pages by
  // these indexes, and syncTab() reaches the empty page by index 2 because its widget is not kept
  // in the record.
  for (QWidget* page : {view->loading, static_cast<QWidget*>(view->error), emptyPage,
                        static_cast<QWidget*>(view->list)}) {
    view->stack->addWidget(page);
  }
  return view->stack;
}

// Gives -1 while the guard hides the page.
int AdminScreen::currentTab() const { return m_tabs ? m_tabs->currentIndex() : -1; }

// Ignores a number out of range and any call made while there is no frame. The closing sync() is
// what fills a list that was left unfilled while its tab was out of sight.
void AdminScreen::setCurrentTab(int tab) {
  if (!m_tabs || tab < 0 || tab >= kTabCount) return;
  m_tabs->setCurrentIndex(tab);
  for (int i = 0; i < kTabCount; ++i) m_tabViews[static_cast<size_t>(i)]->button->setCurrent(i == tab);
  sync();
}

// Returns an empty string for a number out of range, which covers every number while the page is
// hidden. The names follow the page order set in buildTab().
QString AdminScreen::tabState(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(m_tabViews.size())) return QString();
  const Tab* view = m_tabViews[static_cast<size_t>(tab)];
  const int index = view->stack->currentIndex();
  static const char* const kStates[] = {"loading", "error", "empty", "list"};
  return QLatin1String(kStates[index]);
}

LazyCardList* AdminScreen::list(int tab) const {
  return tab >= 0 && tab < static_cast<int>(m_tabViews.size()) ? m_tabViews[static_cast<size_t>(tab)]->list : nullptr;
}

ErrorPanel* AdminScreen::errorPanel(int tab) const {
  return tab >= 0 && tab < static_cast<int>(m_tabViews.size()) ? m_tabViews[static_cast<size_t>(tab)]->error : nullptr;
}

TextView* AdminScreen::emptyText(int tab) const {
  return tab >= 0 && tab < static_cast<int>(m_tabViews.size()) ? m_tabViews[static_cast<size_t>(tab)]->empty : nullptr;
}

// Passes the state of all three sections on, whichever of them changed; syncTab() uses the version
// to avoid needless refills.
void AdminScreen::sync() {
  if (!m_frame) return;
  const auto& moderation = m_vm->moderation();
  const auto& applications = m_vm->applications();
  const auto& users = m_vm->users();
  // Moderation has two queues on one tab, so its empty text appears only when neither videos nor
  // posts are waiting.
  syncTab(0, moderation.loading, moderation.failure,
          moderation.data.videos.isEmpty() && moderation.data.posts.isEmpty(), moderation.version);
  syncTab(1, applications.loading, applications.failure, applications.data.isEmpty(), applications.version);
  syncTab(2, users.loading, users.failure, users.data.isEmpty(), users.version);
}

// The tests are in order of priority: a running load hides an earlier failure or list, and a
// failure hides data left from an earlier load. The list itself is not touched by the first three
// cases.
void AdminScreen::syncTab(int tab, bool loading, const std::optional<QString>& failure, bool empty, quint64 version) {
  Tab* view = m_tabViews[static_cast<size_t>(tab)];
  if (loading) {
    view->stack->setCurrentWidget(view->loading);
    return;
  }
  if (failure) {
    view->error->setFailure(*failure);
    view->stack->setCurrentWidget(view->error);
    return;
  }
  if (empty) {
    view->stack->setCurrentIndex(2);
    return;
  }
  // A tab out of sight is filled when it is shown: measuring hundreds of
  // moderation cards would delay the tab the administrator is looking at.
  if (tab != currentTab()) {
    view->stack->setCurrentWidget(view->list);
    return;
  }
  // The version rises only when a load succeeds. A list filled at version 1 is kept through a
  // failed reload and is filled again when the next successful one makes it 2.
  if (!view->filled || view->shownVersion != version) {
    view->filled = true;
    view->shownVersion = version;
    if (tab == 0) fillModeration();
    if (tab == 1) fillApplications();
    if (tab == 2) fillUsers();
  } else if (tab != 2) {
    // A busy key came or went: only the cards in view are built again.
    view->list->rebuildBuilt();
  }
  view->stack->setCurrentWidget(view->list);
}

// Flattens two queues into one list of rows. Two videos and one post give six rows: videos title,
// video 0, video 1, gap, posts title, post 0. A queue without entries adds no title, and `index`
// counts within its own queue, not within the list.
void AdminScreen::fillModeration() {
  struct Row {
    enum Kind { videosTitle, video, gap, postsTitle, post } kind;
    int index;
  };
  const PendingModeration& queue = m_vm->moderation().data;
  // Held by shared pointer so that the height and build rules, and any copies of them, read the
  // same rows.
  auto rows = std::make_shared<std::vector<Row>>();
  if (!queue.videos.isEmpty()) {
    rows->push_back({Row::videosTitle, 0});
    for (int i = 0; i < queue.videos.size(); ++i) rows->push_back({Row::video, i});
    rows->push_back({Row::gap, 0});
  }
  if (!queue.posts.isEmpty()) {
    rows->push_back({Row::postsTitle, 0});
    for (int i = 0; i < queue.posts.size(); ++i) rows->push_back({Row::post, i});
  }
  // The queue is copied into the rules: a reload replaces the model's data
  // while the list may still build rows of the old one.
  auto data = std::make_shared<PendingModeration>(queue);
  // The title and detail helpers serve both the height rule and the build rule. If the two used
  // different texts, a card would not fit the height measured for it.
  const auto videoTitle = [](const Video& video) { return video.title.value_or(QStringLiteral("Untitled video")); };
  const auto videoDetails = [](const Video& video) {
    QStringList details;
    if (video.description && !video.description->isEmpty()) details << *video.description;
    if (video.fileSizeBytes) details << StorageQuota::formatBytes(*video.fileSizeBytes);
    return details;
  };
  const auto postDetails = [](const Post& post) {
    QStringList details{post.authorLabel()};
    if (post.body && !post.body->isEmpty()) details << *post.body;
    return details;
  };
  TextMeasure* measure = m_measure;
  // Answers the height of a row without creating its widget. The flag given to ModerationCard has
  // to be the one used in `build`: true for videos, false for posts.
  auto height = [rows, data, measure, videoTitle, videoDetails, postDetails](int row, int width) {
    const Row& r = (*rows)[static_cast<size_t>(row)];
    switch (r.kind) {
      case Row::videosTitle:
      case Row::postsTitle:
        return SectionTitle::heightFor(*measure);
      case Row::gap:
        return 0;
      case Row::video: {
        const Video& video = data->videos[r.index];
        return ModerationCard::heightFor(*measure, videoTitle(video), videoDetails(video), true, width);
      }
      case Row::post: {
        const Post& post = data->posts[r.index];
        return ModerationCard::heightFor(*measure, post.title, postDetails(post), false, width);
      }
    }
    return 0;
  };
  // Creates the widget of one row on demand. The busy state is read at this moment, which is why
  // rebuilding the built cards is enough to show a change of it.
  auto build = [this, rows, data, videoTitle, videoDetails, postDetails](int row) -> QWidget* {
    const Row& r = (*rows)[static_cast<size_t>(row)];
    switch (r.kind) {
      case Row::videosTitle:
        return new SectionTitle(QStringLiteral("Pending videos"));
      case Row::postsTitle:
        return new SectionTitle(QStringLiteral("Pending posts"));
      case Row::gap:
        return new QWidget;
      case Row::video: {
        // A copy, which the click handlers copy again, so a click acts on the video the card was
        // built for even after the list has been given new data.
        const Video video = data->videos[r.index];
        // The "video:" key, like "post:" below, has to be spelled as the view model's decide()
        // spells it, or the card would not show as busy.
        auto* card = new ModerationCard(videoTitle(video), videoDetails(video),
                                        m_vm->isBusy(QStringLiteral("video:") + video.id), true);
        // The review signal is connected for videos only; a post offers just approve and reject.
        connect(card, &ModerationCard::reviewClicked, m_vm, [this, video] { m_vm->review(video); });
        connect(card, &ModerationCard::approveClicked, m_vm, [this, video] { m_vm->moderateVideo(video, true); });
        connect(card, &ModerationCard::rejectClicked, m_vm, [this, video] { m_vm->moderateVideo(video, false); });
        return card;
      }
      case Row::post: {
        const Post post = data->posts[r.index];
        auto* card = new ModerationCard(post.title, postDetails(post), m_vm->isBusy(QStringLiteral("post:") + post.id),
                                        false);
        connect(card, &ModerationCard::approveClicked, m_vm, [this, post] { m_vm->moderatePost(post, true); });
        connect(card, &ModerationCard::rejectClicked, m_vm, [this, post] { m_vm->moderatePost(post, false); });
        return card;
      }
    }
    return nullptr;
  };
  m_tabViews[0]->list->reset(static_cast<int>(rows->size()), height, build);
}

// One card per application, in the order the service returned them. The list is copied for the
// same reason as the moderation queue.
void AdminScreen::fillApplications() {
  auto data = std::make_shared<QList<TeacherApplication>>(m_vm->applications().data);
  TextMeasure* measure = m_measure;
  // The height depends on the application but not on the width, so that argument is left unnamed.
  auto height = [data, measure](int row, int) { return ApplicationCard::heightFor(*measure, (*data)[row]); };
  auto build = [this, data](int row) -> QWidget* {
    const TeacherApplication application = (*data)[row];
    // The key has to match the one set in decideApplication(), "teacher:" followed by the user id.
    auto* card = new ApplicationCard(application, m_vm->isBusy(QStringLiteral("teacher:") + application.userId));
    connect(card, &ApplicationCard::acceptClicked, m_vm,
            [this, application] { m_vm->reviewApplication(application, true); });
    connect(card, &ApplicationCard::rejectClicked, m_vm,
            [this, application] { m_vm->reviewApplication(application, false); });
    return card;
  };
  m_tabViews[1]->list->reset(static_cast<int>(data->size()), height, build);
}

// The cards of this tab differ in content but not in height, so the height is measured once and
// the rule returns that number for every row and width.
void AdminScreen::fillUsers() {
  auto data = std::make_shared<QList<AdminUserQuota>>(m_vm->users().data);
  const int rowHeight = UserCard::heightFor(*m_measure);
  auto build = [this, data](int row) -> QWidget* {
    // Copied into the handlers, so a chosen role or an edited quota applies to the account this
    // card was built for.
    const AdminUserQuota account = (*data)[row];
    auto* card = new UserCard(account);
    connect(card, &UserCard::roleChosen, m_vm, [this, account](const QString& role) { m_vm->updateRole(account, role); });
    connect(card, &UserCard::editQuotaClicked, m_vm, [this, account] { m_vm->editQuota(account); });
    return card;
  };
  m_tabViews[2]->list->reset(static_cast<int>(data->size()), [rowHeight](int, int) { return rowHeight; }, build);
}
