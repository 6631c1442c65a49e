/*
 * Builds the list of pending subscription requests and the dialog around it. The tab copies the
 * requests from the view-model, remembers their ids and either shows the empty form or hands the
 * copy to a one-column CardGrid through a cell builder. A click on a card launches a task on the
 * view-model, and its requestsChanged signal brings control back: changed ids cause a rebuild,
 * unchanged ones only refresh the enabled state of the buttons. The view-model is held through
 * QPointer, because widgets and callbacks here may still exist when it is gone.
 */
#include "ui/studio/subscribers_tab.h"

#include "core/base/dialog_task.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/studio/studio_icons.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/teacher_dashboard_view_model.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kAvatar = 44;
constexpr int kCardPadding = 14;
constexpr int kDecisionButton = 40;
constexpr int kListPadding = 16;
constexpr int kDialogRadius = 20;
constexpr int kHeaderHeight = 64;

// The button is returned without a parent; the card adopts it with setParent right after, and from
// then on owns it.
IconButton* decisionButton(const QString& icon, const QColor& color, const QString& name) {
  // No tooltip: the colours and symbols say it.
  auto* button = new IconButton(icon);
  button->setObjectName(name);
  button->setIconColor(color);
  button->setButtonSize(kDecisionButton);
  button->setIconPixelSize(22);
  return button;
}

}  // namespace

// The letter is taken from m_info, not from the parameter, which has been moved from by then. This
// relies on m_info being declared before m_letter in the class, since members are initialised in
// that order. Either callback may be empty; its button then does nothing.
SubscriberCard::SubscriberCard(SubscriberInfo info, std::function<void()> onApprove,
                               std::function<void()> onReject, QWidget* parent)
    : QWidget(parent), m_info(std::move(info)), m_letter(avatarLetter(m_info.username)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-subscriber-") + m_info.subscriptionId);
  m_title =
      new TextView(titleOf(m_info), TextStyles::titleSmall().bold().withColor(AppColors::white()), this);
  m_title->setObjectName(QStringLiteral("studio-subscriber-name"));
  m_title->setWordWrap(false);
  m_title->setMaxLines(1);
  m_handle = new TextView(QStringLiteral("@") + m_info.username,
                          TextStyles::bodySmall().withColor(AppColors::secondaryText()), this);
  m_handle->setObjectName(QStringLiteral("studio-subscriber-username"));
  m_handle->setWordWrap(false);
  m_handle->setMaxLines(1);
  m_approve = decisionButton(QStringLiteral("round/check"), AppColors::success(),
                             QStringLiteral("studio-subscriber-approve"));
  m_approve->setParent(this);
  m_reject = decisionButton(QStringLiteral("round/close"), AppColors::error(),
                            QStringLiteral("studio-subscriber-reject"));
  m_reject->setParent(this);
  connect(m_approve, &IconButton::clicked, this, [onApprove = std::move(onApprove)] {
    if (onApprove) onApprove();
  });
  connect(m_reject, &IconButton::clicked, this, [onReject = std::move(onReject)] {
    if (onReject) onReject();
  });
}

// Gives "M" for "maria". The result can be longer than the character taken, since upper-casing
// follows Unicode: "ß" becomes "SS". A high surrogate that is the whole name is taken as one unit,
// so the cut never asks for more than is there.
QString SubscriberCard::avatarLetter(const QString& username) {
  if (username.isEmpty()) return QString();
  // A whole character: an emoji is two UTF-16 units.
  const int length = username.at(0).isHighSurrogate() && username.size() > 1 ? 2 : 1;
  return username.left(length).toUpper();
}

// An absent name and an empty one both fall back to the username; a name made of spaces counts as
// a name and is shown as it is.
QString SubscriberCard::titleOf(const SubscriberInfo& info) {
  return info.fullName && !info.fullName->isEmpty() ? *info.fullName : info.username;
}

// Both buttons are switched together, so that while one decision runs the opposite one cannot be
// clicked either.
void SubscriberCard::setDeciding(bool deciding) {
  m_approve->setEnabled(!deciding);
  m_reject->setEnabled(!deciding);
}

// The children have no layout and are placed by hand, from the right edge inwards. At 400 by 72
// the approve button starts at 400 - 14 - 80 - 4 = 302 and reject at 346, which ends at 386, the
// padding's edge; both sit 16 from the top. The text runs from 72 to 294.
void SubscriberCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int buttonsLeft = width() - kCardPadding - 2 * kDecisionButton - 4;
  m_approve->move(buttonsLeft, (height() - kDecisionButton) / 2);
  m_reject->move(buttonsLeft + kDecisionButton + 4, (height() - kDecisionButton) / 2);
  const int textLeft = kCardPadding + kAvatar + 14;
  // Below a width of 178 the buttons would reach into the text column; the clamp then gives the
  // labels no width instead of a negative one.
  const int textWidth = std::max(0, buttonsLeft - 8 - textLeft);
  const int titleHeight = m_title->sizeHint().height();
  const int handleHeight = m_handle->sizeHint().height();
  // Centres the two lines as one block with 2 pixels between them: heights of 20 and 16 in a
  // 72-pixel card start at (72 - 38) / 2 = 17.
  const int top = (height() - titleHeight - 2 - handleHeight) / 2;
  m_title->setGeometry(textLeft, top, textWidth, titleHeight);
  m_handle->setGeometry(textLeft, top + titleHeight + 2, textWidth, handleHeight);
}

void SubscriberCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.04));
  // The half-pixel inset puts the 1-pixel outline on pixel centres, so antialiasing does not smear
  // it over two rows or get it clipped at the edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  const QRectF avatar(kCardPadding, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
  QLinearGradient ground(avatar.topLeft(), avatar.bottomRight());
  ground.setColorAt(0, AppColors::primary());
  ground.setColorAt(1, AppColors::accent());
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawEllipse(avatar);
  // Without a username the gradient disc stays blank.
  if (m_letter.isEmpty()) return;
  painter.setFont(TextStyles::titleMedium().bold().font());
  painter.setPen(AppColors::white());
  painter.drawText(avatar, Qt::AlignCenter, m_letter);
}

SubscribersTab::SubscribersTab(TeacherDashboardViewModel* vm, QWidget* parent) : QWidget(parent), m_vm(vm) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-subscribers-tab"));
  // rebuild adds its widgets through layout(), so the column has to exist before the first call at
  // the end of the constructor.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  connect(vm, &TeacherDashboardViewModel::requestsChanged, this, [this] {
    QStringList ids;
    if (m_vm) {
      for (const SubscriberInfo& request : m_vm->pendingRequests()) ids << request.subscriptionId;
    }
    // Ids are compared with their order, so a reordered list rebuilds too. With the same ids the
    // cards stay, and just their buttons follow the running decisions.
    if (ids != m_shownIds || (ids.isEmpty() != showsEmptyForm()))
      rebuild();
    else
      applyDeciding();
  });
  rebuild();
}

SubscriberCard* SubscribersTab::cardAt(int index) const {
  return m_list ? qobject_cast<SubscriberCard*>(m_list->cellAt(index)) : nullptr;
}

// Keeps at most one of m_empty and m_list alive. Deleting either widget also takes it out of the
// layout, and its pointer is cleared because showsEmptyForm and cardAt test it.
void SubscribersTab::rebuild() {
  const QList<SubscriberInfo> requests = m_vm ? m_vm->pendingRequests() : QList<SubscriberInfo>();
  m_shownIds.clear();
  for (const SubscriberInfo& request : requests) m_shownIds << request.subscriptionId;
  if (requests.isEmpty()) {
    if (m_empty) return;
    delete m_list;
    m_list = nullptr;
    m_empty = new StudioEmptyState(QStringLiteral("round/group"), QStringLiteral("No pending subscriptions"),
                                   QStringLiteral("When learners request to subscribe, they appear here."));
    m_empty->setObjectName(QStringLiteral("studio-subscribers-empty"));
    layout()->addWidget(m_empty);
    return;
  }
  delete m_empty;
  m_empty = nullptr;
  if (!m_list) {
    m_list = new CardGrid;
    m_list->setObjectName(QStringLiteral("studio-subscribers-list"));
    m_list->setColumnRule([](int) { return 1; });
    m_list->setCellHeight(kCardHeight);
    m_list->setSpacing(8);
    m_list->setPadding(QMargins(kListPadding, kListPadding, kListPadding, kListPadding));
    m_list->setPullEnabled(false);
    layout()->addWidget(m_list);
  }
  // The builder owns its copy of the requests, so an index always refers to the list whose size
  // goes to reset below, even if the view-model's list has changed meanwhile.
  QPointer<TeacherDashboardViewModel> vm = m_vm;
  m_list->setCellBuilder([requests, vm](int index) -> QWidget* {
    if (index < 0 || index >= requests.size()) return nullptr;
    const SubscriberInfo& request = requests.at(index);
    // The card's callbacks carry their own copy of the id, as the request itself lives in the
    // builder, which the next rebuild replaces.
    const QString id = request.subscriptionId;
    auto* card = new SubscriberCard(
        request,
        [vm, id] {
          if (vm) vm->launch(vm->_approveSubscription(id), QStringLiteral("approve"));
        },
        [vm, id] {
          if (vm) vm->launch(vm->_rejectSubscription(id), QStringLiteral("reject"));
        });
    // applyDeciding reaches only cards that exist; one built while its decision is already running
    // has to ask for the state here.
    card->setDeciding(vm && vm->isDeciding(id));
    return card;
  });
  m_list->reset(int(requests.size()));
}

void SubscribersTab::applyDeciding() {
  if (!m_list || !m_vm) return;
  for (int i = 0; i < m_list->count(); ++i) {
    // cardAt gives nullptr for rows not built yet, and these are skipped.
    if (SubscriberCard* card = cardAt(i)) card->setDeciding(m_vm->isDeciding(card->info().subscriptionId));
  }
}

// The size is worked out once from the window of `context` and returned by sizeHint: a window 800
// high gives 600, of which the header and divider take 65 and the tab the remaining 535.
SubscribersDialog::SubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm, QWidget* parent)
    : QWidget(parent), m_size(int(dialogWidth(context, 640)), int(windowHeightOf(context) * 0.75)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-subscribers-dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("studio-subscribers-header"));
  header->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 0, 12, 0);
  row->setSpacing(12);
  row->addWidget(new IconView(QStringLiteral("round/group"), AppColors::primary(), 24), 0, Qt::AlignVCenter);
  auto* title = new TextView(QStringLiteral("Subscribers"),
                             TextStyles::titleLarge().bold().withColor(AppColors::white()));
  title->setObjectName(QStringLiteral("studio-subscribers-title"));
  title->setWordWrap(false);
  title->setMaxLines(1);
  row->addWidget(title, 1, Qt::AlignVCenter);
  m_close = new IconButton(QStringLiteral("round/close"), QStringLiteral("Close"));
  m_close->setObjectName(QStringLiteral("studio-subscribers-close"));
  connect(m_close, &IconButton::clicked, this, [this] { closeAppDialog(this); });
  row->addWidget(m_close, 0, Qt::AlignVCenter);
  column->addWidget(header);
  auto* divider = new QWidget;
  divider->setObjectName(QStringLiteral("studio-subscribers-divider"));
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  // A plain widget paints its Window colour only with autoFillBackground on, so the line needs
  // both that flag and the changed palette.
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, AppColors::hairline());
  divider->setPalette(line);
  column->addWidget(divider);
  m_tab = new SubscribersTab(vm, this);
  column->addWidget(m_tab, 1);
  // The list belongs to the dashboard: without it there is nothing to decide.
  connect(vm, &QObject::destroyed, this, [this] { closeAppDialog(this); });
}

void SubscribersDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kDialogRadius, kDialogRadius);
}

// The coroutine stays suspended until the dialog closes. `vm` must not be null, as the dialog's
// constructor connects to it.
DialogTask<void> openSubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm) {
  auto* dialog = new SubscribersDialog(context, vm);
  auto shown = showAppDialogRaw(context, dialog, true);
  co_await shown;
}

void _showSubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm) {
  vm->launch(openSubscribersDialog(context, vm), QStringLiteral("subscribers dialog"));
}
