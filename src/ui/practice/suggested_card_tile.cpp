/*
 * Draws one pending suggestion as a rounded card and turns clicks on its three buttons into the
 * callbacks it was given. The constructor stacks the front text with the deck pill, the back, the
 * examples if there are some, and the action area from buildActions(). A button only runs its
 * callback; the owner switches the buttons off and on through setBusy(). On a resize,
 * arrangeActions() compares the inner width with kOneRowWidth and turns the action area between a
 * row and a column.
 */
#include "ui/practice/suggested_card_tile.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/markdown_text.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kPadding = 16;

// The examples, unchanged, in a monospace face on a faint rounded box.
class ExamplesBox final : public QWidget {
 public:
  explicit ExamplesBox(const QString& text) {
    setObjectName(QStringLiteral("suggested-card-examples"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    TextStyle style = TextStyles::bodySmall().withHeight(1.4).withColor(AppColors::secondaryText());
    style.family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    auto* view = new TextView(text, style);
    view->setObjectName(QStringLiteral("suggested-card-examples-text"));
    view->setWordWrap(true);
    column->addWidget(view);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

// Builds one action button whose click runs onPressed. The button is also the context of the
// connection, so the callback ends with it. An empty callback makes the click do nothing.
StyledButton* actionButton(const ButtonStyle& style, const QString& label, const QString& icon, const QString& key,
                           std::function<void()> onPressed) {
  auto* button = new StyledButton(style, label);
  button->setObjectName(key);
  button->setIconName(icon, 18);
  QObject::connect(button, &QAbstractButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed) onPressed();
  });
  return button;
}

}  // namespace

DeckBadge::DeckBadge(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("suggested-card-deck"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(4);
  row->addWidget(new IconView(QStringLiteral("round/style"), AppColors::white(), 14), 0, Qt::AlignVCenter);
  auto* label = new TextView(name, TextStyles::labelSmall().withWeight(600).primary());
  label->setObjectName(QStringLiteral("suggested-card-deck-name"));
  label->setMaxLines(1);
  label->setWordWrap(false);
  row->addWidget(label, 0, Qt::AlignVCenter);
  // Maximum keeps the pill from growing wider than its content, though it may shrink; the height
  // stays at the size hint.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DeckBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::withOpacity(AppColors::primaryContainer(), 0.5));
  // Half the height as radius rounds the ends fully at any height: a pill 22 px high gets a radius
  // of 11.
  const qreal radius = height() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

SuggestedCardTile::SuggestedCardTile(const AISuggestedCard& card, bool busy, SuggestedCardTileActions actions,
                                     QWidget* parent)
    : QWidget(parent), m_cardId(card.id) {
  setObjectName(QStringLiteral("suggested-card-tile"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* front = new TextView(card.frontText, TextStyles::titleMedium().bold().primary());
  front->setObjectName(QStringLiteral("suggested-card-front"));
  front->setWordWrap(true);
  top->addWidget(front, 1);
  top->addWidget(new DeckBadge(card.suggestedDeckName), 0, Qt::AlignTop);
  column->addLayout(top);

  column->addSpacing(4);
  auto* back = new MarkdownText(card.backText, TextStyles::bodyMedium().primary());
  back->setObjectName(QStringLiteral("suggested-card-back"));
  column->addWidget(back);

  // Examples of nothing but white space count as none, so no empty box appears. The trimmed copy
  // serves this test only; the box gets the text with its own spacing and line breaks.
  if (card.examples && !card.examples->trimmed().isEmpty()) {
    column->addSpacing(12);
    column->addWidget(new ExamplesBox(*card.examples));
  }
  column->addSpacing(12);
  column->addWidget(buildActions(card, std::move(actions)));
  // Has to follow buildActions(), which fills m_buttonList; before that setBusy() would find no
  // buttons to switch.
  setBusy(busy);
}

QWidget* SuggestedCardTile::buildActions(const AISuggestedCard& card, SuggestedCardTileActions actions) {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("suggested-card-actions"));
  // Starts as a row to match the initial true of m_oneRow. arrangeActions() relies on the two
  // agreeing, since it returns early when the mode has not changed.
  m_actionsLayout = new QBoxLayout(QBoxLayout::LeftToRight, area);
  m_actionsLayout->setContentsMargins(0, 0, 0, 0);
  m_actionsLayout->setSpacing(8);
  auto* from = new TextView(QStringLiteral("from ") + card.source, TextStyles::bodySmall().withColor(AppColors::mutedText()));
  from->setObjectName(QStringLiteral("suggested-card-source"));
  from->setWordWrap(true);
  m_actionsLayout->addWidget(from, 1, Qt::AlignVCenter);

  m_buttons = new QWidget;
  auto* flow = new FlowLayout(m_buttons, 8, 8);
  flow->setRunAlignment(Qt::AlignLeft);
  m_buttonList = {
      actionButton(AppTheme::textButtonStyle(), QStringLiteral("Reject"), QStringLiteral("close"),
                   QStringLiteral("suggested-card-reject"), std::move(actions.onReject)),
      actionButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Edit"), QStringLiteral("round/edit"),
                   QStringLiteral("suggested-card-edit"), std::move(actions.onEdit)),
      actionButton(AppTheme::primaryButtonStyle(), QStringLiteral("Accept"), QStringLiteral("round/check"),
                   QStringLiteral("suggested-card-accept"), std::move(actions.onAccept)),
  };
  for (StyledButton* button : std::as_const(m_buttonList)) flow->addWidget(button);
  m_actionsLayout->addWidget(m_buttons, 0, Qt::AlignVCenter);
  return area;
}

void SuggestedCardTile::setBusy(bool busy) {
  for (StyledButton* button : std::as_const(m_buttonList)) button->setEnabled(!busy);
}

void SuggestedCardTile::arrangeActions() {
  // The card's padding on both sides comes off first: a tile 632 px wide leaves 600 and gets one
  // row, one of 631 leaves 599 and gets the column.
  const bool oneRow = actionsInOneRow(width() - 2 * kPadding);
  if (oneRow == m_oneRow) return;
  m_oneRow = oneRow;
  m_actionsLayout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Item 0 is the "from" text. In a row it takes the spare width and pushes the buttons to the
  // right; in a column the stretch would act on the height instead, so it is dropped.
  m_actionsLayout->setStretch(0, oneRow ? 1 : 0);
  m_actionsLayout->setAlignment(m_buttons, oneRow ? Qt::AlignVCenter : Qt::AlignLeft);
}

void SuggestedCardTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeActions();
}

void SuggestedCardTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::surface());
  // The 1 px pen is centred on the path, so half a pixel of inset keeps the whole line inside the
  // widget instead of cutting it at the edges.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
