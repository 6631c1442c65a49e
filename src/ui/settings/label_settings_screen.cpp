/*
 * Turns the tab index held by the view-model into a visible page, with the matching sidebar entry
 * and chip highlighted. A click on either calls selectTab; the view-model answers with
 * currentTabChanged, and showTab then updates the highlights, the refresh button and the pages.
 * The pages lie in an area without a layout, so placePages computes their geometry from m_shown,
 * m_leaving, m_slide and m_direction on a tab change, an animation step or a resize. The build
 * methods fill the members that showTab and applyCompact use, so the constructor runs them first.
 */
#include "ui/settings/label_settings_screen.h"

#include "core/routing/nav_sections.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/page_transition.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/settings/decks_labels_page.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/settings_dialogs.h"
#include "ui/settings/settings_pages.h"
#include "ui/settings/settings_slots.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/workspace_page.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// An entry's position is its tab index: it goes to selectTab on a click and picks the page from
// m_pages, so a reordering here must be matched in buildPages and in the view-model's tab
// constants.
struct TabSpec {
  const char* label;
  const char* icon;
};
// The one table the sidebar and the chips are both built from.
constexpr TabSpec kTabs[LabelSettingsViewModel::kTabCount] = {
    {"Subtitles", "subtitles"}, {"Workspace", "folder"},  {"Decks & Labels", "label"},
    {"Storage", "storage"},     {"Languages", "translate"}, {"AI", "smart_toy"},
    {"Become a teacher", "school"},
};

// Info leaves the switch by break and shares the last return, which also catches a value outside
// the enum.
GlassNotificationType toastKind(SettingsNoticeKind kind) {
  switch (kind) {
    case SettingsNoticeKind::success:
      return GlassNotificationType::success;
    case SettingsNoticeKind::error:
      return GlassNotificationType::error;
    case SettingsNoticeKind::info:
      break;
  }
  return GlassNotificationType::info;
}

// The "#name" selector ties the background and border to this panel alone, so child widgets do not
// pick them up. The border argument is a property name such as "border-right", which picks the
// edge that gets the line. HexArgb keeps the hairline's alpha, which a plain name() would drop.
// The panel has no parent until the caller puts it in a layout.
QWidget* dimPanel(const QString& name, const QString& border) {
  auto* panel = new QWidget;
  panel->setObjectName(name);
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#%1 { background: %2; %3: 1px solid %4; }")
                           .arg(name, AppColors::deepSurface().name(), border,
                                AppColors::hairline().name(QColor::HexArgb)));
  return panel;
}

}  // namespace

LabelSettingsScreen::LabelSettingsScreen(int initialTabIndex, QWidget* parent)
    : QWidget(parent), m_vm(new LabelSettingsViewModel(initialTabIndex, this)) {
  ensureSettingsIcons();
  setObjectName(QStringLiteral("label-settings-screen"));
  m_vm->setDecksLabelsDialogs(SettingsDialogs::over(this));
  // The languages and the loads come before the first build.
  m_vm->start();
  connect(m_vm, &LabelSettingsViewModel::noticeRequested, this,
          [this](const QString& text, SettingsNoticeKind kind) { GlassNotification::show(this, text, toastKind(kind)); });

  m_refreshLabels = new IconButton(QStringLiteral("refresh"), QStringLiteral("Refresh Labels"));
  m_refreshLabels->setObjectName(QStringLiteral("settings-refresh-labels"));
  m_refreshLabels->setIconPixelSize(20);
  connect(m_refreshLabels, &IconButton::clicked, m_vm, &LabelSettingsViewModel::refreshLabels);
  m_refreshLabels->setVisible(m_vm->currentTabIndex() == LabelSettingsViewModel::decksAndLabelsTab);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The strip and the sidebar both stay in the layouts for good; a hidden widget takes no room
  // there, so applyCompact can swap them without building anything anew.
  column->addWidget(_buildMobileSettingsTabs());
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(_buildSettingsSidebar());
  row->addWidget(buildPages(), 1);
  column->addLayout(row, 1);

  DesktopLayoutParams params;
  params.body = body;
  params.title = QStringLiteral("Settings");
  params.actions = {m_refreshLabels};
  params.showBackButton = true;
  params.bodyInsets = QMargins();
  auto* breadcrumb = new SectionBreadcrumb(NavSections::settings());
  breadcrumb->setObjectName(QStringLiteral("settings-breadcrumb"));
  params.breadcrumb = breadcrumb;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new DesktopLayout(std::move(params), this));

  // Connected only now because showTab touches the entries, chips, pages and animation built
  // above. The signal comes only on a change of tab, so the initial tab needs the direct call that
  // follows.
  connect(m_vm, &LabelSettingsViewModel::currentTabChanged, this, &LabelSettingsScreen::showTab);
  showTab(m_vm->currentTabIndex());
  applyCompact();
}

LabelSettingsScreen::~LabelSettingsScreen() = default;

QWidget* LabelSettingsScreen::_buildSettingsSidebar() {
  m_sidebar = dimPanel(QStringLiteral("settings-sidebar"), QStringLiteral("border-right"));
  m_sidebar->setFixedWidth(252);
  auto* outer = new QVBoxLayout(m_sidebar);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 20, 16, 20);
  column->setSpacing(4);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(12);
  auto* badge = new QWidget;
  badge->setObjectName(QStringLiteral("settings-badge"));
  badge->setFixedSize(36, 36);
  badge->setAttribute(Qt::WA_StyledBackground);
  badge->setStyleSheet(
      QStringLiteral("#settings-badge { background: %1; border-radius: 10px; }").arg(AppColors::primary().name()));
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new IconView(QStringLiteral("settings"), AppColors::white(), 20), 0, Qt::AlignCenter);
  heading->addWidget(badge);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(new TextView(QStringLiteral("Settings"), TextStyles::titleMedium().withSize(16).bold()));
  names->addWidget(new TextView(QStringLiteral("Make Quorvane yours"),
                                TextStyles::bodySmall().withColor(AppColors::secondaryText())));
  heading->addLayout(names, 1);
  column->addLayout(heading);
  column->addSpacing(20);
  auto* caption = new TextView(QStringLiteral("PREFERENCES"),
                               TextStyles::labelSmall().withSize(11).bold().withLetterSpacing(1.2).withColor(
                                   AppColors::secondaryText()));
  caption->setContentsMargins(12, 0, 0, 0);
  column->addWidget(caption);
  column->addSpacing(8);
  for (int i = 0; i < LabelSettingsViewModel::kTabCount; ++i) {
    auto* item = new SettingsNavItem(QLatin1String(kTabs[i].icon), QLatin1String(kTabs[i].label));
    item->setObjectName(QStringLiteral("settings-nav-%1").arg(i));
    // The click does not mark the entry itself: showTab does so once the view-model has accepted
    // the change, which keeps sidebar and chips in step. A click on the current tab ends in
    // selectTab.
    connect(item, &HoverClickWidget::clicked, m_vm, [this, i] { m_vm->selectTab(i); });
    column->addWidget(item);
    m_navItems.append(item);
  }
  column->addStretch();
  scroll->setWidget(list);
  // Repeated on purpose: QScrollArea::setWidget switches autoFillBackground on, which would paint
  // over the panel's colour.
  list->setAutoFillBackground(false);
  outer->addWidget(scroll);
  return m_sidebar;
}

QWidget* LabelSettingsScreen::_buildMobileSettingsTabs() {
  m_chips = dimPanel(QStringLiteral("settings-mobile-tabs"), QStringLiteral("border-bottom"));
  m_chips->setFixedHeight(48);
  auto* outer = new QVBoxLayout(m_chips);
  outer->setContentsMargins(0, 0, 0, 0);
  m_chipScroll = new QScrollArea;
  m_chipScroll->setFrameShape(QFrame::NoFrame);
  m_chipScroll->setWidgetResizable(true);
  m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No room for a bar in the 48-pixel band: the wheel scrolls the chips.
  m_chipScroll->viewport()->installEventFilter(this);
  m_chipScroll->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 7, 12, 7);
  row->setSpacing(8);
  for (int i = 0; i < LabelSettingsViewModel::kTabCount; ++i) {
    auto* chip = new SettingsTabChip(QLatin1String(kTabs[i].icon), QLatin1String(kTabs[i].label));
    chip->setObjectName(QStringLiteral("settings-mobile-tab-%1").arg(i));
    connect(chip, &HoverClickWidget::clicked, m_vm, [this, i] { m_vm->selectTab(i); });
    row->addWidget(chip);
    m_chipItems.append(chip);
  }
  row->addStretch();
  m_chipScroll->setWidget(strip);
  // Needed after setWidget for the same reason as in the sidebar.
  strip->setAutoFillBackground(false);
  outer->addWidget(m_chipScroll);
  return m_chips;
}

QWidget* LabelSettingsScreen::buildPages() {
  m_pageArea = new QWidget;
  m_pageArea->setObjectName(QStringLiteral("settings-pages"));
  auto* subtitles = new SubtitlesPage(m_vm);
  auto* workspace = new WorkspacePage(m_vm);
  auto* labels = new DecksLabelsPage(m_vm);
  auto* storage = new StoragePage(m_vm);
  auto* languages = new LanguagesPage(m_vm);
  auto* ai = new AiPage(m_vm);
  connect(m_vm, &LabelSettingsViewModel::changed, subtitles, &SubtitlesPage::refresh);
  connect(m_vm, &LabelSettingsViewModel::changed, workspace, &WorkspacePage::refresh);
  connect(m_vm, &LabelSettingsViewModel::changed, labels, &DecksLabelsPage::refresh);
  connect(m_vm, &LabelSettingsViewModel::changed, storage, &StoragePage::refresh);
  connect(m_vm, &LabelSettingsViewModel::changed, languages, &LanguagesPage::refresh);
  connect(m_vm, &LabelSettingsViewModel::changed, ai, &AiPage::refresh);
  QWidget* teacher = SettingsSlots::instance().teacherApplicationPanel();
  // The order must follow kTabs. The teacher panel comes from SettingsSlots and, unlike the six
  // pages before it, is not connected to the view-model's changed signal here.
  m_pages = {subtitles, workspace, labels, storage, languages, ai, teacher};
  for (QWidget* page : m_pages) {
    page->setParent(m_pageArea);
    // Without an explicit hide a child appears together with its parent, and all the pages would
    // show at once, stacked on each other.
    page->hide();
  }
  m_slideAnimation = new QVariantAnimation(this);
  m_slideAnimation->setDuration(kPageTransitionMs);
  m_slideAnimation->setEasingCurve(QEasingCurve::OutCubic);
  m_slideAnimation->setStartValue(0.0);
  m_slideAnimation->setEndValue(1.0);
  connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_slide = value.toReal();
    placePages();
  });
  connect(m_slideAnimation, &QVariantAnimation::finished, this, [this] {
    // The page is hidden before m_leaving is reset, since that index is the only record of which
    // page slid out. With -1, value() yields null and nothing is hidden.
    if (QWidget* old = m_pages.value(m_leaving)) old->hide();
    m_leaving = -1;
    m_slide = 1;
    placePages();
  });
  // With no layout in the page area, its resize events are what keeps the pages at its size.
  m_pageArea->installEventFilter(this);
  return m_pageArea;
}

bool LabelSettingsScreen::isSliding() const { return m_leaving >= 0; }

// Highlights and the refresh button are set even when the index is unchanged; the rest runs only
// for a new tab. A change in mid-slide ends the running slide at once and starts another from the
// page that was coming in.
void LabelSettingsScreen::showTab(int index) {
  for (int i = 0; i < m_navItems.size(); ++i) m_navItems[i]->setSelected(i == index);
  for (int i = 0; i < m_chipItems.size(); ++i) m_chipItems[i]->setSelected(i == index);
  m_refreshLabels->setVisible(index == LabelSettingsViewModel::decksAndLabelsTab);
  if (index == m_shown) return;
  const int previous = m_shown;
  m_shown = index;
  // Only the two pages of a slide are shown (and painted) while it runs.
  if (QWidget* old = m_pages.value(m_leaving)) old->hide();
  // Stopping in mid-slide does not emit finished, so the handler that hides the leaving page will
  // not run; the line above has done its work.
  m_slideAnimation->stop();
  QWidget* next = m_pages.value(index);
  // The first page, or a change while the screen is not visible, is put in place without a slide.
  if (previous < 0 || !isVisible()) {
    if (QWidget* old = m_pages.value(previous)) old->hide();
    m_leaving = -1;
    m_slide = 1;
  } else {
    m_leaving = previous;
    // A higher index comes in from the right, a lower one from the left. Both this and m_leaving
    // are set before start(), which can report its first value at once and so run placePages.
    m_direction = index > previous ? 1 : -1;
    m_slide = 0;
    m_slideAnimation->start();
  }
  placePages();
  // Shown after being placed, so it does not flash at an old position. Going back to the page that
  // was just leaving works too, as this undoes the hide above.
  next->show();
  if (m_chipScroll && m_chipItems.value(index)) m_chipScroll->ensureWidgetVisible(m_chipItems[index], 16, 0);
}

// Both pages use the same truncated offset, so they meet without a gap. In an 800-pixel area with
// direction 1 and m_slide 0.25, the offset is 600: the new page stands at x = 600 and the old one
// at -200. At m_slide 1 the new page fills the area.
void LabelSettingsScreen::placePages() {
  const QRect area = m_pageArea->rect();
  const int offset = int(area.width() * (1 - m_slide)) * m_direction;
  if (QWidget* current = m_pages.value(m_shown)) current->setGeometry(area.translated(offset, 0));
  if (QWidget* old = m_pages.value(m_leaving)) {
    old->setGeometry(area.translated(offset - area.width() * m_direction, 0));
  }
}

// Also called from the constructor, so that one of the two navigations is already hidden before
// the first resize event.
void LabelSettingsScreen::applyCompact() {
  m_compact = isCompactWidth(double(width()));
  m_chips->setVisible(m_compact);
  m_sidebar->setVisible(!m_compact);
}

void LabelSettingsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCompact();
}

bool LabelSettingsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pageArea && event->type() == QEvent::Resize) placePages();
  if (m_chipScroll && watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    QScrollBar* bar = m_chipScroll->horizontalScrollBar();
    // A usual wheel notch of 120 moves the strip by 60 pixels; turning down gives -120 and so
    // scrolls right. A sideways delta takes precedence over a vertical one, and setValue keeps the
    // result within the bar's range. The bar works though its policy hides it.
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
