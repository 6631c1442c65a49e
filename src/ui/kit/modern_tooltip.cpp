/*
 * Shows a message box beside a watched widget, driven by that widget's events and two single-shot
 * timers. Enter starts m_wait, whose timeout calls showNow; this builds a bubble as a child of the
 * window, places it and starts m_stay, whose timeout calls hideNow. Leaving, pressing, scrolling
 * or hiding the widget also ends in hideNow, which stops both timers and so cancels a box still
 * waiting to appear. A null m_bubble means that no box is up.
 */
#include "ui/kit/modern_tooltip.h"

#include "ui/kit/text_view.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

BoxDecoration bubbleDecoration() {
  BoxDecoration d;
  d.radius = 8;
  d.color = AppColors::tooltipSurface();
  d.border = {AppColors::hairline(), 1};
  d.shadows.push_back({AppColors::withOpacity(AppColors::black(), 0.40), {0, 2}, 8, 0});
  return d;
}

// The box and its shadow; the shadow needs a margin around the box.
class TooltipBubble : public QWidget {
 public:
  TooltipBubble(const QString& message, QWidget* parent) : QWidget(parent) {
    // Mouse events go to the widgets beneath, so the box takes no click or hover from them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("modern-tooltip"));
    m_margin = static_cast<int>(m_decoration.shadowMargin());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(m_margin + 16, m_margin + 8, m_margin + 16, m_margin + 8);
    TextStyle style;
    style.size = 12;
    style.weight = 500;
    style.color = AppColors::white();
    style.height = 1.4;
    m_text = new TextView(message, style, this);
    m_text->setMaxLines(0);
    layout->addWidget(m_text);
  }
  int margin() const { return m_margin; }
  QString text() const { return m_text->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_decoration.paint(painter, QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin));
  }

 private:
  BoxDecoration m_decoration = bubbleDecoration();
  int m_margin = 0;
  TextView* m_text;
};

}  // namespace

ModernTooltip::ModernTooltip(QWidget* child, const QString& message, PreferredPosition position)
    : QObject(child),
      m_child(child),
      m_message(message),
      m_position(position),
      m_wait(new QTimer(this)),
      m_stay(new QTimer(this)) {
  setObjectName(QStringLiteral("ModernTooltip"));
  m_wait->setSingleShot(true);
  m_wait->setInterval(kWaitMs);
  m_stay->setSingleShot(true);
  m_stay->setInterval(kShowMs);
  connect(m_wait, &QTimer::timeout, this, &ModernTooltip::showNow);
  connect(m_stay, &QTimer::timeout, this, &ModernTooltip::hideNow);
  child->installEventFilter(this);
  child->setAccessibleDescription(message);
}

ModernTooltip* ModernTooltip::attach(QWidget* child, const QString& message, PreferredPosition position) {
  if (!child) return nullptr;
  if (auto* existing = of(child)) {
    existing->setMessage(message);
    existing->m_position = position;
    return existing;
  }
  return new ModernTooltip(child, message, position);
}

ModernTooltip* ModernTooltip::of(const QWidget* child) {
  if (!child) return nullptr;
  // Found by the object name the constructor sets. Only direct children count, so the tool tip of
  // a nested widget is not taken for this one's.
  return child->findChild<ModernTooltip*>(QStringLiteral("ModernTooltip"), Qt::FindDirectChildrenOnly);
}

void ModernTooltip::setMessage(const QString& message) {
  m_message = message;
  m_child->setAccessibleDescription(message);
  // A bubble's text is set when it is built, so a box on screen is replaced. With an empty message
  // showNow returns early and the box stays away.
  if (m_bubble) {
    hideNow();
    showNow();
  }
}

void ModernTooltip::showNow() {
  m_wait->stop();
  if (m_message.isEmpty() || !m_child->isVisible()) return;
  QWidget* window = m_child->window();
  if (m_bubble) delete m_bubble;
  auto* bubble = new TooltipBubble(m_message, window);
  m_bubble = bubble;
  const int margin = bubble->margin();
  const int maxWidth = std::max(0, window->width() - 2 * kEdgeMargin) + 2 * margin;
  bubble->setMaximumWidth(maxWidth);
  bubble->adjustSize();
  const QSize size = bubble->size();
  const QRect anchor(m_child->mapTo(window, QPoint(0, 0)), m_child->size());
  const int boxWidth = size.width() - 2 * margin;
  const int boxHeight = size.height() - 2 * margin;
  // x and y place the visible box; the shadow margin comes off in move(). A box 100 wide centred
  // on 20 would start at -30 and is moved to 16. The inner max keeps the upper bound from falling
  // below the lower one, as std::clamp requires.
  int x = anchor.center().x() - boxWidth / 2;
  x = std::clamp(x, kEdgeMargin, std::max(kEdgeMargin, window->width() - kEdgeMargin - boxWidth));
  // QRect::bottom() is the last row inside: top 100 and height 30 give 129, so y is 138.
  int y = anchor.bottom() + 1 + kGap;
  const bool fitsBelow = y + boxHeight <= window->height();
  if (m_position == PreferredPosition::above || !fitsBelow) {
    const int above = anchor.top() - kGap - boxHeight;
    if (above >= 0 || m_position == PreferredPosition::above) y = above;
  }
  bubble->move(x - margin, y - margin);
  bubble->show();
  bubble->raise();
  m_stay->start();
}

void ModernTooltip::hideNow() {
  m_wait->stop();
  m_stay->stop();
  if (m_bubble) {
    m_bubble->hide();
    m_bubble->deleteLater();
    // Cleared by hand, as the QPointer stays set until the deferred deletion runs.
    m_bubble = nullptr;
  }
}

bool ModernTooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child) {
    switch (event->type()) {
      case QEvent::Enter:
        if (!m_bubble) m_wait->start();
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::Hide:
      case QEvent::Wheel:
        hideNow();
        break;
      case QEvent::ToolTip:
        return true;  // the platform tool tip stays out of the way
      default:
        break;
    }
  }
  // Events that hide the box are only observed; the widget still handles them.
  return QObject::eventFilter(watched, event);
}
