#include "ui/auth/auth_page.h"

#include "ui/auth/auth_icons.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/styled_widgets.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/shell/desktop_layout.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal kFrameRadius = 28;
constexpr int kOuterPadding = 24;

BoxDecoration frameDecoration() {
  BoxDecoration d;
  d.radius = kFrameRadius;
  d.color = AppColors::withOpacity(AppColors::deepSurface(), 0.78);
  d.border = {AppColors::withOpacity(AppColors::white(), 0.08), 1};
  d.shadows.push_back({AppColors::withOpacity(AppColors::black(), 0.40), {0, 8}, 24, 0});
  return d;
}

// The container: a rounded translucent box with a soft shadow around it.
class AuthFrame : public QWidget {
 public:
  explicit AuthFrame(QWidget* parent) : QWidget(parent), m_decoration(frameDecoration()) {
    m_margin = static_cast<int>(std::ceil(m_decoration.shadowMargin()));
    setContentsMargins(m_margin, m_margin, m_margin, m_margin);
  }
  int shadowMargin() const { return m_margin; }
  // Above and below, the shadow gives way first when the view is short.
  void setVerticalMargin(int margin) { setContentsMargins(m_margin, margin, m_margin, margin); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_decoration.paint(painter, QRectF(contentsRect()));
  }

 private:
  BoxDecoration m_decoration;
  int m_margin = 0;
};

// The brand image "assets/logo.svg" at 48 by 48. Compiled in, it is read at
// once; the AppLogo mark stands in only when it cannot be read.
class BrandLogo : public QWidget {
 public:
  BrandLogo() : m_image(new QSvgRenderer(QStringLiteral(":/logo.svg"), this)) {
    setFixedSize(48, 48);
    const bool shown = m_image->isValid();
    setProperty("showsImage", shown);
    if (!shown) {
      auto* placeholder = new AppLogo(this);
      placeholder->setObjectName(QStringLiteral("auth-logo-placeholder"));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!m_image->isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_image->render(&painter, QRectF(rect()));
  }

 private:
  QSvgRenderer* m_image;
};

// The application's title bar: window buttons, no back button. Kept at
// every width: the window is frameless, and without the bar it could be
// neither moved nor closed at its minimum width.
QWidget* makeTitleBar() {
  return new TitleBar(DesktopLayoutParams{.title = QStringLiteral("Quorvane"), .showBackButton = false});
}

}  // namespace

AuthCard::AuthCard(const QString& title, const QString& description, const std::optional<QString>& errorText,
                   QWidget* child, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("auth-card"));
  m_column->setSpacing(0);
  m_column->addStretch(1);

  auto* brand = new QHBoxLayout();
  brand->setSpacing(14);
  auto* logo = new BrandLogo();
  logo->setObjectName(QStringLiteral("auth-logo"));
  brand->addWidget(logo);
  brand->addWidget(new TextView(QStringLiteral("Quorvane"),
                                TextStyles::titleLarge().bold().primary().withLetterSpacing(2.4)),
                   0, Qt::AlignVCenter);
  brand->addStretch();
  m_column->addLayout(brand);
  m_column->addSpacing(28);

  m_title = new TextView(title, TextStyles::headlineMedium().bold().primary());
  m_title->setObjectName(QStringLiteral("auth-title"));
  m_column->addWidget(m_title);
  m_column->addSpacing(8);
  m_description = new TextView(description, TextStyles::body());
  m_description->setObjectName(QStringLiteral("auth-description"));
  m_column->addWidget(m_description);
  m_column->addSpacing(24);

  m_error = new AppErrorContainer(QString());
  m_error->setObjectName(QStringLiteral("auth-error"));
  m_column->addWidget(m_error);
  m_column->addSpacing(0);

  m_switcher = new CrossFadeSwitcher();
  m_column->addWidget(m_switcher);
  m_column->addStretch(1);

  setErrorText(errorText);
  setChild(child, false);
  updateMargins();
}

void AuthCard::setTitle(const QString& title) { m_title->setText(title); }
void AuthCard::setDescription(const QString& description) { m_description->setText(description); }

void AuthCard::setErrorText(const std::optional<QString>& errorText) {
  const bool shown = errorText.has_value();
  m_error->setMessage(errorText.value_or(QString()));
  m_error->setVisible(shown);
  // The gap under the error box only stands while the box does.
  auto* gap = m_column->itemAt(m_column->indexOf(m_error) + 1)->spacerItem();
  gap->changeSize(0, shown ? 20 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  m_column->invalidate();
}

void AuthCard::setChild(QWidget* child, bool animate) { m_switcher->setCurrent(child, animate); }

QString AuthCard::title() const { return m_title->text(); }
QString AuthCard::description() const { return m_description->text(); }
std::optional<QString> AuthCard::errorText() const {
  if (m_error->isHidden()) return std::nullopt;
  return m_error->message();
}

void AuthCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateMargins();
}

void AuthCard::updateMargins() {
  const int side = isCompactWidth(this) ? 24 : 48;
  m_column->setContentsMargins(side, 40, side, 40);
}

AuthBrandPanel::AuthBrandPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("auth-brand-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(48, 48, 48, 48);
  column->setSpacing(0);
  column->addStretch(1);

  auto* pill = new DecoratedBox([] {
    BoxDecoration d;
    d.radius = 999;
    d.color = AppColors::withOpacity(AppColors::primary(), 0.18);
    d.border = {AppColors::withOpacity(AppColors::primary(), 0.45), 1};
    return d;
  }());
  auto* pillRow = new QHBoxLayout(pill);
  pillRow->setContentsMargins(14, 6, 14, 6);
  pillRow->addWidget(new TextView(QStringLiteral("LEARN FROM WHAT YOU WATCH"),
                                  TextStyles::labelSmall().bold().primary().withLetterSpacing(1.2)));
  auto* pillLine = new QHBoxLayout();
  pillLine->addWidget(pill);
  pillLine->addStretch();
  column->addLayout(pillLine);
  column->addSpacing(24);

  column->addWidget(new TextView(QStringLiteral("Turn every video into a language lesson."),
                                 TextStyles::displaySmall().bold().primary().withHeight(1.15)));
  column->addSpacing(16);
  column->addWidget(new TextView(
      QStringLiteral("Understand phrases in context, build vocabulary, and review at your own pace."),
      TextStyles::bodyLarge().withColor(AppColors::secondaryText())));
  column->addStretch(1);
}

void AuthBrandPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Rounded only on the left: the panel fills the left half of the frame.
  QPainterPath path;
  const QRectF r = rect();
  path.moveTo(r.right(), r.top());
  path.lineTo(r.left() + kFrameRadius, r.top());
  path.arcTo(QRectF(r.left(), r.top(), 2 * kFrameRadius, 2 * kFrameRadius), 90, 90);
  path.lineTo(r.left(), r.bottom() - kFrameRadius);
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * kFrameRadius, 2 * kFrameRadius, 2 * kFrameRadius), 180, 90);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  const LinearGradientSpec gradient{{-1, -1},
                                    {1, 1},
                                    {{0.0, AppColors::withOpacity(AppColors::primary(), 0.35)},
                                     {0.55, AppColors::surface()},
                                     {1.0, AppColors::deepSurface()}}};
  painter.fillPath(path, gradient.at(r));
}

AuthPage::AuthPage(AuthCard* card, bool showBrandPanel, QWidget* parent)
    : QWidget(parent), m_card(card), m_showBrandPanel(showBrandPanel) {
  ensureAuthIcons();
  setObjectName(QStringLiteral("auth-page"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_titleBar = makeTitleBar();
  m_titleBar->setObjectName(QStringLiteral("auth-title-bar"));
  column->addWidget(m_titleBar);

  m_scroll = new QScrollArea();
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_scroll->viewport()->installEventFilter(this);
  column->addWidget(m_scroll, 1);

  auto* content = new QWidget();
  auto* outer = new QVBoxLayout(content);
  // The padding is kept in relayout(), where the frame's shadow may use it.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  auto* centreRow = new QHBoxLayout();
  centreRow->addStretch(1);
  m_container = new AuthFrame(content);
  m_container->setObjectName(QStringLiteral("auth-container"));
  centreRow->addWidget(m_container);
  centreRow->addStretch(1);
  outer->addLayout(centreRow);
  outer->addStretch(1);
  m_scroll->setWidget(content);
  // setWidget turns the fill on; the page background must show through.
  content->setAutoFillBackground(false);

  auto* halves = new QHBoxLayout(m_container);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(0);
  if (m_showBrandPanel) {
    m_brand = new AuthBrandPanel();
    halves->addWidget(m_brand, 1);
  }
  halves->addWidget(m_card, 1);
  m_card->installEventFilter(this);
  // Laid out when the view gets its first size, which it does before it is
  // first painted. Laid out now, at the view's initial hundred pixels, the
  // card would wrap every one of its texts to that width for nothing: a
  // fifth of the sign-in screen's build.
}

void AuthPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool AuthPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
    m_sized = true;
    relayout();
  }
  // Another step's view changes the card's height.
  if (watched == m_card && event->type() == QEvent::LayoutRequest && !m_wide) relayout();
  return QWidget::eventFilter(watched, event);
}

void AuthPage::relayout() {
  if (!m_sized) return;  // see the constructor
  // The frame's shadow lies in the padding around it and never makes the
  // frame wider than the view.
  const int margin = static_cast<AuthFrame*>(m_container)->shadowMargin();
  const int viewWidth = m_scroll->viewport()->width();
  const int viewHeight = m_scroll->viewport()->height();
  const int availableWidth = viewWidth - 2 * kOuterPadding;
  const int availableHeight = viewHeight - 2 * kOuterPadding;
  m_wide = m_showBrandPanel && availableWidth >= kWideBreakpoint;
  if (m_brand) m_brand->setVisible(m_wide);
  const int maxWidth = m_wide ? 1080 : 560;
  const int boxWidth = std::max(0, std::min(availableWidth, maxWidth));
  auto* frame = static_cast<AuthFrame*>(m_container);
  const int frameWidth = std::min(viewWidth, boxWidth + 2 * margin);
  m_container->setFixedWidth(frameWidth);
  if (m_wide) {
    const int boxHeight = std::clamp(availableHeight - 48, 620, 760);
    frame->setVerticalMargin(margin);
    m_container->setFixedHeight(boxHeight + std::min(2 * margin, std::max(0, viewHeight - boxHeight)));
  } else {
    // A card that fits the view with its padding must not scroll because of
    // its shadow.
    const int cardWidth = std::max(0, frameWidth - 2 * margin);
    const int cardHeight =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    frame->setVerticalMargin(std::clamp((viewHeight - cardHeight) / 2, 0, margin));
    m_container->setMinimumHeight(0);
    m_container->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}
