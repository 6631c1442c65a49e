/*
 * Shows the answer's Markdown in a decorated box whose padding follows its width. The constructor
 * sets the wide padding, and each resize asks paddingFor() for the right one. The layout's margins
 * are the only record of the current padding, so padding() reads it from there.
 */
#include "ui/practice/manual_review_answer.h"

#include "ui/kit/markdown_text.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

BoxDecoration answerPanel() {
  return BoxDecoration{.radius = 12,
                       .color = AppColors::withOpacity(AppColors::deepSurface(), 0.72),
                       .border = BorderSide{.color = AppColors::withOpacity(AppColors::white(), 0.08)}};
}

}  // namespace

ManualReviewAnswer::ManualReviewAnswer(const QString& text, QWidget* parent) : DecoratedBox(answerPanel(), parent) {
  setObjectName(QStringLiteral("manual-review-answer"));
  setAccessibleName(QStringLiteral("Flashcard answer"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  m_markdown = new MarkdownText(text, TextStyles::bodyMedium().withSize(14).withColor(AppColors::secondaryText()).withHeight(1.45),
                                AppColors::white(), Qt::AlignLeading);
  m_markdown->setObjectName(QStringLiteral("manual-review-answer-text"));
  m_layout->addWidget(m_markdown);
}

int ManualReviewAnswer::padding() const { return m_layout->contentsMargins().left(); }

void ManualReviewAnswer::resizeEvent(QResizeEvent* event) {
  const int pad = paddingFor(event->size().width());
  // The margins change only when the limit is crossed: at 360 the padding is 18, at 359 it is 14.
  // Setting them invalidates the layout, so equal values are skipped.
  if (pad != padding()) m_layout->setContentsMargins(pad, pad, pad, pad);
  DecoratedBox::resizeEvent(event);
}
