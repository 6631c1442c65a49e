/*
 * Builds the title, error panel and cards of the admin console, and works out the height of the
 * title and the data cards before they exist. Each data card is a snapshot of what its constructor
 * gets: a new busy flag or role needs a new card, while the error panel can take new text. The
 * static heightFor functions repeat the constructors' margins, spacings and text styles and
 * measure through a TextMeasure passed in, so a layout change has to be made in both places. User
 * actions leave as signals that carry no id, so the listener has to know which item a card shows.
 */
#include "ui/admin/admin_widgets.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initAdminIconResources() { Q_INIT_RESOURCE(admin_icons); }

// The function-local static runs the registration on the first call and skips it later. The comma
// expression is there because the registering function returns void and a bool needs a value. The
// views below name their icons without calling this.
void ensureAdminIcons() {
  static const bool loaded = (initAdminIconResources(), true);
  Q_UNUSED(loaded);
}

namespace {

// Constructors and heightFor share these sizes, so changing one here keeps both in step. Spacings
// written as plain numbers in a constructor (10, 6 and 2 below) are repeated by hand in the
// matching heightFor.
constexpr int kMargin = 16;
constexpr int kGap = 12;
constexpr int kLineGap = 4;
constexpr int kReviewWidth = 116;
constexpr int kRejectWidth = 112;
constexpr int kApproveWidth = 136;
constexpr int kButtonHeight = 36;
constexpr int kButtonGap = 8;
constexpr int kStatusIcon = 24;
constexpr int kAccountIcon = 40;

TextStyle cardTitleStyle() { return TextStyles::titleMedium().bold().withColor(AppColors::white()); }
TextStyle detailStyle() { return TextStyles::bodyMedium().withColor(AppColors::secondaryText()); }
TextStyle userLineStyle() { return TextStyles::bodySmall().withColor(AppColors::secondaryText()); }

// The fixed height is the one heightFor counts for a row of buttons. The button is made without a
// parent and gets one when its layout belongs to a widget.
StyledButton* button(const ButtonStyle& style, const QString& label, const QString& icon, const QString& name) {
  auto* b = new StyledButton(style, label);
  b->setIconName(icon, 18);
  b->setObjectName(name);
  b->setFixedButtonHeight(kButtonHeight);
  return b;
}

ButtonStyle rejectStyle() {
  return AppTheme::secondaryButtonStyle().withForeground(AppColors::error()).withOutline(
      AppColors::withOpacity(AppColors::error(), 0.5));
}

// Width of the button column: 116 + 8 + 112 + 8 + 136 = 380 with Review, 112 + 8 + 136 = 256
// without. The constructor and heightFor both use it, so the text is measured at the width left to
// it on the card.
int actionsWidth(bool hasReview) {
  return (hasReview ? kReviewWidth + kButtonGap : 0) + kRejectWidth + kButtonGap + kApproveWidth;
}

// A maxLines of 0 sets no limit; the error text relies on that to show a long failure in full.
TextView* textView(const QString& text, const TextStyle& style, int maxLines, const QString& name) {
  auto* view = new TextView(text, style);
  view->setMaxLines(maxLines);
  view->setObjectName(name);
  return view;
}

}  // namespace

// Qt shows a child together with its parent unless it was hidden explicitly, so the measuring view
// is hidden at once and stays off the screen.
TextMeasure::TextMeasure(QWidget* owner) : m_view(new TextView(owner)) { m_view->hide(); }

// One view is reused for all measurements. Style, line limit and text are set again on each call,
// so no result depends on the call before it. A card narrower than its icon and buttons gives a
// zero or negative text width, which is raised to 1.
int TextMeasure::height(const QString& text, const TextStyle& style, int width, int maxLines) {
  m_view->setStyle(style);
  m_view->setMaxLines(maxLines);
  m_view->setText(text);
  return m_view->heightForWidth(std::max(1, width));
}

// The sample has a capital and a descender, and the width is far more than it needs, so the result
// is the height of a single line.
int TextMeasure::lineHeight(const TextStyle& style) { return height(QStringLiteral("Ag"), style, 10000, 1); }

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin-section-title"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->addWidget(textView(text, TextStyles::titleLarge().withColor(AppColors::white()), 1,
                             QStringLiteral("admin-section-title-text")));
}

// The 10 repeats the bottom margin set in the constructor. The colour is left out because it does
// not affect the height.
int SectionTitle::heightFor(TextMeasure& measure) { return measure.lineHeight(TextStyles::titleLarge()) + 10; }

// The stretches before and after the content keep it in the vertical middle. The text stays empty
// until setFailure is called, and the button only emits retryRequested: loading again is up to the
// listener.
ErrorPanel::ErrorPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin-error-panel"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(16);
  column->addStretch();
  column->addWidget(new IconView(QStringLiteral("round/error"), AppColors::error(), 42), 0, Qt::AlignHCenter);
  m_text = textView(QString(), TextStyles::bodyLarge().withColor(AppColors::white()), 0,
                    QStringLiteral("admin-error-text"));
  m_text->setAlignment(Qt::AlignHCenter);
  m_text->setMaximumWidth(560);
  column->addWidget(m_text, 0, Qt::AlignHCenter);
  m_retry = button(AppTheme::primaryButtonStyle(), QStringLiteral("Try again"), QStringLiteral("round/refresh"),
                   QStringLiteral("admin-error-retry"));
  connect(m_retry, &StyledButton::clicked, this, &ErrorPanel::retryRequested);
  column->addWidget(m_retry, 0, Qt::AlignHCenter);
  column->addStretch();
}

void ErrorPanel::setFailure(const QString& failure) { m_text->setText(QStringLiteral("Could not load data: ") + failure); }

QString ErrorPanel::text() const { return m_text->text(); }

AdminCard::AdminCard(QWidget* parent) : DecoratedBox(BoxDecoration{}, parent) {
  BoxDecoration decoration;
  decoration.radius = 12;
  decoration.color = AppColors::surface();
  decoration.border = BorderSide{AppColors::hairline(), 1};
  setDecoration(decoration);
}

// A busy card gets a progress ring in place of its buttons, so reviewButton, rejectButton and
// approveButton return null then. Without hasReview the review button is null on an idle card too,
// so callers must check before using them.
ModerationCard::ModerationCard(const QString& title, const QStringList& details, bool busy, bool hasReview,
                               QWidget* parent)
    : AdminCard(parent), m_busy(busy) {
  setObjectName(QStringLiteral("admin-moderation-card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(kGap);
  row->addWidget(new IconView(QStringLiteral("round/pending"), AppColors::warning(), kStatusIcon), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(kLineGap);
  m_title = textView(title, cardTitleStyle(), 2, QStringLiteral("admin-card-title"));
  column->addWidget(m_title);
  for (const QString& detail : details) {
    m_details << textView(detail, detailStyle(), 2, QStringLiteral("admin-card-detail"));
    column->addWidget(m_details.last());
  }
  column->addStretch();
  // Only the text column stretches, so it takes the width that the icon and the actions leave.
  // Adding it to the row also makes its views children of the card.
  row->addLayout(column, 1);
  auto* actions = new QWidget;
  // The width is fixed even when only the ring is shown, so the text wraps the same way in both
  // states. That is why heightFor needs hasReview but not busy.
  actions->setFixedWidth(actionsWidth(hasReview));
  auto* buttons = new QHBoxLayout(actions);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(kButtonGap);
  if (busy) {
    auto* ring = new ProgressRing(20, 2, AppColors::primary());
    ring->setObjectName(QStringLiteral("admin-card-busy"));
    buttons->addStretch();
    buttons->addWidget(ring);
  } else {
    if (hasReview) {
      m_review = button(AppTheme::secondaryButtonStyle(), QStringLiteral("Review"), QStringLiteral("round/play_arrow"),
                        QStringLiteral("admin-card-review"));
      connect(m_review, &StyledButton::clicked, this, &ModerationCard::reviewClicked);
    }
    m_reject = button(rejectStyle(), QStringLiteral("Reject"), QStringLiteral("round/close"),
                      QStringLiteral("admin-card-reject"));
    connect(m_reject, &StyledButton::clicked, this, &ModerationCard::rejectClicked);
    m_approve = button(AppTheme::primaryButtonStyle(), QStringLiteral("Approve"), QStringLiteral("round/check"),
                       QStringLiteral("admin-card-approve"));
    connect(m_approve, &StyledButton::clicked, this, &ModerationCard::approveClicked);
    buttons->addStretch();
    // The order of this list is the order on the card. A card without Review still has a null
    // entry here, which is skipped.
    for (const auto& [b, width] : {std::pair{m_review, kReviewWidth}, {m_reject, kRejectWidth}, {m_approve, kApproveWidth}}) {
      if (!b) continue;
      b->setFixedWidth(width);
      buttons->addWidget(b);
    }
  }
  row->addWidget(actions, 0, Qt::AlignTop);
}

int ModerationCard::heightFor(TextMeasure& measure, const QString& title, const QStringList& details,
                              bool hasReview, int width) {
  // Two gaps are taken off: icon to text and text to buttons. At width 800 with Review this leaves
  // 800 - 32 - 24 - 24 - 380 = 340.
  const int textWidth = width - 2 * kMargin - kStatusIcon - 2 * kGap - actionsWidth(hasReview);
  int text = measure.height(title, cardTitleStyle(), textWidth, 2);
  for (const QString& detail : details) text += kLineGap + measure.height(detail, detailStyle(), textWidth, 2);
  // Short text cannot make the card lower than its buttons. A title of 24 with no details gives 36
  // + 32 = 68; with two details of 20 the text is 24 + 24 + 24 = 72 and the card 104.
  return std::max(text, kButtonHeight) + 2 * kMargin;
}

QString ModerationCard::title() const { return m_title->text(); }

QStringList ModerationCard::details() const {
  QStringList out;
  for (const TextView* view : m_details) out << view->text();
  return out;
}

// Gives the lines in a fixed order, and both the constructor and heightFor call it, so the rows
// counted match the rows built. The table holds pointers to the optionals to avoid copying them,
// which is fine as they are used only during the call.
QStringList ApplicationCard::contactLines(const TeacherApplication& application) {
  const std::pair<const char*, const std::optional<QString>*> contacts[] = {
      {"Instagram", &application.instagram},
      {"Telegram", &application.telegram},
      {"WhatsApp", &application.whatsapp},
      {"Other", &application.otherContacts}};
  QStringList lines;
  for (const auto& [label, value] : contacts) {
    // An absent contact and one of spaces both end up empty and get no line. A Telegram value of "
    // ann " becomes "Telegram: ann".
    const QString trimmed = value->value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) lines << QLatin1String(label) + QStringLiteral(": ") + trimmed;
  }
  return lines;
}

QString ApplicationCard::subtitle(const TeacherApplication& application) {
  return QLatin1Char('@') + application.username + QStringLiteral(" · ") + application.email;
}

// While busy, the buttons stay in place but disabled, unlike on a moderation card, so the height
// is the same in both states.
ApplicationCard::ApplicationCard(const TeacherApplication& application, bool busy, QWidget* parent)
    : AdminCard(parent) {
  setObjectName(QStringLiteral("admin-application-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(6);
  column->addWidget(textView(application.displayName(), TextStyles::titleLarge().withColor(AppColors::white()), 1,
                             QStringLiteral("admin-application-name")));
  column->addWidget(textView(subtitle(application), TextStyles::bodyMedium().withColor(AppColors::secondaryText()), 1,
                             QStringLiteral("admin-application-subtitle")));
  for (const QString& line : contactLines(application)) {
    // Selectable so that a contact can be copied; never a link.
    auto* label = new QLabel(line);
    label->setObjectName(QStringLiteral("admin-application-contact"));
    // By default QLabel guesses whether a text is rich text; plain text shows a contact containing
    // tags just as it was entered.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(TextStyles::bodyMedium().font());
    // QLabel draws its text in the WindowText colour, so the label's own palette is copied,
    // changed and set back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppColors::white());
    label->setPalette(palette);
    column->addWidget(label);
  }
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->setSpacing(kButtonGap);
  m_accept = button(AppTheme::primaryButtonStyle(), QStringLiteral("Accept as teacher"),
                    QStringLiteral("round/check_circle"), QStringLiteral("admin-application-accept"));
  m_reject = button(AppTheme::secondaryButtonStyle(), QStringLiteral("Reject"), QStringLiteral("round/close"),
                    QStringLiteral("admin-application-reject"));
  m_accept->setEnabled(!busy);
  m_reject->setEnabled(!busy);
  connect(m_accept, &StyledButton::clicked, this, &ApplicationCard::acceptClicked);
  connect(m_reject, &StyledButton::clicked, this, &ApplicationCard::rejectClicked);
  buttons->addWidget(m_accept);
  buttons->addWidget(m_reject);
  buttons->addStretch();
  column->addLayout(buttons);
  column->addStretch();
}

// Adds the column from top to bottom: margins, name, subtitle, contacts, then 6 of spacing plus
// the 6 of the button row's top margin, and the buttons. Contacts are measured with QFontMetrics
// because they are QLabels, not TextViews. With two contacts the fixed part is 32 + 6 + 12 + 12 +
// 36 = 98, to which the heights of the four text lines are added.
int ApplicationCard::heightFor(TextMeasure& measure, const TeacherApplication& application) {
  const int contacts = static_cast<int>(contactLines(application).size());
  const int contactLine = QFontMetrics(TextStyles::bodyMedium().font()).height();
  return 2 * kMargin + measure.lineHeight(TextStyles::titleLarge()) + 6 +
         measure.lineHeight(TextStyles::bodyMedium()) + contacts * (6 + contactLine) + 6 + 6 + kButtonHeight;
}

// An empty role is shown as "learner". Any other role appears as it stands, and only "teacher"
// gets the verified icon.
RoleChip::RoleChip(const QString& role, QWidget* parent)
    : QWidget(parent),
      m_text(role.isEmpty() ? QStringLiteral("learner") : role),
      m_icon(role == QLatin1String("teacher") ? QStringLiteral("round/verified") : QStringLiteral("round/person")) {
  setObjectName(QStringLiteral("admin-role-chip"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Change account role"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 12, 0);
  row->setSpacing(6);
  row->addWidget(new IconView(m_icon, AppColors::primary(), 16));
  row->addWidget(textView(m_text, TextStyles::labelLarge().withColor(AppColors::white()), 1,
                          QStringLiteral("admin-role-chip-text")));
  setFixedHeight(32);
}

QSize RoleChip::sizeHint() const { return QSize(QWidget::sizeHint().width(), 32); }

// The previous menu is deleted first, so at most one exists and menu() returns the latest. The
// popup call returns at once, and the choice arrives later through roleChosen. The chip keeps its
// old text after a choice, since the role is set only in the constructor.
void RoleChip::openMenu() {
  delete m_menu;
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("admin-role-menu"));
  m_menu->setTitle(QStringLiteral("Change account role"));
  m_menu->setToolTip(QStringLiteral("Change account role"));
  const std::pair<const char*, const char*> items[] = {{"Verify as teacher", "teacher"}, {"Set as learner", "learner"}};
  for (const auto& [label, value] : items) {
    QAction* action = m_menu->addAction(QLatin1String(label));
    action->setData(QLatin1String(value));
    // The signal carries the role value, not the label: "Verify as teacher" emits "teacher". The
    // role is captured as a QString of its own, independent of the loop variable.
    connect(action, &QAction::triggered, this, [this, role = QString::fromLatin1(value)] { Q_EMIT roleChosen(role); });
  }
  m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void RoleChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.5), 1));
  painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.12));
  // A pen 1 wide is centred on its path, so the rectangle is drawn in by half a pixel to keep the
  // outline inside the widget. A radius of half the height, 16 of 32, makes the ends round.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
}

// Acts on release and only inside the chip, so pressing and then dragging off it opens nothing.
void RoleChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openMenu();
}

// The counts are written without group separators, so 1234567 stays "1234567".
QString UserCard::aiLine(const AdminAiUsage& usage) {
  return QStringLiteral("AI: %1 input, %2 output, %3 total (%4 requests)")
      .arg(QString::number(usage.inputTokens), QString::number(usage.outputTokens),
           QString::number(usage.totalTokens), QString::number(usage.requestCount));
}

// The percentage is read from the quota, not worked out here from the two sizes, and rounded to
// one decimal: 12.34 gives "12.3%".
QString UserCard::quotaLine(const StorageQuota& quota) {
  return StorageQuota::formatBytes(quota.usedBytes) + QStringLiteral(" used of ") +
         StorageQuota::formatBytes(quota.quotaBytes) + QStringLiteral(" (") +
         QString::number(quota.percentUsed, 'f', 1) + QStringLiteral("%)");
}

UserCard::UserCard(const AdminUserQuota& account, QWidget* parent) : AdminCard(parent) {
  setObjectName(QStringLiteral("admin-user-card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(kGap);
  row->addWidget(new IconView(QStringLiteral("round/account_circle"), AppColors::secondaryText(), kAccountIcon), 0,
                 Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(textView(account.username, cardTitleStyle(), 1, QStringLiteral("admin-user-name")));
  // These three lines are the 3 in heightFor, so adding or removing one means changing that number
  // too.
  for (const QString& line : {account.email, aiLine(account.aiUsage), quotaLine(account.videoQuota)}) {
    m_lines << textView(line, userLineStyle(), 1, QStringLiteral("admin-user-line"));
    column->addWidget(m_lines.last());
  }
  column->addStretch();
  row->addLayout(column, 1);
  // An administrator's card has no chip, so that role cannot be changed from here and roleChip
  // returns null. The quota button is there for all roles.
  if (account.role != QLatin1String("admin")) {
    m_chip = new RoleChip(account.role);
    connect(m_chip, &RoleChip::roleChosen, this, &UserCard::roleChosen);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
  }
  m_editQuota = button(AppTheme::secondaryButtonStyle(), QStringLiteral("Edit quota"), QStringLiteral("outlined/edit"),
                       QStringLiteral("admin-user-edit-quota"));
  connect(m_editQuota, &StyledButton::clicked, this, &UserCard::editQuotaClicked);
  row->addWidget(m_editQuota, 0, Qt::AlignVCenter);
}

// Needs neither account nor width, because each text is held to one line, so all account cards are
// equally high. With a name line of 24 and detail lines of 16 the text is 24 + 3 * 18 = 78 and the
// card 110.
int UserCard::heightFor(TextMeasure& measure) {
  const int text = measure.lineHeight(cardTitleStyle()) + 3 * (2 + measure.lineHeight(userLineStyle()));
  return std::max(text, kAccountIcon) + 2 * kMargin;
}

QStringList UserCard::lines() const {
  QStringList out;
  for (const TextView* view : m_lines) out << view->text();
  return out;
}
