/*
 * Builds what ReviewCardContent puts on screen: the status strip, the front, the back and the
 * footer. The free builder functions turn the card's inputs into widgets without a parent, which
 * the caller has to place. The strip and the front are fixed once built, whereas the back reads
 * the model and can swap its word details later. The footer knows which side is up, places its own
 * buttons for the width it has and reports clicks as signals; it changes only when the card calls
 * setSide or setGrading.
 */
#include "ui/practice/review_card_parts.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/manual_review_answer.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/review_card_clip.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kGap = 16;
constexpr qreal kChipRadius = 14;

// A side's scroll area. With the application's style sheet, each move of a
// polished view to a new parent polishes its whole subtree again, and a
// scroll area that learns of the move measures (and so polishes) its
// content. A card is built away from the window and moved twice before it
// shows; this area waits for its showing to measure, and its content gets
// its layout only once it is in place, so that the card is polished once.
class CardScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  bool event(QEvent* event) override {
    // Goes past QScrollArea's own handling, which would measure the content, straight to the base
    // class. Once the area is visible, style changes take the full path.
    if (event->type() == QEvent::StyleChange && !isVisible()) return QAbstractScrollArea::event(event);
    return QScrollArea::event(event);
  }
};

// The area with its content, which has no layout yet: the caller gives it
// one and fills it.
QScrollArea* transparentScrollArea(const QString& name, QWidget** content) {
  auto* scroll = new CardScrollArea;
  scroll->setObjectName(name);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so long text wraps and the area scrolls only
  // vertically.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  scroll->setWidget(inner);
  // setWidget turns the fills on; the dialog's glass shows through.
  scroll->viewport()->setAutoFillBackground(false);
  inner->setAutoFillBackground(false);
  *content = inner;
  // The caller places the area, and with it the content, which the area owns since setWidget.
  return scroll;
}

QWidget* chip(QWidget* icon, const QString& text, const QColor& textColor, const BoxDecoration& decoration,
              const QString& name) {
  auto* box = new DecoratedBox(decoration);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  // The left margin is 10 beside an icon and 12 when the text itself starts the chip. The icon may
  // be null; otherwise the chip takes ownership through its layout.
  row->setContentsMargins(icon ? 10 : 12, 5, 12, 5);
  row->setSpacing(6);
  if (icon) row->addWidget(icon);
  auto* label = new TextView(text, TextStyles::labelMedium().withColor(textColor));
  label->setObjectName(name + QStringLiteral("-text"));
  label->setWordWrap(false);
  row->addWidget(label);
  return box;
}

BoxDecoration plainChip() {
  return BoxDecoration{.radius = kChipRadius,
                       .color = AppColors::faintSurface(),
                       .border = BorderSide{.color = AppColors::hairline()}};
}

QWidget* shortRule() {
  auto* rule = new DecoratedBox(BoxDecoration{.color = AppColors::withOpacity(AppColors::white(), 0.2)});
  rule->setFixedSize(24, 1);
  return rule;
}

QWidget* gap(int height) {
  // A widget rather than layout spacing, so that the gap can be hidden together with what it
  // follows, as refreshDetails does.
  auto* spacer = new QWidget;
  spacer->setFixedHeight(height);
  return spacer;
}

}  // namespace

// ---------------------------------------------------------------- status

ReviewProgressBar::ReviewProgressBar(double value, const QColor& color, QWidget* parent)
    : QWidget(parent), m_value(std::clamp(value, 0.0, 1.0)), m_color(color) {
  // The value was clamped above, so a progress of 1.2 fills the track exactly and a negative one
  // leaves it empty.
  setObjectName(QStringLiteral("review-card-progress"));
  setFixedHeight(5);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReviewProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(rect());
  // Half the height gives the track fully round ends: 2.5 for a height of 5.
  const qreal radius = track.height() / 2;
  painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.08));
  painter.drawRoundedRect(track, radius, radius);
  if (m_value <= 0) return;
  // The fill is cut to the shape of the track. At 0.01 on a track 200 wide it is only 2 wide, and
  // its corners would otherwise stick out past the rounded end.
  QPainterPath clip;
  clip.addRoundedRect(track, radius, radius);
  painter.setClipPath(clip);
  painter.setBrush(m_color);
  painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_value, track.height()), radius, radius);
}

QWidget* _buildSessionStatus(const ReviewCardArgs& args) {
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("review-card-status"));
  auto* column = new QVBoxLayout(status);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // One pill gives the colour of both the progress bar and the box chip, so the two cannot differ.
  const ReviewCardBoxPill pill = ReviewCardViewModel::boxPill(args.box);
  column->addWidget(new ReviewProgressBar(ReviewCardViewModel::progress(args.position, args.total), pill.color));

  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("review-card-chips"));
  auto* flow = new FlowLayout(chips, 8, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(chip(new IconView(QStringLiteral("round/stairs"), pill.color, 14), pill.name, pill.color,
                       BoxDecoration{.radius = kChipRadius,
                                     .color = AppColors::withOpacity(pill.color, 0.12),
                                     .border = BorderSide{.color = AppColors::withOpacity(pill.color, 0.35)}},
                       QStringLiteral("review-card-box-pill")));
  // Whether there is a value decides, not its length: a label that is present but empty still gets
  // a chip.
  if (args.labelHeader) {
    flow->addWidget(chip(nullptr, *args.labelHeader, AppColors::white(), plainChip(),
                         QStringLiteral("review-card-label-chip")));
  }
  if (args.isRetry) {
    flow->addWidget(chip(new IconView(QStringLiteral("round/replay"), AppColors::secondaryText(), 14),
                         QStringLiteral("Same-session retry"), AppColors::secondaryText(), plainChip(),
                         QStringLiteral("review-card-retry-chip")));
  }
  column->addWidget(chips);
  return status;
}

// ---------------------------------------------------------------- front

QScrollArea* _buildFrontContent(const ReviewCardArgs& args, double windowWidth) {
  // The same width sets the badge, the spacing and the text size. ReviewCardContent calls this
  // again only when isSmallWindow changes its answer; in between, a resize keeps the sizes chosen
  // here.
  const bool small = ReviewCardViewModel::isSmallWindow(windowWidth);
  QWidget* inner = nullptr;
  QScrollArea* scroll = transparentScrollArea(QStringLiteral("review-card-front-scroll"), &inner);
  inner->setObjectName(QStringLiteral("review-card-front-content"));
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(8, 16, 8, 16);
  column->setSpacing(0);
  // This stretch and its twin at the end centre the content while it is shorter than the viewport.
  // With longer text both shrink to nothing and the area scrolls.
  column->addStretch(1);

  const int badgeSize = small ? 44 : 52;
  // A radius of half the side makes the badge a circle: 26 for 52, 22 for 44.
  auto* badge = new DecoratedBox(BoxDecoration{.radius = badgeSize / 2.0,
                                               .color = AppColors::withOpacity(AppColors::primary(), 0.16),
                                               .border = BorderSide{.color = AppColors::withOpacity(AppColors::primary(), 0.35)}});
  badge->setObjectName(QStringLiteral("review-card-badge"));
  badge->setFixedSize(badgeSize, badgeSize);
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new IconView(QStringLiteral("round/translate"), AppColors::primary(), small ? 22 : 26), 0,
                         Qt::AlignCenter);
  column->addWidget(badge, 0, Qt::AlignHCenter);
  column->addSpacing(small ? 16 : 22);

  const TextStyle frontStyle = TextStyles::displayLarge()
                                   .withSize(ReviewCardViewModel::frontTextSize(args.frontText, windowWidth))
                                   .bold()
                                   .withColor(AppColors::white())
                                   .withLetterSpacing(-0.7)
                                   .withHeight(1.18);
  auto* front = new TextView(args.frontText, frontStyle);
  front->setObjectName(QStringLiteral("review-card-front"));
  front->setWordWrap(true);
  front->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(front);
  column->addSpacing(small ? 14 : 20);

  auto* caption = new QHBoxLayout;
  caption->setSpacing(10);
  // The stretches at both ends keep the caption and its two rules together in the middle.
  caption->addStretch(1);
  caption->addWidget(shortRule(), 0, Qt::AlignVCenter);
  auto* recall = new TextView(QStringLiteral("RECALL THE MEANING"),
                              TextStyles::labelSmall().withSize(11).withLetterSpacing(1.4).withColor(AppColors::mutedText()));
  recall->setObjectName(QStringLiteral("review-card-recall"));
  recall->setWordWrap(false);
  caption->addWidget(recall, 0, Qt::AlignVCenter);
  caption->addWidget(shortRule(), 0, Qt::AlignVCenter);
  caption->addStretch(1);
  column->addLayout(caption);
  column->addStretch(1);
  // The hand matches ReviewCardContent::handleDrag, where a click anywhere on the front turns the
  // card.
  scroll->setCursor(Qt::PointingHandCursor);
  return scroll;
}

// ---------------------------------------------------------------- back

QWidget* _buildContextBanner(const QString& sentence) {
  auto* banner = new DecoratedBox(BoxDecoration{.radius = 12,
                                                .color = AppColors::faintSurface(),
                                                .border = BorderSide{.color = AppColors::hairline()}});
  banner->setObjectName(QStringLiteral("review-card-context"));
  banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  // Aligned to the top, so that the icon stays beside the first line when the sentence wraps.
  row->addWidget(new IconView(QStringLiteral("round/subtitles"), AppColors::secondaryText(), 18), 0, Qt::AlignTop);
  auto* text = new QLabel(sentence);
  text->setObjectName(QStringLiteral("review-card-context-text"));
  // A QLabel otherwise guesses the format, and a sentence that contains something like a tag would
  // be shown as markup instead of as written.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  const TextStyle style = TextStyles::bodyMedium().withColor(AppColors::white());
  QFont italic = style.font();
  italic.setItalic(true);
  text->setFont(italic);
  // The label takes only the font from the style, so its colour has to be set through the palette.
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, AppColors::withOpacity(AppColors::white(), 0.85));
  text->setPalette(palette);
  row->addWidget(text, 1);
  return banner;
}

ReviewCardBack::ReviewCardBack(ReviewCardViewModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
  setObjectName(QStringLiteral("review-card-back"));
  const ReviewCardArgs& args = model->args();
  // In place before it is filled: see transparentScrollArea.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* inner = nullptr;
  m_scroll = transparentScrollArea(QStringLiteral("review-card-back-scroll"), &inner);
  layout->addWidget(m_scroll);
  inner->setObjectName(QStringLiteral("review-card-back-content"));
  // The content gets its layout only now that the scroll area sits inside this widget, which was
  // itself created inside the card's body.
  m_column = new QVBoxLayout(inner);
  m_column->setContentsMargins(0, 4, 6, 4);
  m_column->setSpacing(0);
  m_column->setAlignment(Qt::AlignTop);

  auto* answer = new TextView(QStringLiteral("ANSWER"),
                              TextStyles::labelSmall().withSize(11).withLetterSpacing(1.4).withColor(AppColors::mutedText()));
  answer->setObjectName(QStringLiteral("review-card-answer-caption"));
  m_column->addWidget(answer);
  m_column->addSpacing(8);
  auto* heading = new TextView(args.frontText, TextStyles::displayLarge().withSize(30).bold().withColor(AppColors::white()));
  heading->setObjectName(QStringLiteral("review-card-heading"));
  heading->setWordWrap(true);
  m_column->addWidget(heading);
  m_column->addSpacing(kGap);

  // A manual card shows the heading and its written answer only: no sentence, word details or
  // clip. A missing back text is shown as an empty answer.
  if (args.isManual) {
    m_column->addWidget(new ManualReviewAnswer(args.backText.value_or(QString())));
    m_column->addSpacing(kGap);
  } else {
    // The inputs decide whether there is a banner, but the text in it is the model's
    // sentenceText().
    if (args.sourceSentence) {
      m_column->addWidget(_buildContextBanner(model->sentenceText()));
      m_column->addSpacing(kGap);
    }
    // The place of this call matters. The first call appends the details to the end of the column,
    // which puts them between the sentence and the clip; later calls replace them there.
    refreshDetails();
    // Asked first because the card may have no clip at all. The section is made once here and
    // refreshDetails leaves it alone, so new details do not disturb a clip in use.
    if (model->hasClip()) {
      m_column->addWidget(model->clip()->_buildVideoSection());
      m_column->addSpacing(kGap);
    }
  }
  m_column->addStretch(1);
}

void ReviewCardBack::refreshDetails() {
  // The card forwards detailsChanged whatever its kind, so a manual card has to be turned away
  // here.
  if (m_model->args().isManual) return;
  const ReviewCardArgs& args = m_model->args();
  // Put together afresh from the model on each call. The old view is not updated but replaced, and
  // whatever state it held goes with it.
  const WordDetailsViewArgs viewArgs{.details = m_model->storedDetails(),
                                     .dictionaryResult = m_model->dictionaryEntry(),
                                     .dictionaryFailure = m_model->dictionaryFailure(),
                                     .word = args.frontText,
                                     .studyLanguage = args.studyLanguage,
                                     .translationLanguage = args.translationLanguage};
  QWidget* view = PracticeEmbeddedViews::instance().createWordDetailsView(viewArgs);
  // The view must not be null, as its name is read right away. A name the factory gave is kept;
  // only a nameless view gets the default.
  view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("review-card-details") : view->objectName());
  if (m_details) {
    // Swapping in place keeps the view's position; removing and adding it would put it below the
    // clip and the closing stretch.
    m_column->replaceWidget(m_details, view);
    delete m_details;
  } else {
    m_column->addWidget(view);
    m_detailsGap = gap(kGap);
    m_column->addWidget(m_detailsGap);
  }
  m_details = view;
  // The gap shows only when the model has details, so a card without them does not get a further
  // 16 pixels before the clip.
  m_detailsGap->setVisible(m_model->hasWordDetails());
}

// ---------------------------------------------------------------- footer

StyledButton* _buildGradeButton(bool answer) {
  // True gives the button for a known card, false the one for more practice. Neither has a parent
  // yet; the footer sets it.
  StyledButton* button = nullptr;
  if (answer) {
    ButtonStyle style = AppTheme::primaryButtonStyle().withBackground(AppColors::success());
    button = new StyledButton(style, QStringLiteral("I know it"));
    button->setObjectName(QStringLiteral("review-grade-correct"));
    button->setIconName(QStringLiteral("round/check"));
  } else {
    const QColor red = AppColors::error();
    ButtonStyle style = AppTheme::secondaryButtonStyle()
                            .withForeground(red)
                            .withOutline(AppColors::withOpacity(red, 0.55))
                            .withBackground(AppColors::withOpacity(red, 0.06));
    style.compact = false;
    button = new StyledButton(style, QStringLiteral("Need practice"));
    button->setObjectName(QStringLiteral("review-grade-incorrect"));
    button->setIconName(QStringLiteral("round/replay"));
  }
  return button;
}

ReviewCardFooter::ReviewCardFooter(bool isManual, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("review-card-footer"));
  m_show = new StyledButton(AppTheme::primaryButtonStyle(),
                            isManual ? QStringLiteral("Show answer") : QStringLiteral("Show context"), this);
  m_show->setObjectName(QStringLiteral("review-show-answer"));
  m_show->setIconName(QStringLiteral("round/visibility"));
  m_backToWord = new StyledButton(AppTheme::textButtonStyle(), QStringLiteral("Back to word"), this);
  m_backToWord->setObjectName(QStringLiteral("review-back-to-word"));
  m_backToWord->setIconName(QStringLiteral("round/arrow_back"));
  m_incorrect = _buildGradeButton(false);
  m_incorrect->setParent(this);
  m_correct = _buildGradeButton(true);
  m_correct->setParent(this);
  // Both turn buttons send the same signal. The footer does not change sides itself but waits for
  // the model's answer, which arrives through setSide.
  connect(m_show, &QAbstractButton::clicked, this, &ReviewCardFooter::flipRequested);
  connect(m_backToWord, &QAbstractButton::clicked, this, &ReviewCardFooter::flipRequested);
  connect(m_incorrect, &QAbstractButton::clicked, this, [this] { Q_EMIT gradeRequested(false); });
  connect(m_correct, &QAbstractButton::clicked, this, [this] { Q_EMIT gradeRequested(true); });
  // Comes last because it shows, hides and places all four buttons, which must exist by then.
  setSide(false);
}

void ReviewCardFooter::setSide(bool back) {
  // Set before arrange, which picks its layout by it. ReviewCardContent::sync calls this on every
  // model change, often with the same side, and repeating it changes nothing.
  m_back = back;
  m_show->setVisible(!back);
  m_backToWord->setVisible(back);
  m_incorrect->setVisible(back);
  m_correct->setVisible(back);
  arrange(width(), true);
  // The two sides differ in height, so the layout around the footer has to ask again.
  updateGeometry();
}

void ReviewCardFooter::setGrading(bool grading) {
  // Only the grades are locked while one is being handled; the buttons that turn the card stay
  // enabled.
  m_incorrect->setEnabled(!grading);
  m_correct->setEnabled(!grading);
}

// Measures and places in a single pass: it returns the height needed for the width and moves the
// buttons only if apply is set. Because heightForWidth and resizeEvent share it, the height asked
// for and the actual placement cannot drift apart.
int ReviewCardFooter::arrange(int width, bool apply) const {
  auto place = [apply](QWidget* button, int x, int y, int w) {
    // In a very narrow footer the computed width can fall below zero; it is then held at 0.
    if (apply) button->setGeometry(x, y, std::max(0, w), button->sizeHint().height());
  };
  // This height stands for both grade buttons when they are centred and added up, so the other one
  // must not be taller.
  const int buttonHeight = m_correct->sizeHint().height();
  if (!m_back) {
    place(m_show, 0, 0, width);
    return m_show->sizeHint().height();
  }
  const int backWidth = std::min(width, m_backToWord->sizeHint().width());
  const int backHeight = m_backToWord->sizeHint().height();
  switch (ReviewCardViewModel::footerLayout(width)) {
    case ReviewCardFooterLayout::oneRow: {
      // Back to word keeps its natural width and the grades share the rest. In a row 600 wide,
      // with gaps of 12 and a text button of 120, rest is 468 and each grade gets 228: one from
      // 132 to 360, the other from 372 to 600.
      const int rest = width - backWidth - kRowGap;
      const int each = (rest - kRowGap) / 2;
      const int height = std::max(buttonHeight, backHeight);
      // The lower kind of button is centred on the height of the taller one.
      if (apply) m_backToWord->setGeometry(0, (height - backHeight) / 2, backWidth, backHeight);
      place(m_incorrect, backWidth + kRowGap, (height - buttonHeight) / 2, each);
      place(m_correct, width - each, (height - buttonHeight) / 2, each);
      return height;
    }
    case ReviewCardFooterLayout::twoLines: {
      if (apply) m_backToWord->setGeometry(0, 0, backWidth, backHeight);
      const int y = backHeight + kLineGap;
      const int each = (width - kRowGap) / 2;
      place(m_incorrect, 0, y, each);
      // Placed from the right edge, so a pixel lost in the division widens the gap instead of
      // leaving the edge ragged. At width 401 with a gap of 12, each is 194 and the second starts
      // at 207, 13 after the first.
      place(m_correct, width - each, y, each);
      return y + buttonHeight;
    }
    case ReviewCardFooterLayout::stacked:
      break;
  }
  if (apply) m_backToWord->setGeometry(0, 0, backWidth, backHeight);
  // With a text button 32 high, grades 44 high and a line gap of 8, the grades start at 40 and 92
  // and the whole footer is 136 high.
  const int first = backHeight + kLineGap;
  place(m_incorrect, 0, first, width);
  place(m_correct, 0, first + buttonHeight + kLineGap, width);
  return first + 2 * buttonHeight + kLineGap;
}

int ReviewCardFooter::heightForWidth(int width) const { return arrange(width, false); }

QSize ReviewCardFooter::sizeHint() const {
  // The preferred size assumes at least the width of the one-row layout. In a narrower footer the
  // additional height comes from minimumSizeHint, which measures at the real width.
  const int width = std::max(this->width(), ReviewCardViewModel::kOneRowFooterWidth);
  return {width, heightForWidth(width)};
}

// Never measures at width 0. The minimum width of 0 lets the card get as narrow as its window
// requires.
QSize ReviewCardFooter::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void ReviewCardFooter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Without a valid old width, as on the first resize, -1 differs from any real height and the
  // layout is told in any case.
  const int before = event->oldSize().width() > 0 ? heightForWidth(event->oldSize().width()) : -1;
  arrange(event->size().width(), true);
  // The layout is asked again only if the height changed, as when the buttons go from one row to
  // two lines. A resize within the same arrangement costs no further pass.
  if (before != heightForWidth(event->size().width())) updateGeometry();
}
