/*
 * Builds the title row, the scrolling content and the buttons once, in the constructor, and shows
 * the finished widget on a fading route. The size hint follows the content up to a share of the
 * window's height, beyond which the scroll area takes over. Width and height both rest on
 * contentWidth, so wrapped text is measured at the width the dialog asks for. A button runs its
 * own handler or closes the route with its value, which the task of showAlertDialog then delivers.
 */
#include "ui/kit/alert_dialog.h"

#include "ui/kit/icon_view.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPadding = 24;
constexpr int kRadius = 20;
constexpr int kMinContentWidth = 280;

class AlertRoute final : public ModalRoute {
 public:
  AlertRoute(OverlayHost* host, QWidget* content) : ModalRoute(host, content, options()) {
    setObjectName(QStringLiteral("alert-dialog-route"));
    setAccessibleName(QStringLiteral("Dismiss"));
  }

 private:
  // Static because it is called for the base class's arguments, before this object is constructed.
  static Options options() {
    Options o;
    o.barrierDismissible = true;
    o.barrierColor = QColor(0, 0, 0, 138);  // black 54 %
    o.transition = Transition::fade;
    return o;
  }
};

}  // namespace

AlertDialog::AlertDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("alert-dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 8);
  column->setSpacing(16);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  if (!m_params.icon.isEmpty()) {
    const QColor color = m_params.iconColor.isValid() ? m_params.iconColor : AppColors::primary();
    titleRow->addWidget(new IconView(m_params.icon, color, 24), 0, Qt::AlignTop);
  }
  auto* title = new TextView(m_params.title, TextStyles::titleLarge().primary());
  title->setObjectName(QStringLiteral("alert-dialog-title"));
  title->setWordWrap(true);
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);

  if (m_params.content) {
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_params.content);
    // setWidget turns the fill on; the dialog's surface must show through.
    m_params.content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
  }

  if (!m_params.actions.isEmpty()) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    for (const AlertDialogAction& action : m_params.actions) {
      ButtonStyle style = action.isPrimary ? AppTheme::primaryButtonStyle() : AppTheme::textButtonStyle();
      // The override applies to either kind of button and replaces only the background of the
      // chosen style.
      if (action.background) style = style.withBackground(*action.background);
      auto* button = new StyledButton(style, action.label);
      button->setObjectName(action.key);
      if (!action.icon.isEmpty()) button->setIconName(action.icon);
      button->setEnabled(action.enabled);
      // The action is captured by copy: the loop's reference no longer exists when the click
      // comes.
      connect(button, &QAbstractButton::clicked, this, [this, action] {
        if (action.onPressed)
          action.onPressed();
        else
          ModalRoute::closeFrom(this, action.value);
      });
      m_buttons.append(button);
      actions->addWidget(button);
    }
    column->addLayout(actions);
  }
}

// The first button with the key wins, and an unknown key gives null, which setActionEnabled
// ignores.
StyledButton* AlertDialog::actionButton(const QString& key) const {
  for (StyledButton* button : m_buttons) {
    if (button->objectName() == key) return button;
  }
  return nullptr;
}

void AlertDialog::setActionEnabled(const QString& key, bool enabled) {
  if (StyledButton* button = actionButton(key)) button->setEnabled(enabled);
}

int AlertDialog::contentWidth() const {
  // The minimum of 280 applies only to a width taken from the content; a requested width of 200
  // stays 200.
  int width = m_params.contentWidth.value_or(
      std::max(kMinContentWidth, m_params.content ? m_params.content->sizeHint().width() : kMinContentWidth));
  // Never wider than the window less the dialog's margins.
  const int window = static_cast<int>(windowWidthOf(this));
  // A window 360 wide leaves 360 - 32 - 48 = 280 for the content, one 320 wide leaves 240, below
  // the usual minimum. A window width of 0 sets no limit.
  if (window > 0) width = std::min(width, window - 32 - 2 * kPadding);
  return std::max(0, width);
}

QSize AlertDialog::sizeHint() const {
  const int width = contentWidth() + 2 * kPadding;
  // The layout's minimum covers what surrounds the content. A scroll area does not ask for the
  // full height of what it holds, so that height is added below.
  int height = layout() ? layout()->minimumSize().height() : 0;
  if (m_params.content) {
    const int contentHeight = m_params.content->hasHeightForWidth()
                                  ? m_params.content->heightForWidth(contentWidth())
                                  : m_params.content->sizeHint().height();
    const int window = static_cast<int>(windowHeightOf(this));
    const double factor = m_params.maxContentHeightFactor.value_or(0.7);
    // In a window 1000 high the default factor gives 700: content of 300 keeps its height, content
    // of 900 gets 700 and scrolls. Without a window height the content is not limited.
    const int limit = window > 0 ? static_cast<int>(window * factor) : contentHeight;
    height += std::min(contentHeight, limit);
  }
  return QSize(width, height);
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is sharp and not cut off
  // at the widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

DialogTask<QVariant> showAlertDialog(QWidget* context, AlertDialog* dialog) {
  return openModalRoute(
      context, dialog, QStringLiteral("an alert dialog"),
      [](OverlayHost* host, QWidget* content) -> ModalRoute* { return new AlertRoute(host, content); });
}
