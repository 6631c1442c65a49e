#include "ui/practice/review_card_slot.h"

#include "core/base/async.h"
#include "core/practice/leitner_boxes.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

ReviewCardSlot standInSlot() {
  ReviewCardSlot slot;
  slot.build = [](const ReviewCardArgs& args) -> QWidget* { return new ReviewCardStandIn(args); };
  return slot;
}

StyledButton* standInButton(const QString& key, const QString& label, const ButtonStyle& style) {
  auto* b = new StyledButton(style, label);
  b->setObjectName(key);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

ReviewCardSlot& ReviewCardSlot::instance() {
  static ReviewCardSlot slot = standInSlot();
  return slot;
}

void ReviewCardSlot::reset() { instance() = standInSlot(); }

ReviewCardStandIn::ReviewCardStandIn(ReviewCardArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args)) {
  setObjectName(QStringLiteral("review-card"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 8, 24, 16);
  column->setSpacing(12);

  QString status = practice::_getBucketName(m_args.box);
  if (m_args.labelHeader && !m_args.labelHeader->isEmpty()) status += QStringLiteral(" · ") + *m_args.labelHeader;
  if (m_args.isRetry) status += QStringLiteral(" · Retry");
  auto* strip = new TextView(status, TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  strip->setObjectName(QStringLiteral("review-card-status"));
  column->addWidget(strip, 0, Qt::AlignHCenter);
  column->addSpacing(32);

  auto* front = new TextView(m_args.frontText, TextStyles::headlineSmall().bold().primary());
  front->setObjectName(QStringLiteral("review-card-front"));
  front->setWordWrap(true);
  front->setAlignment(Qt::AlignHCenter);
  column->addWidget(front);

  QString backText = m_args.backText.value_or(QString());
  if (!m_args.isManual && m_args.sourceSentence) {
    const QString sentence = QString::fromStdString((*m_args.sourceSentence).value("text", std::string()));
    if (!sentence.isEmpty()) backText += (backText.isEmpty() ? QString() : QStringLiteral("\n\n")) + sentence;
  }
  m_back = new TextView(backText, TextStyles::bodyLarge().primary());
  m_back->setObjectName(QStringLiteral("review-card-back"));
  m_back->setWordWrap(true);
  m_back->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_back);
  // Room that the dialog's height for the card counts (a minimum height
  // would not be: the dialog asks the layout).
  column->addSpacing(48);
  column->addStretch(1);

  m_turn = standInButton(QStringLiteral("review-card-turn"),
                  m_args.isManual ? QStringLiteral("Show answer") : QStringLiteral("Show context"),
                  AppTheme::primaryButtonStyle());
  m_turnBack = standInButton(QStringLiteral("review-card-turn-back"), QStringLiteral("Back to word"),
                      AppTheme::textButtonStyle());
  m_wrong = standInButton(QStringLiteral("review-card-wrong"), QStringLiteral("Need practice"),
                   AppTheme::secondaryButtonStyle());
  m_right = standInButton(QStringLiteral("review-card-right"), QStringLiteral("I know it"), AppTheme::primaryButtonStyle());
  connect(m_turn, &QAbstractButton::clicked, this, &ReviewCardStandIn::flip);
  connect(m_turnBack, &QAbstractButton::clicked, this, &ReviewCardStandIn::flip);
  connect(m_wrong, &QAbstractButton::clicked, this, [this] { grade(false); });
  connect(m_right, &QAbstractButton::clicked, this, [this] { grade(true); });
  auto* footer = new QHBoxLayout;
  footer->setSpacing(12);
  footer->addWidget(m_turnBack);
  footer->addStretch(1);
  footer->addWidget(m_turn);
  footer->addWidget(m_wrong);
  footer->addWidget(m_right);
  column->addLayout(footer);
  sync();
}

void ReviewCardStandIn::flip() {
  m_flipped = !m_flipped;
  sync();
}

void ReviewCardStandIn::sync() {
  m_back->setVisible(m_flipped);
  m_turn->setVisible(!m_flipped);
  m_turnBack->setVisible(m_flipped);
  m_wrong->setVisible(m_flipped);
  m_right->setVisible(m_flipped);
  m_wrong->setEnabled(!m_grading);
  m_right->setEnabled(!m_grading);
}

void ReviewCardStandIn::grade(bool correct) {
  if (!m_flipped || m_grading || !m_args.onGrade) return;
  m_grading = true;
  sync();
  m_tasks.launch(handOver(correct), QStringLiteral("grade"));
}

QCoro::Task<void> ReviewCardStandIn::handOver(bool correct) {
  QPointer<ReviewCardStandIn> self(this);
  auto handing = m_args.onGrade(correct);
  co_await handing;
  if (!self) co_return;
  m_grading = false;
  sync();
}

void ReviewCardStandIn::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeAppDialog(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void ReviewCardStandIn::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}
