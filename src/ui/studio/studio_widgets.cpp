/*
 * Builds three parts of Creator Studio's pages: a centred empty-state message, the header of an
 * open collection, and a grid that creates its cells only as they come near the visible area. The
 * first two are assembled once in their constructors from the values passed in. The grid keeps one
 * slot per item, null until its cell is built, and scrolling, resizing and showing all lead to
 * buildVisible(), which fills the slots in reach. Its height and cell positions come from the same
 * column count and cell ratio, and the two have to agree for the last row to fit.
 */
#include "ui/studio/studio_widgets.h"

#include "core/library/video.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/network_image.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/studio/folder_gradient.h"
#include "ui/studio/studio_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Width over height of a cell: one 240 px wide is 200 px high.
constexpr double kCellRatio = 1.2;
constexpr qreal kHeaderRadius = 16;

// "#tag" on a faint accent ground (`_tagChip`).
QWidget* tagChip(const QString& tag) {
  BoxDecoration look;
  look.radius = 10;
  look.color = AppColors::withOpacity(AppColors::primary(), 0.18);
  auto* chip = new DecoratedBox(look);
  chip->setObjectName(QStringLiteral("studio-tag-chip"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 8, 3);
  auto* text =
      new TextView(QStringLiteral("#") + tag, TextStyles::labelSmall().withColor(AppColors::white()));
  text->setMaxLines(1);
  row->addWidget(text);
  return chip;
}

}  // namespace

StudioEmptyState::StudioEmptyState(const QString& icon, const QString& title, const QString& message,
                                   std::optional<Button> button, QWidget* parent)
    : QWidget(parent) {
  ensureStudioIcons();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  // Together with the stretch at the end of the column this keeps the content vertically centred.
  column->addStretch();
  auto* symbol = new IconView(icon, AppColors::mutedText(), 64);
  symbol->setObjectName(QStringLiteral("studio-empty-icon"));
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  auto* heading = new TextView(title, TextStyles::titleLarge().bold().withColor(AppColors::white()));
  heading->setObjectName(QStringLiteral("studio-empty-title"));
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  auto* text = new TextView(message, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  text->setObjectName(QStringLiteral("studio-empty-message"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  if (button) {
    column->addSpacing(8);
    m_button = new StyledButton(AppTheme::primaryButtonStyle(), button->label);
    m_button->setObjectName(QStringLiteral("studio-empty-button"));
    m_button->setIconName(button->icon);
    // Copies the callback into the connection, because the button parameter no longer exists once
    // the constructor has returned.
    connect(m_button, &StyledButton::clicked, this, [onPressed = button->onPressed] {
      if (onPressed) onPressed();
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
  }
  column->addStretch();
}

StudioFolderHeader::StudioFolderHeader(const TeacherFolder& folder, QWidget* parent) : QWidget(parent) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("studio-folder-header"));
  // Never taller than its content: the list's spare height goes below the grids.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(16);

  m_thumbnail = new NetworkImage;
  m_thumbnail->setObjectName(QStringLiteral("studio-header-thumbnail"));
  m_thumbnail->setFixedSize(kThumbSize, kThumbSize);
  m_thumbnail->setCornerRadius(12);
  m_thumbnail->setDecodeSize(QSize(kThumbSize, kThumbSize));
  m_thumbnail->setPlaceholder(new FolderGradient(12, 32));
  m_thumbnail->setUrl(fullServerUrl(folder.thumbnailUrl).value_or(QString()));
  row->addWidget(m_thumbnail, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* title = new TextView(folder.title, TextStyles::titleLarge().bold().withColor(AppColors::white()));
  title->setObjectName(QStringLiteral("studio-header-title"));
  title->setMaxLines(2);
  column->addWidget(title);
  const QString description = folder.description.value_or(QString());
  if (!description.isEmpty()) {
    auto* text = new TextView(description, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    text->setObjectName(QStringLiteral("studio-header-description"));
    text->setMaxLines(3);
    column->addWidget(text);
  }
  const QStringList tags = folder.tagList();
  if (!tags.isEmpty()) {
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    for (const QString& tag : tags) {
      flow->addWidget(tagChip(tag));
      // Records the same text the chip shows, in the same order.
      m_chips << QStringLiteral("#") + tag;
    }
    column->addWidget(chips);
  }
  // Takes up the spare height when the picture is taller than the texts, so that these stay at the
  // top.
  column->addStretch();
  // The stretch factor gives the texts the spare width and pushes the eye symbol to the right
  // edge.
  row->addLayout(column, 1);

  const bool published = folder.isPublished;
  auto* eye =
      new IconView(published ? QStringLiteral("round/visibility") : QStringLiteral("filled/visibility_off"),
                   published ? AppColors::success() : AppColors::mutedText(), 24);
  eye->setObjectName(published ? QStringLiteral("studio-header-published")
                               : QStringLiteral("studio-header-unpublished"));
  row->addWidget(eye, 0, Qt::AlignTop);
}

void StudioFolderHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeaderRadius, kHeaderRadius);
  painter.fillPath(shape, AppColors::surface());
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.drawPath(shape);
}

// A negative count is treated as zero. No cell is built here: the slots start as null, and the
// builder is first called when the section is visible and has a width. The size policy has to
// announce height-for-width, or layouts would not ask heightForWidth() for the grid's height.
StudioGridSection::StudioGridSection(QScrollArea* area, int count, CellBuilder builder, QWidget* parent)
    : QWidget(parent), m_area(area), m_count(std::max(0, count)), m_builder(std::move(builder)) {
  m_cells.resize(m_count, nullptr);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (m_area)
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &StudioGridSection::buildVisible);
}

// Depends on the width of the window, not of the section. At least 1, because the other methods
// divide by it.
int StudioGridSection::columnCount() const {
  return std::max(1, AppTheme::gridColumnCount(windowWidthOf(this)));
}

int StudioGridSection::builtCount() const {
  return int(std::count_if(m_cells.begin(), m_cells.end(), [](QWidget* cell) { return cell != nullptr; }));
}

// Rounds the number of rows up: 7 items in 3 columns make (7 + 2) / 3 = 3 rows, and at a width of
// 600 the cells are 200 wide, so the height is 3 * 200 / 1.2 = 500. No items give a height of 0.
int StudioGridSection::heightForWidth(int width) const {
  const int columns = columnCount();
  const int rows = (m_count + columns - 1) / columns;
  return int(std::ceil(rows * (width / double(columns)) / kCellRatio));
}

QSize StudioGridSection::sizeHint() const {
  const int width = std::max(this->width(), 600);
  return QSize(width, heightForWidth(width));
}

// Rounds the edges rather than the sizes, so neighbouring cells share an edge without gap or
// overlap. A width of 100 in 3 columns has edges at 0, 33, 67 and 100, hence cells 33, 34 and 33
// px wide.
QRect StudioGridSection::cellRect(int index) const {
  const int columns = columnCount();
  const double cellWidth = width() / double(columns);
  const double cellHeight = cellWidth / kCellRatio;
  const int row = index / columns;
  const int column = index % columns;
  const int left = int(std::round(column * cellWidth));
  const int right = int(std::round((column + 1) * cellWidth));
  const int top = int(std::round(row * cellHeight));
  const int bottom = int(std::round((row + 1) * cellHeight));
  return QRect(left, top, right - left, bottom - top);
}

void StudioGridSection::placeCells() {
  for (int i = 0; i < m_count; ++i) {
    if (m_cells.at(i)) m_cells.at(i)->setGeometry(cellRect(i));
  }
}

// Safe to call repeatedly, since a filled slot is skipped and a built cell is kept when it scrolls
// out of view. Before the section is shown or has a width it does nothing; showEvent and
// resizeEvent call it again.
void StudioGridSection::buildVisible() {
  if (m_count == 0 || !m_builder || width() <= 0 || !isVisible()) return;
  QRect visible = rect();
  if (m_area) {
    const QWidget* viewport = m_area->viewport();
    // The viewport's rectangle in this section's coordinates; mapFrom() requires the section to be
    // a descendant of the viewport. With 500 px of the section scrolled past the top, it begins at
    // y = 500.
    const QRect shown(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    // One row beyond each edge, so that a small scroll shows built cells.
    const int margin = cellRect(0).height();
    // With cells 200 px high and a viewport showing 500 to 1100, cells touching 300 to 1300 are
    // built, cut to the section's own bounds.
    visible = shown.adjusted(0, -margin, 0, margin).intersected(rect());
    if (visible.isEmpty()) return;
  }
  for (int i = 0; i < m_count; ++i) {
    if (m_cells.at(i)) continue;
    const QRect cell = cellRect(i);
    if (!cell.intersects(visible)) continue;
    QWidget* widget = m_builder(i);
    // The slot stays null, so the builder is asked again at the next pass.
    if (!widget) continue;
    // Makes the section the cell's owner. setParent() also hides the widget, which is why show()
    // has to follow.
    widget->setParent(this);
    widget->setGeometry(cell);
    widget->show();
    m_cells[i] = widget;
  }
}

void StudioGridSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Moves the existing cells first, then builds those that the new size has brought into reach.
  placeCells();
  buildVisible();
}

void StudioGridSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  buildVisible();
}
