/*
 * Builds and paints the widgets of a teacher's collections: the folder card, the avatar, the
 * header, the card row and the scrolling page of one collection. The clickable ones share one
 * painted ground and let the mouse pass through their children, so a click anywhere counts for the
 * whole card. The page builds its top block once, in the constructor, and asks for lesson rows by
 * index later. A change of size or bottom inset runs relayout, which places what exists and then
 * calls buildVisible; scrolling calls buildVisible directly. Both work out the row positions, so
 * their arithmetic has to change together.
 */
#include "ui/community/teacher_content_views.h"

#include "ui/community/collection_card.h"
#include "ui/community/community_icons.h"
#include "ui/community/teacher_content_view_model.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

// A named namespace: unity batches join this file with others.
namespace teacher_content_parts {

// Shared by the painted ground and the folder card's mask, so that the cut corners follow the
// drawn ones.
constexpr qreal kContentCardRadius = 12;

// The half-pixel inset keeps the 1-pixel outline inside the widget: at a width of 100 the line is
// centred on 0.5 and 99.5 and covers the outer pixel columns whole, where an outline on the edge
// itself would lose half its width.
void paintCardGround(QWidget* widget, bool hovered) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(hovered ? AppColors::tooltipSurface() : AppColors::surface());
  painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kContentCardRadius,
                          kContentCardRadius);
}

// The view has no parent until the caller's layout takes it.
QWidget* heading(const QString& text, const QString& name) {
  auto* view =
      new TextView(text, TextStyles::titleMedium().withSize(18).bold().withColor(AppColors::white()));
  view->setObjectName(name);
  return view;
}

class LessonPlaceholder final : public QWidget {
 public:
  LessonPlaceholder() {
    setObjectName(QStringLiteral("lesson-placeholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(45, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::collectionPlaceholder());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    // Centres the 22-pixel icon: (45 - 22) / 2.0 = 11.5 from the left and (80 - 22) / 2.0 = 29
    // from the top.
    const QRectF icon((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22);
    AppAssets::paintIcon(painter, QStringLiteral("round/play_arrow"), AppColors::white(), icon, 22);
  }
};

}  // namespace teacher_content_parts

using namespace teacher_content_parts;

// The view comes without a parent, so the caller has to hand it to one, for instance as the
// leading view of a ContentRow.
QWidget* lessonPlaceholder() { return new LessonPlaceholder; }

// ---- the collection card of the list

TeacherFolderCard::TeacherFolderCard(const TeacherFolder& collection, QWidget* parent)
    : HoverClickWidget(parent) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-folder-card-") + collection.id);
  setAccessibleName(collection.title);
  setCursor(Qt::PointingHandCursor);
  m_image = new NetworkImage(this);
  // The picture and the title let the mouse through, so that hover and click reach the card
  // beneath them.
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_image->setDecodeWidth(400);
  if (const std::optional<QString> url = fullServerUrl(collection.thumbnailUrl)) {
    m_image->setUrl(*url);
  } else {
    m_image->setPlaceholder(new IconPlaceholder(QStringLiteral("folder_open"), 56));
  }
  m_title =
      new TextView(collection.title, TextStyles::bodyLarge().bold().withColor(AppColors::white()), this);
  m_title->setObjectName(QStringLiteral("teacher-folder-title"));
  m_title->setMaxLines(1);
  m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TeacherFolderCard::paintEvent(QPaintEvent* event) {
  // The ground goes first, so that anything the base class paints lands on top of it.
  paintCardGround(this, isHovered());
  HoverClickWidget::paintEvent(event);
}

void TeacherFolderCard::resizeEvent(QResizeEvent* event) {
  HoverClickWidget::resizeEvent(event);
  // The picture takes the card's shape at the top (clipped by its corners).
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kContentCardRadius, kContentCardRadius);
  // The mask cuts the child picture as well as the card's own painting, and it is fixed in pixels,
  // so each new size needs a new one.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  // A card 200 high gives the picture 156 and puts the title at 200 - 44 + 12 = 168 with a height
  // of 24, which leaves 8 below it. A card lower than the title strip gives the picture a height
  // of 0, not a negative one.
  m_image->setGeometry(0, 0, width(), std::max(0, height() - kTitleHeight));
  m_title->setGeometry(12, height() - kTitleHeight + 12, width() - 24, kTitleHeight - 20);
}

// ---- the teacher header

TeacherAvatar::TeacherAvatar(const TeacherProfile& profile, int size, QWidget* parent)
    : QWidget(parent), m_initial(TeacherContentViewModel::avatarInitial(profile)) {
  setObjectName(QStringLiteral("teacher-avatar"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(size, size);
  m_image = new NetworkImage(this);
  // Has to follow setFixedSize: there is no layout or resize handler that would place the picture
  // later.
  m_image->setGeometry(rect());
  // Half the side as the radius makes the square picture a circle, matching the ellipse painted
  // beneath it.
  m_image->setCornerRadius(size / 2.0);
  m_image->setDecodeSize(QSize(size, size));
  // The address as the service gave it; one that fails leaves the initial.
  if (profile.avatarUrl && !profile.avatarUrl->isEmpty()) m_image->setUrl(*profile.avatarUrl);
}

void TeacherAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppColors::primary());
  painter.drawEllipse(QRectF(rect()));
  // The initial is skipped only once the picture has loaded, so it shows while loading, after a
  // failure and without an address.
  if (m_image->state() == NetworkImage::State::loaded) return;
  const TextStyle style = TextStyles::titleMedium().bold();
  painter.setFont((m_initialSize > 0 ? style.withSize(m_initialSize) : style).font());
  painter.setPen(AppColors::white());
  painter.drawText(rect(), Qt::AlignCenter, m_initial);
}

TeacherHeader::TeacherHeader(const TeacherProfile& profile, QWidget* parent) : HoverClickWidget(parent) {
  ensureCommunityIcons();
  setObjectName(QStringLiteral("teacher-header"));
  setAccessibleName(profile.displayName());
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  m_avatar = new TeacherAvatar(profile, 48);
  row->addWidget(m_avatar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  auto* name =
      new TextView(profile.displayName(), TextStyles::titleMedium().bold().withColor(AppColors::white()));
  name->setObjectName(QStringLiteral("teacher-header-name"));
  name->setMaxLines(1);
  nameRow->addWidget(name);
  if (profile.isVerified) {
    auto* mark = new IconView(QStringLiteral("round/verified"), AppColors::info(), 17);
    mark->setObjectName(QStringLiteral("teacher-header-verified"));
    nameRow->addWidget(mark);
  }
  // Takes up the spare width, so that the verified mark stays right beside the name.
  nameRow->addStretch();
  texts->addLayout(nameRow);
  auto* handle = new TextView(QLatin1Char('@') + profile.username + QStringLiteral(" · View teacher profile"),
                              TextStyles::bodySmall().withColor(AppColors::secondaryText()));
  handle->setObjectName(QStringLiteral("teacher-header-handle"));
  handle->setMaxLines(1);
  texts->addWidget(handle);
  row->addLayout(texts, 1);
  row->addWidget(new IconView(QStringLiteral("round/chevron_right"), AppColors::secondaryText(), 22));
  // Has to come last: the search finds only widgets already under the header, and those in the
  // nested layouts get their parent when addLayout joins them to the row. A view added later would
  // receive the clicks itself.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TeacherHeader::paintEvent(QPaintEvent* event) {
  paintCardGround(this, isHovered());
  HoverClickWidget::paintEvent(event);
}

// ---- rows

ContentRow::ContentRow(QWidget* leading, const QString& title, const std::optional<QString>& subtitle,
                       QWidget* parent)
    : HoverClickWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(14);
  // The layout makes this row the parent of the leading view, so the row deletes it and the caller
  // must not.
  row->addWidget(leading);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  // Together with the stretch after the texts this centres one or two lines vertically, whatever
  // height the caller gives the row.
  texts->addStretch();
  auto* titleView =
      new TextView(title, TextStyles::bodyLarge().withSize(15).withWeight(600).withColor(AppColors::white()));
  titleView->setObjectName(QStringLiteral("content-row-title"));
  titleView->setMaxLines(1);
  texts->addWidget(titleView);
  if (subtitle) {
    auto* line = new TextView(*subtitle, TextStyles::bodySmall().withColor(AppColors::secondaryText()));
    line->setObjectName(QStringLiteral("content-row-subtitle"));
    line->setMaxLines(1);
    texts->addWidget(line);
  }
  texts->addStretch();
  row->addLayout(texts, 1);
  row->addWidget(new IconView(QStringLiteral("round/chevron_right"), AppColors::secondaryText(), 22));
  // Also reaches the leading view the caller passed in and its children, so that they do not
  // swallow clicks.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Reads the text back from the title view, found by its object name; renaming that view makes this
// return an empty string.
QString ContentRow::title() const {
  auto* view = findChild<TextView*>(QStringLiteral("content-row-title"));
  return view ? view->text() : QString();
}

void ContentRow::paintEvent(QPaintEvent* event) {
  paintCardGround(this, isHovered());
  HoverClickWidget::paintEvent(event);
}

// ---- the list of one collection

FolderContentList::FolderContentList(const FolderContentParts& parts, RowBuilder rows, QWidget* parent)
    : QScrollArea(parent), m_rows(std::move(rows)), m_rowCount(parts.locked ? 0 : parts.lessonCount) {
  setObjectName(QStringLiteral("teacher-folder-content"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // relayout sets the content's size itself; with a resizable widget the scroll area would
  // override it.
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  m_content = new QWidget;
  setWidget(m_content);
  // setWidget fills the content's background; the rows sit on the page.
  m_content->setAutoFillBackground(false);
  m_top = buildTop(parts);
  m_top->setParent(m_content);
  // One slot per lesson row, null until buildVisible fills it. A locked collection has a row count
  // of 0 whatever its lesson count, so the row builder is not called for it.
  m_built = QList<QWidget*>(m_rowCount, nullptr);
  // Connected once m_top and m_built exist, since buildVisible reads both.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FolderContentList::buildVisible);
}

// Runs once, from the constructor, so changed data needs a new list. The callbacks are copied into
// the connections and called without a check, so the callback of each clickable part that is shown
// has to be set.
QWidget* FolderContentList::buildTop(const FolderContentParts& parts) {
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("teacher-folder-top"));
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (parts.profile) {
    auto* header = new TeacherHeader(*parts.profile);
    connect(header, &TeacherHeader::clicked, this, parts.onProfile);
    column->addWidget(header);
  }
  if (parts.description && !parts.description->isEmpty()) {
    auto* description =
        new TextView(*parts.description, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    description->setObjectName(QStringLiteral("teacher-folder-description"));
    column->addWidget(description);
  }
  if (parts.locked) {
    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("teacher-locked-notice"));
    // The selector names this frame alone, so that the views inside it do not get the border too.
    // HexArgb carries the alpha of the theme colours into the style sheet.
    notice->setStyleSheet(
        QStringLiteral(
            "#teacher-locked-notice { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppColors::surface().name(QColor::HexArgb), AppColors::hairline().name(QColor::HexArgb)));
    auto* inner = new QVBoxLayout(notice);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(14);
    inner->addWidget(new IconView(QStringLiteral("round/lock"), AppColors::secondaryText(), 42), 0,
                     Qt::AlignHCenter);
    auto* text = new TextView(QStringLiteral("This collection is for approved members."),
                              TextStyles::bodyLarge().withColor(AppColors::white()));
    text->setAlignment(Qt::AlignHCenter);
    inner->addWidget(text);
    StyledButton* button = nullptr;
    // The pending button is disabled and has no connection, so a second request cannot start from
    // here.
    if (parts.requestPending) {
      button = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Request pending"));
      button->setEnabled(false);
    } else {
      button = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Request membership"));
      connect(button, &StyledButton::clicked, this, parts.onRequestMembership);
    }
    button->setObjectName(QStringLiteral("teacher-membership-button"));
    inner->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(notice);
  } else {
    if (!parts.subfolders.isEmpty()) {
      column->addWidget(
          heading(QStringLiteral("Collections"), QStringLiteral("teacher-collections-heading")));
      for (const TeacherFolder& subfolder : parts.subfolders) {
        auto* row = new ContentRow(new IconView(QStringLiteral("round/folder"), AppColors::primary(), 26),
                                   subfolder.title, std::nullopt);
        row->setObjectName(QStringLiteral("teacher-subfolder-") + subfolder.id);
        row->setFixedHeight(56);
        // Copies the callback and the sub-collection, because parts is only a reference and the
        // click comes long after the constructor has returned.
        connect(row, &ContentRow::clicked, this, [on = parts.onSubfolder, subfolder] { on(subfolder); });
        column->addWidget(row);
      }
    }
    column->addWidget(heading(QStringLiteral("Lessons"), QStringLiteral("teacher-lessons-heading")));
    if (parts.lessonCount == 0) {
      auto* none = new TextView(QStringLiteral("No published lessons in this collection."),
                                TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
      none->setObjectName(QStringLiteral("teacher-no-lessons"));
      column->addWidget(none);
    }
  }
  return top;
}

// The inset becomes empty space below the last row, inside the scrolled content.
void FolderContentList::setBottomInset(int inset) {
  if (inset == m_bottomInset) return;
  m_bottomInset = inset;
  relayout();
}

// Null means either an index out of range or a row that has not been built yet.
QWidget* FolderContentList::rowAt(int index) const {
  return index >= 0 && index < m_built.size() ? m_built.at(index) : nullptr;
}

int FolderContentList::builtRowCount() const {
  return int(std::count_if(m_built.cbegin(), m_built.cend(), [](QWidget* row) { return row != nullptr; }));
}

void FolderContentList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void FolderContentList::relayout() {
  const int width = viewport()->width();
  const int inner = std::max(0, width - 2 * kPadding);
  // Wrapped text makes the block taller as the view gets narrower, so its height is asked for the
  // inner width; the size hint serves only when the height does not depend on the width.
  const int topHeight =
      m_top->hasHeightForWidth() ? m_top->heightForWidth(inner) : m_top->sizeHint().height();
  m_top->setGeometry(kPadding, kPadding, inner, topHeight);
  const int rowsTop = kPadding + topHeight + (m_rowCount > 0 ? 12 : 0);
  for (int i = 0; i < m_built.size(); ++i) {
    if (m_built.at(i))
      m_built.at(i)->setGeometry(kPadding, rowsTop + i * (kRowHeight + kRowGap), inner, kRowHeight);
  }
  // No gap follows the last row: 3 rows take 3 * 104 - 8 = 304. Under a top block 150 high they
  // start at 20 + 150 + 12 = 182, and the content is 182 + 304 + 20 = 506 high before the inset.
  const int rowsHeight = m_rowCount > 0 ? m_rowCount * (kRowHeight + kRowGap) - kRowGap : 0;
  m_content->resize(width, rowsTop + rowsHeight + kPadding + m_bottomInset);
  // A taller view can bring unbuilt rows within reach without any scrolling.
  buildVisible();
}

// Fills the empty slots near the view and skips the filled ones. Built rows are kept when they
// scroll away, so each row is made once and relayout goes on placing it.
void FolderContentList::buildVisible() {
  if (m_rowCount == 0 || !m_rows) return;
  // QRect::bottom() is y + height - 1, hence the + 1. The result has to equal rowsTop in relayout,
  // or new rows would not line up with those placed there.
  const int rowsTop = m_top->geometry().bottom() + 1 + 12;
  const int step = kRowHeight + kRowGap;
  const int viewTop = verticalScrollBar()->value();
  const int viewBottom = viewTop + viewport()->height();
  // A screenful ahead in both directions, so that scrolling finds rows made.
  const int reach = viewport()->height();
  // With a view 600 high scrolled to 2000 and rows starting at 182, first is (2000 - 600 - 182) /
  // 104 = 11 and last is (2600 + 600 - 182) / 104 = 29. Near the top the first index would be
  // negative and is held at 0; near the end the last is held at the final row.
  const int first = std::max(0, (viewTop - reach - rowsTop) / step);
  const int last = std::min(m_rowCount - 1, (viewBottom + reach - rowsTop) / step);
  const int inner = std::max(0, viewport()->width() - 2 * kPadding);
  for (int i = first; i <= last; ++i) {
    if (m_built.at(i)) continue;
    QWidget* row = m_rows(i);
    // The slot stays null, so the builder is asked for this row again at the next scroll or resize
    // within reach.
    if (!row) continue;
    row->setParent(m_content);
    row->setGeometry(kPadding, rowsTop + i * step, inner, kRowHeight);
    // A child that joins an already visible parent stays hidden until it is shown explicitly.
    row->show();
    m_built[i] = row;
  }
}
