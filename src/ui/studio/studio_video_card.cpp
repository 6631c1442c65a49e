/*
 * Draws and runs the card of one lesson: layered child widgets over a picture or placeholder, with
 * a tap opening the lesson and a menu for the other actions. The constructor creates the children
 * that the lesson's data calls for, and resizeEvent positions them and fixes their stacking, so an
 * optional child that is null has to be checked there. Decorative children let the mouse through,
 * which leaves the card to recognise the tap, while the menu button handles its own clicks. Menu
 * values travel from menuEntries() through buildMenu() to choose(), which calls the matching
 * callback in m_args.
 */
#include "ui/studio/studio_video_card.h"

#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"
#include "ui/library/video_card.h"
#include "ui/studio/edit_video_dialog_model.h"
#include "ui/studio/studio_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal kLessonCardRadius = 12;
constexpr int kLessonCardInset = 12;
constexpr int kLessonMenuDisc = 32;
constexpr int kPlayBadge = 44;
// Used both by LessonChips when painting and by resizeEvent when reserving the line, so the two
// stay in step.
constexpr int kChipHeight = 20;
constexpr int kLessonDecodeWidth = 400;

// The rounded outline lies 2 px inside the given rectangle. The shade and the placeholder both
// fill it, and resizeEvent insets the picture by the same 2 px, so the edges of the layers
// coincide.
QPainterPath lessonShape(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect.adjusted(2, 2, -2, -2), kLessonCardRadius, kLessonCardRadius);
  return path;
}

// The darkening towards the bottom edge, under the title and the tags.
class LessonShade final : public QWidget {
 public:
  explicit LessonShade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height());
    // Clear down to 40 % of the height, then darker towards the bottom: on a card 200 px high the
    // darkening starts at y = 80.
    shade.setColorAt(0.4, Qt::transparent);
    shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.88));
    painter.fillPath(lessonShape(rect()), shade);
  }
};

// A circle with a play symbol; the tap goes through to the card.
class LessonPlayBadge final : public QWidget {
 public:
  explicit LessonPlayBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("studio-lesson-play"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kPlayBadge, kPlayBadge);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.35), 1));
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.5));
    // Half a pixel inwards, so that the 1 px outline is not clipped at the widget's edge.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal icon = 26;
    AppAssets::paintIcon(painter, QStringLiteral("round/play_arrow"), AppColors::white(),
                         QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), icon);
  }
};

class LessonDuration final : public QWidget {
 public:
  // The badge takes its size once from the text: 7 px of space at either side and 3 px above and
  // below. The text has no setter, so the size never needs to be worked out again.
  LessonDuration(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
    setObjectName(QStringLiteral("studio-lesson-duration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QFontMetrics metrics(style().font());
    resize(metrics.horizontalAdvance(m_text) + 14, metrics.height() + 6);
  }
  const QString& text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::black(), 0.7));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(style().font());
    painter.setPen(AppColors::white());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
  }

 private:
  // Measuring and painting share this style, otherwise the text could outgrow the badge. Within
  // this class the name hides QWidget::style().
  static TextStyle style() { return TextStyles::labelSmall().withSize(11).withWeight(600); }
  QString m_text;
};

// The first tags as "#tag" chips on one line; a chip that does not fit is
// cut with an ellipsis, and any after it are left out.
class LessonChips final : public QWidget {
 public:
  LessonChips(QStringList texts, QWidget* parent) : QWidget(parent), m_texts(std::move(texts)) {
    setObjectName(QStringLiteral("studio-lesson-tags"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QStringList& texts() const { return m_texts; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle look = TextStyles::labelSmall().withSize(11).withColor(AppColors::white());
    painter.setFont(look.font());
    const QFontMetrics metrics = painter.fontMetrics();
    qreal x = 0;
    for (const QString& text : m_texts) {
      // The 16 px are the chip's own padding, 8 at each end. On a 200 px line, a first text 60 px
      // wide makes a chip of 76, the next starts at x = 82, and its text has 200 - 82 - 16 = 102
      // px.
      const qreal room = width() - x - 16;
      // A chip cut to "#…" tells nothing: it is left out.
      if (room < metrics.horizontalAdvance(QStringLiteral("#ab\u2026"))) break;
      const QString shown = metrics.elidedText(text, Qt::ElideRight, int(room));
      const qreal chipWidth = metrics.horizontalAdvance(shown) + 16;
      const QRectF chip(x, 0, chipWidth, kChipHeight);
      painter.setPen(Qt::NoPen);
      painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.35));
      painter.drawRoundedRect(chip, kChipHeight / 2.0, kChipHeight / 2.0);
      painter.setPen(look.color);
      painter.drawText(chip, Qt::AlignCenter, shown);
      x += chipWidth + 6;
      // A shortened chip has used up the line, so the loop ends here.
      if (shown != text) break;
    }
  }

 private:
  QStringList m_texts;
};

}  // namespace

VideoPlaceholder::VideoPlaceholder(QWidget* parent) : QWidget(parent) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-video-placeholder"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VideoPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = lessonShape(rect());
  QLinearGradient ground(0, 0, width(), height());
  ground.setColorAt(0, AppColors::collectionPlaceholder());
  ground.setColorAt(1, AppColors::deepSurface());
  painter.fillPath(shape, ground);
  // Large and faint, so that the play badge sits on it.
  const qreal icon = std::min(width(), height()) * 0.6;
  AppAssets::paintIcon(painter, QStringLiteral("round/movie"),
                       AppColors::withOpacity(AppColors::white(), 0.1),
                       QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), icon);
}

// Rounds to whole seconds before splitting, so that seconds cannot round up to 60 on their own:
// 3599.5 becomes 3600 and reads "60:00", not "59:60". Hours are not split off, so 7265 reads
// "121:05". A missing, infinite, NaN, zero or negative duration gives no label, but 0.3 is above
// zero and gives "00:00".
std::optional<QString> StudioVideoCard::_durationLabel(const Video& video) {
  if (!video.duration || !std::isfinite(*video.duration) || *video.duration <= 0) return std::nullopt;
  // In doubles: a duration past the range of a whole number still reads as
  // a long minute count rather than overflowing.
  const double total = std::floor(*video.duration + 0.5);
  const double minutes = std::floor(total / 60);
  const int seconds = int(total - minutes * 60);
  QString minuteText = QString::number(minutes, 'f', 0);
  if (minuteText.size() < 2) minuteText.prepend(QLatin1Char('0'));
  return minuteText + QLatin1Char(':') + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString StudioVideoCard::titleOf(const Video& video) {
  return video.title && !video.title->isEmpty() ? *video.title : QStringLiteral("Untitled lesson");
}

QList<QPair<QString, QString>> StudioVideoCard::menuEntries() {
  return {{QStringLiteral("Edit"), QStringLiteral("edit")},
          {QStringLiteral("Cut"), QStringLiteral("cut")},
          {QStringLiteral("Delete"), QStringLiteral("delete")}};
}

StudioVideoCard::StudioVideoCard(StudioLessonCardArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-lesson-") + m_args.video.id);
  setCursor(Qt::PointingHandCursor);

  const std::optional<QString> url = m_args.video.fullThumbnailUrl();
  // Either m_image or m_placeholder is set, never both. An empty address counts as no picture.
  // With a picture, the placeholder is handed to the image view and m_placeholder stays null, so
  // resizeEvent does not position it.
  if (url && !url->isEmpty()) {
    m_image = new NetworkImage(this);
    m_image->setObjectName(QStringLiteral("studio-lesson-thumbnail"));
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setCornerRadius(kLessonCardRadius);
    m_image->setDecodeWidth(kLessonDecodeWidth);
    // Shown while it loads and when it fails.
    m_image->setPlaceholder(new VideoPlaceholder);
    m_image->setUrl(*url);
  } else {
    m_placeholder = new VideoPlaceholder(this);
  }
  m_play = new LessonPlayBadge(this);
  if (const std::optional<QString> label = _durationLabel(m_args.video))
    m_duration = new LessonDuration(*label, this);

  m_shade = new LessonShade(this);
  m_title = new TextView(titleOf(m_args.video),
                         TextStyles::bodyMedium().withSize(14).bold().withColor(AppColors::white()), this);
  m_title->setObjectName(QStringLiteral("studio-lesson-title"));
  m_title->setMaxLines(2);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
  const QStringList tags = lessonTags(m_args.video);
  if (!tags.isEmpty()) {
    QStringList shown;
    // mid() copes with a shorter list: four tags a, b, c, d give #a, #b, #c, while a single tag
    // gives one chip.
    for (const QString& tag : tags.mid(0, kShownTags)) shown << QStringLiteral("#") + tag;
    m_chips = new LessonChips(shown, this);
  }

  BoxDecoration disc;
  disc.radius = kLessonMenuDisc / 2.0;
  disc.color = AppColors::withOpacity(AppColors::black(), 0.55);
  // Unlike the card's other children, the disc is not made transparent for the mouse, because the
  // button inside it has to receive clicks that must not open the lesson.
  m_menuDisc = new DecoratedBox(disc, this);
  m_menuDisc->resize(kLessonMenuDisc, kLessonMenuDisc);
  m_menuButton =
      new IconButton(QStringLiteral("round/more_vert"), QStringLiteral("Lesson options"), m_menuDisc);
  m_menuButton->setObjectName(QStringLiteral("studio-lesson-menu"));
  m_menuButton->setIconColor(AppColors::white());
  m_menuButton->setButtonSize(kLessonMenuDisc);
  m_menuButton->setIconPixelSize(20);
  connect(m_menuButton, &IconButton::clicked, this, [this] {
    QMenu* menu = buildMenu();
    // Each click builds a new menu, and popup() returns while it is still open. The menu therefore
    // has to delete itself on closing, or one more would pile up with each click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
  });
}

// The cast holds because m_chips is only ever set to a LessonChips. The texts are the full ones,
// even where painting shortens a chip or leaves it out for lack of room.
QStringList StudioVideoCard::chipTexts() const {
  return m_chips ? static_cast<LessonChips*>(m_chips)->texts() : QStringList();
}

// Asks the image view for its state on each call, so the answer changes from true to false once
// the picture has loaded.
bool StudioVideoCard::showsPlaceholder() const {
  return !m_image || m_image->state() != NetworkImage::State::loaded;
}

QString StudioVideoCard::durationText() const {
  return m_duration ? static_cast<LessonDuration*>(m_duration)->text() : QString();
}

// The entries lead back to choose() through a callback that captures this card, so the menu must
// not be used after the card is gone.
QMenu* StudioVideoCard::buildMenu() {
  QMenu* menu = buildCardMenu(this, menuEntries(), [this](const QString& value) { choose(value); });
  menu->setObjectName(QStringLiteral("studio-lesson-options"));
  return menu;
}

// An unknown value, or an action whose callback is empty, does nothing.
void StudioVideoCard::choose(const QString& value) {
  if (value == QLatin1String("edit") && m_args.onEdit)
    m_args.onEdit();
  else if (value == QLatin1String("cut") && m_args.onCut)
    m_args.onCut();
  else if (value == QLatin1String("delete") && m_args.onDelete)
    m_args.onDelete();
}

void StudioVideoCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_image) m_image->setGeometry(rect().adjusted(2, 2, -2, -2));
  // Takes the full rectangle, because the placeholder's outline already applies the 2 px inset
  // that the picture gets through its geometry.
  if (m_placeholder) m_placeholder->setGeometry(rect());
  m_shade->setGeometry(rect());
  m_play->move(width() / 2 - kPlayBadge / 2, height() / 2 - kPlayBadge / 2);
  if (m_duration) m_duration->move(10, 10);
  m_menuDisc->move(width() - kLessonMenuDisc - 8, 8);
  const int textWidth = std::max(0, width() - 2 * kLessonCardInset);
  // The text is stacked upwards from this edge. With a height of 200 it starts at 188; chips take
  // 168 to 188 and move it to 162, so a title 34 px high begins at 128. Without chips the title
  // ends at 188.
  int bottom = height() - kLessonCardInset;
  if (m_chips) {
    m_chips->setGeometry(kLessonCardInset, bottom - kChipHeight, textWidth, kChipHeight);
    bottom -= kChipHeight + 6;
  }
  const int titleHeight = m_title->heightForWidth(textWidth);
  m_title->setGeometry(kLessonCardInset, bottom - titleHeight, textWidth, titleHeight);
  // Each raise() puts a widget on top of those before it. The picture or placeholder is not raised
  // and stays at the bottom, the shade covers it, and the play badge, texts and menu disc come
  // above the shade undimmed.
  m_shade->raise();
  m_play->raise();
  m_title->raise();
  if (m_chips) m_chips->raise();
  if (m_duration) m_duration->raise();
  m_menuDisc->raise();
}

void StudioVideoCard::mousePressEvent(QMouseEvent* event) {
  // Another button clears the flag, so pressing it while the left one is held cancels the tap.
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void StudioVideoCard::mouseReleaseEvent(QMouseEvent* event) {
  // The release must come from the left button and lie inside the card; dragging off before
  // letting go cancels the tap.
  const bool tap =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  if (tap && m_args.onOpen) m_args.onOpen();
}
