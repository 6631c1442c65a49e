/*
 * Each clickable piece here derives from HoverClickWidget and paints its own ground from that
 * widget's hover and selection state. Clicks leave as signals or as the callbacks in
 * VocabularyCardParams. A tab click only emits tabSelected, which the frame passes on, and the
 * page changes when the owner answers with the frame's setSelected, which moves the bar and the
 * stacked page together. The empty, loading and list builders return widgets without a parent, so
 * the caller has to place or own them.
 */
#include "ui/vocabulary/vocabulary_widgets.h"

#include "core/vocabulary/vocabulary_search.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"
#include "ui/vocabulary/vocabulary_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// One tab of the bar. It paints no ground while it is neither selected nor hovered, so the bar's
// own pill shows through.
class TabButton final : public HoverClickWidget {
 public:
  TabButton(const QString& icon, const QString& text, QWidget* parent)
      : HoverClickWidget(parent, QAccessible::PageTab) {
    setSelectable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusRingRadius(-1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // This stretch and the one after the label keep the pair centred, as the bar gives its tabs
    // equal shares of the width.
    row->addStretch(1);
    m_icon = new IconView(icon, AppColors::secondaryText(), 18, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_label = new TextView(text, TextStyles::labelLarge(), this);
    m_label->setWordWrap(false);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setAccessibleName(text);
  }
  // Sets the selected state together with the colours and weight that belong to it. paintEvent
  // reads the state back through isSelectedItem, so the pill and the text on it change at once.
  void setShown(bool shown) {
    setSelectedItem(shown);
    const QColor color = shown ? AppColors::white() : AppColors::secondaryText();
    m_icon->setColor(color);
    m_label->setStyle(TextStyles::labelLarge().withColor(color).withWeight(shown ? 600 : 500));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!isSelectedItem() && !isHovered()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Selection wins over hover: pointing at the selected tab does not change its fill.
    painter.setBrush(isSelectedItem() ? AppColors::primary() : AppColors::faintSurface());
    // Half the height as radius makes the ends full half circles. A tab 40 pixels high gives a box
    // of 38 and a radius of 19.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }

 private:
  IconView* m_icon;
  TextView* m_label;
};

// A small rounded box tinted with `color`, holding its children in a row.
class Chip final : public HoverClickWidget {
 public:
  Chip(const QColor& color, QWidget* parent) : HoverClickWidget(parent), m_color(color) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    // Maximum keeps the chip from growing past its content when the row has room to spare, so the
    // tint hugs the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  // The cast holds because the constructor installs a QHBoxLayout; a chip given another layout
  // would break it.
  QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only a chip that can be pressed answers the pointer. One set to not activatable keeps the
    // 0.16 tint even when hovered.
    painter.setBrush(AppColors::withOpacity(m_color, isHovered() && isActivatable() ? 0.28 : 0.16));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }

 private:
  QColor m_color;
};

// For texts that must not add height when they are long, since the list gives its cards one fixed
// height.
TextView* oneLine(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* view = new TextView(text, style, parent);
  view->setWordWrap(false);
  view->setMaxLines(1);
  return view;
}

}  // namespace

// ---- tab bar and frame

VocabularyTabBar::VocabularyTabBar(QWidget* parent) : QWidget(parent) {
  ensureVocabularyIcons();
  setObjectName(QStringLiteral("vocab-tab-bar"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  const std::pair<const char*, const char*> tabs[] = {{"filled/bookmark", "Saved"}, {"search", "Search"}};
  for (const auto& [icon, text] : tabs) {
    auto* tab = new TabButton(QLatin1String(icon), QLatin1String(text), this);
    tab->setObjectName(QStringLiteral("vocab-tab-") + QString::fromLatin1(text).toLower());
    // Taken before the tab is appended, so Saved gets 0 and Search gets 1. The lambda keeps its
    // own copy, and the numbers have to match the page order in VocabularyPanelFrame.
    const int index = int(m_tabs.size());
    connect(tab, &HoverClickWidget::clicked, this, [this, index] { Q_EMIT tabSelected(index); });
    row->addWidget(tab, 1);
    m_tabs << tab;
  }
  // m_selected already starts at 0, but the tabs have not been through setShown yet; this gives
  // them their first colours and weights.
  setSelected(0);
}

// Emits nothing, so an owner can call it in answer to tabSelected without starting a loop. An
// index outside the tabs leaves none of them shown as selected. The cast relies on m_tabs being
// filled with TabButtons in the constructor.
void VocabularyTabBar::setSelected(int index) {
  m_selected = index;
  for (int i = 0; i < m_tabs.size(); ++i) static_cast<TabButton*>(m_tabs[i])->setShown(i == index);
}

void VocabularyTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(AppColors::hairline(), 1));
  painter.setBrush(AppColors::faintSurface());
  // The half-pixel inset puts the middle of the one-pixel pen on pixel centres, so the outline is
  // even and is not cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

VocabularyPanelFrame::VocabularyPanelFrame(QWidget* savedPage, QWidget* searchPage, QWidget* parent)
    : QWidget(parent),
      m_column(new QVBoxLayout(this)),
      m_tabBar(new VocabularyTabBar(this)),
      m_pages(new QStackedWidget(this)) {
  m_column->setSpacing(12);
  m_column->addWidget(m_tabBar);
  // The stack takes ownership of both pages. Their order is their index: saved is 0 and search is
  // 1, as in the tab bar.
  m_pages->addWidget(savedPage);
  m_pages->addWidget(searchPage);
  m_column->addWidget(m_pages, 1);
  // The widget has not been laid out at this point, so this margin is provisional; resizeEvent
  // corrects it when the real width arrives.
  const int margin = outerMargin();
  m_column->setContentsMargins(margin, margin, margin, margin);
  // Only forwarded. Neither the bar nor the stack moves until setSelected is called.
  connect(m_tabBar, &VocabularyTabBar::tabSelected, this, &VocabularyPanelFrame::tabSelected);
}

void VocabularyPanelFrame::setSelected(int index) {
  m_tabBar->setSelected(index);
  m_pages->setCurrentIndex(index);
}

int VocabularyPanelFrame::outerMargin() const { return width() < kNarrowWidth ? 12 : 16; }

void VocabularyPanelFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int margin = outerMargin();
  // Setting margins invalidates the layout, so it is done only when the width crosses
  // kNarrowWidth: going from 400 to 380 changes nothing, going on to 350 changes 16 to 12. The
  // left margin can speak for all four because they are set alike.
  if (m_column->contentsMargins().left() != margin)
    m_column->setContentsMargins(margin, margin, margin, margin);
}

// ---- states

QWidget* vocabularyEmptyState(const QString& icon, const QString& title, const QString& text) {
  ensureVocabularyIcons();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("vocab-empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  // One part of the spare height goes above the content and two below, which sets it a little over
  // the middle: with 300 pixels to spare, 100 lie above and 200 below.
  column->addStretch(1);
  column->addWidget(new IconView(icon, AppColors::mutedText(), 48, box), 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* heading =
      new TextView(title, TextStyles::titleMedium().withColor(AppColors::white()).withWeight(600), box);
  heading->setObjectName(QStringLiteral("vocab-empty-title"));
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  auto* body = new TextView(text, TextStyles::body(), box);
  body->setObjectName(QStringLiteral("vocab-empty-text"));
  body->setAlignment(Qt::AlignHCenter);
  column->addWidget(body);
  column->addStretch(2);
  return box;
}

QWidget* vocabularyLoadingState(const QString& text) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("vocab-loading"));
  auto* column = new QVBoxLayout(box);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(new ProgressRing(24, 2.5, AppColors::primary(), box), 0, Qt::AlignHCenter);
  // Without a text no label is made at all, so the column holds the ring alone and there is no
  // vocab-loading-text to find.
  if (!text.isEmpty()) {
    auto* label = new TextView(text, TextStyles::body(), box);
    label->setObjectName(QStringLiteral("vocab-loading-text"));
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
  }
  column->addStretch(2);
  return box;
}

// ---- card

VocabularyCard::VocabularyCard(VocabularyCardParams params, QWidget* parent)
    : HoverClickWidget(parent), m_params(std::move(params)) {
  ensureVocabularyIcons();
  setCursor(Qt::PointingHandCursor);
  setFocusRingRadius(12);
  setAccessibleName(m_params.word);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  column->addWidget(topRow());
  auto* text = new TextView(
      m_params.text, TextStyles::bodyMedium().withColor(AppColors::withOpacity(AppColors::white(), 0.85)),
      this);
  text->setObjectName(QStringLiteral("vocab-card-text"));
  text->setMaxLines(2);
  column->addWidget(text);
  // Takes up the height left over when the text needs only one line, so the bottom row stays at
  // the lower edge of the card.
  column->addStretch(1);
  column->addWidget(bottomRow());
  connect(this, &HoverClickWidget::clicked, this, [this] {
    // onTap may be empty, and calling an empty std::function throws, hence the test at each click.
    if (m_params.onTap) m_params.onTap();
  });
}

QWidget* VocabularyCard::topRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* chip = new Chip(m_params.color, row);
  chip->setObjectName(QStringLiteral("vocab-word-chip"));
  auto* word = oneLine(m_params.word, TextStyles::titleSmall().withColor(m_params.color).bold(), chip);
  word->setObjectName(QStringLiteral("vocab-word"));
  chip->row()->addWidget(word, 1);
  if (m_params.showInfo)
    chip->row()->addWidget(new IconView(QStringLiteral("round/info"), m_params.color, 14, chip));
  // Decided once, while the card is built. The lambda can call onWordTap without a test because it
  // is connected only when there is one.
  if (m_params.onWordTap) {
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &HoverClickWidget::clicked, this, [this] { m_params.onWordTap(); });
  } else {
    chip->setActivatable(false);
    // The chip is itself a click widget and would swallow the press. Made transparent, it lets
    // clicks on the word reach the card and its onTap.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  m_chip = chip;
  layout->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
  if (m_params.videoTitle) {
    // Pushes the video icon and title to the right edge, away from the word.
    layout->addStretch(1);
    layout->addWidget(
        new IconView(QStringLiteral("round/ondemand_video"), AppColors::secondaryText(), 14, row));
    auto* title =
        oneLine(*m_params.videoTitle, TextStyles::caption().withColor(AppColors::secondaryText()), row);
    title->setObjectName(QStringLiteral("vocab-video-title"));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(title, 0, Qt::AlignVCenter);
  }
  return row;
}

QWidget* VocabularyCard::bottomRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* clock = new Chip(AppColors::secondaryText(), row);
  clock->setActivatable(false);
  // As with an inert word chip, presses on the time go through to the card.
  clock->setAttribute(Qt::WA_TransparentForMouseEvents);
  clock->row()->addWidget(
      new IconView(QStringLiteral("round/schedule"), AppColors::secondaryText(), 14, clock));
  auto* time = oneLine(vocabulary::_formatTime(m_params.start),
                       TextStyles::caption().withColor(AppColors::secondaryText()), clock);
  time->setObjectName(QStringLiteral("vocab-card-time"));
  clock->row()->addWidget(time);
  layout->addWidget(clock);
  if (m_params.label) {
    auto* label = new Chip(m_params.color, row);
    label->setObjectName(QStringLiteral("vocab-card-label"));
    label->setActivatable(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->row()->addWidget(
        oneLine(*m_params.label, TextStyles::caption().withColor(m_params.color).withWeight(600), label));
    layout->addWidget(label);
  }
  layout->addStretch(1);
  // Holds just the icon and reserves the 28 by 28 square; the circle behind it is painted by the
  // card.
  auto* play = new QWidget(row);
  play->setFixedSize(28, 28);
  play->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* playLayout = new QHBoxLayout(play);
  playLayout->setContentsMargins(0, 0, 0, 0);
  playLayout->addWidget(new IconView(QStringLiteral("round/play_arrow"), m_params.color, 18, play), 0,
                        Qt::AlignCenter);
  // paintEvent finds the widget by this name, so the two have to be changed together.
  play->setObjectName(QStringLiteral("vocab-card-play"));
  layout->addWidget(play);
  return row;
}

void VocabularyCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(isHovered() ? AppColors::withOpacity(m_params.color, 0.45) : AppColors::hairline(), 1));
  painter.setBrush(isHovered() ? AppColors::withOpacity(AppColors::white(), 0.07)
                               : AppColors::faintSurface());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  // The round play icon's ground, behind its icon.
  if (auto* play = findChild<QWidget*>(QStringLiteral("vocab-card-play"))) {
    // The play widget sits inside the bottom row, so its own position is relative to that row and
    // has to be mapped to the card. Children are painted after their parent, which puts the icon
    // on top of this circle.
    const QRectF circle(play->mapTo(this, QPoint(0, 0)), play->size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(m_params.color, 0.18));
    painter.drawEllipse(circle);
  }
}

// ---- search field

VocabularySearchField::VocabularySearchField(const QString& hint, TextController* controller, QWidget* parent)
    : QWidget(parent), m_hint(hint) {
  setObjectName(QStringLiteral("vocab-search-field"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_field =
      new AppTextField(AppTextField::Options{.hint = hint, .leadingIcon = QStringLiteral("search")}, this);
  m_field->lineEdit()->setObjectName(QStringLiteral("vocab-search-input"));
  m_clear = new IconButton(QStringLiteral("round/close"), QStringLiteral("Clear search"));
  m_clear->setObjectName(QStringLiteral("vocab-search-clear"));
  m_clear->setButtonSize(32);
  m_clear->setIconPixelSize(18);
  m_field->setTrailingWidget(m_clear);
  column->addWidget(m_field);
  bindField(m_field, controller);
  // textChanged tells only of later changes, so a controller that already holds text needs this
  // first setting. The controller must not be null here.
  m_clear->setVisible(!controller->text().isEmpty());
  // The clear button follows the text however it changes (typed, or
  // emptied by the panel).
  connect(controller, &TextController::textChanged, m_clear,
          [clear = m_clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  connect(m_field, &AppTextField::textChanged, this, &VocabularySearchField::changed);
  connect(m_field, &AppTextField::submitted, this, &VocabularySearchField::submitted);
  // Only reports the press: nothing here empties the text. The button hides once the controller
  // reports an empty text.
  connect(m_clear, &IconButton::clicked, this, &VocabularySearchField::clearPressed);
}

QLineEdit* VocabularySearchField::lineEdit() const { return m_field->lineEdit(); }

// ---- list

CardGrid* vocabularyCardList(int count, std::function<QWidget*(int)> buildCard) {
  auto* grid = new CardGrid;
  grid->setObjectName(QStringLiteral("vocab-card-list"));
  grid->setPullEnabled(false);
  grid->setColumnRule([](int) { return 1; });
  // The fixed height of 148 and the spacing of 10 put the rows 158 pixels apart.
  grid->setCellHeight(VocabularyCard::kHeight);
  grid->setSpacing(10);
  // The grid keeps the builder and calls it later, as cards come into view, so whatever it
  // captures has to live as long as the grid does.
  grid->setCellBuilder(std::move(buildCard));
  // Comes last, when the column rule, the cell height and the builder are in place for the new
  // cells.
  grid->reset(count);
  return grid;
}
