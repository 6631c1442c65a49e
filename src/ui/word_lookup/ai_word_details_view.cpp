/*
 * Shows a word's stored explanation and dictionary entry as up to three tabs. offeredTabs() works
 * out the tabs from the arguments, shownTab() picks one of them by m_selected, and rebuild() drops
 * the old content and builds the tab bar and the shown tab anew. setArguments() and selectTab()
 * only store their value and call rebuild(), so no widget has to be updated in place. A click on a
 * tab item comes back through selectTab().
 */
#include "ui/word_lookup/ai_word_details_view.h"

#include "core/ai/ai_display_maps.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_view.h"
#include "ui/word_lookup/ai_explanation_cards.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_definition_view.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The ids double as positions: details put ids 0 and 1 at positions 0 and 1, and the dictionary,
// id 2, follows at position 2. Keep this match, since selectTab() stores an id and shownTab() uses
// it as an index.
const DetailTab kDefinitionTab{0, QStringLiteral("filled/book"), QStringLiteral("Definition")};
const DetailTab kTranslationTab{1, QStringLiteral("filled/translate"), QStringLiteral("Translation")};
const DetailTab kDictionaryTab{2, QStringLiteral("round/menu_book"), QStringLiteral("Dictionary")};

// One equal-width item of the tab bar.
class DetailTabItem final : public QAbstractButton {
 public:
  DetailTabItem(const DetailTab& tab, bool shown) : m_shown(shown) {
    setObjectName(QStringLiteral("ai_details_tab_%1").arg(tab.id));
    // paintEvent() draws no text, the label below does; this only sets the button's own text().
    setText(tab.label);
    setCursor(Qt::PointingHandCursor);
    const QColor color = shown ? AppColors::white() : AppColors::secondaryText();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new IconView(tab.icon, color, 18), 0, Qt::AlignVCenter);
    auto* label = aiPlainLabel(tab.label, TextStyles::labelLarge().withColor(color).withWeight(shown ? 600 : 500));
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  bool isShownTab() const { return m_shown; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Draws only the highlight; the icon and the label are child widgets that paint themselves
    // over it.
    if (!m_shown) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::primary(), 0.35));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }

 private:
  bool m_shown;
};

}  // namespace

AiWordDetailsView::AiWordDetailsView(AiWordDetailsArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_layout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("ai_word_details_view"));
  // Must come before rebuild(), which already creates icon views.
  ensureWordLookupIcons();
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  rebuild();
}

void AiWordDetailsView::setArguments(AiWordDetailsArgs args) {
  m_args = std::move(args);
  rebuild();
}

QList<DetailTab> AiWordDetailsView::offeredTabs() const {
  QList<DetailTab> tabs;
  // Details count as soon as they exist, valid or not; the two build methods show an empty state
  // when _safeDetails() refuses them.
  if (m_args.details) tabs << kDefinitionTab << kTranslationTab;
  if (m_args.dictionaryResult || m_args.dictionaryError) tabs << kDictionaryTab;
  return tabs;
}

std::optional<DetailTab> AiWordDetailsView::shownTab() const {
  const QList<DetailTab> tabs = offeredTabs();
  if (tabs.isEmpty()) return std::nullopt;
  // A position past the end shows the first tab but stays stored: with 2 stored and only the
  // dictionary offered, the size is 1 and the dictionary at 0 is shown; once the details return,
  // position 2 is the dictionary again.
  return m_selected >= 0 && m_selected < tabs.size() ? tabs[m_selected] : tabs.first();
}

void AiWordDetailsView::selectTab(int id) {
  m_selected = id;
  rebuild();
}

void AiWordDetailsView::rebuild() {
  if (m_content) {
    m_layout->removeWidget(m_content);
    // Later: a tab item of the old content may be the sender of this rebuild.
    m_content->hide();
    // deleteLater() waits for the event loop; without a parent the old content leaves this
    // widget's children at once.
    m_content->setParent(nullptr);
    m_content->deleteLater();
    m_content = nullptr;
  }
  const QList<DetailTab> tabs = offeredTabs();
  const std::optional<DetailTab> shown = shownTab();
  if (!shown) {
    // Nothing to show takes no space.
    setMaximumHeight(0);
    // m_content stays null here, so the next rebuild has nothing to remove.
    return;
  }
  // Lifts the zero height left by an earlier rebuild without tabs.
  setMaximumHeight(QWIDGETSIZE_MAX);
  m_content = new QWidget;
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Details bring two tabs, so only a dictionary on its own goes without the bar.
  if (tabs.size() >= 2) {
    column->addWidget(buildTabBar(tabs, shown->id));
    column->addSpacing(kBarGap);
  }
  switch (shown->id) {
    case 0:
      column->addWidget(buildDefinitionTab());
      break;
    case 1:
      column->addWidget(buildTranslationTab());
      break;
    default:
      column->addWidget(buildDictionaryTab());
      break;
  }
  m_layout->addWidget(m_content);
}

QWidget* AiWordDetailsView::buildTabBar(const QList<DetailTab>& tabs, int shownId) {
  BoxDecoration decoration;
  decoration.radius = 12;
  decoration.color = AppColors::faintSurface();
  decoration.border = BorderSide{AppColors::hairline(), 1};
  auto* bar = new DecoratedBox(decoration);
  bar->setObjectName(QStringLiteral("ai_details_tab_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  for (const DetailTab& tab : tabs) {
    auto* item = new DetailTabItem(tab, tab.id == shownId);
    // Copied for the lambda: `tab` ends with the loop, while the click comes later.
    const int id = tab.id;
    connect(item, &QAbstractButton::clicked, this, [this, id] { selectTab(id); });
    row->addWidget(item, 1);
  }
  return bar;
}

QWidget* AiWordDetailsView::buildDefinitionTab() {
  if (!m_args.details || !_safeDetails(*m_args.details)) {
    return buildAiEmptyState(QStringLiteral("filled/book"), tr("No definition available"));
  }
  Json data;
  Json unusedTranslation;
  // One call fills both maps; this tab uses only the definition.
  buildAiDisplayMaps(*m_args.details, data, unusedTranslation);
  return buildAiDefinitionCard(data, m_args.studyLanguage, m_args.word);
}

QWidget* AiWordDetailsView::buildTranslationTab() {
  if (!m_args.details || !_safeDetails(*m_args.details)) {
    return buildAiEmptyState(QStringLiteral("filled/translate"), tr("No translation available"));
  }
  Json unusedDefinition;
  Json data;
  buildAiDisplayMaps(*m_args.details, unusedDefinition, data);
  return buildAiTranslationCard(data, m_args.studyLanguage, m_args.translationLanguage, m_args.word);
}

QWidget* AiWordDetailsView::buildDictionaryTab() {
  // A result wins when an error is set too. Without one, offeredTabs() let this tab through for
  // the error, whose text is not shown.
  if (m_args.dictionaryResult) return new DictionaryDefinitionView(*m_args.dictionaryResult);
  auto* card = new AiSectionCard(AiAccents::unavailable(), QStringLiteral("filled/cloud_off"),
                                 tr("Wiktionary unavailable"));
  card->setObjectName(QStringLiteral("ai_details_dictionary_unavailable"));
  card->body()->addWidget(aiPlainLabel(tr("The dictionary could not be reached."),
                                       TextStyles::bodyMedium().withColor(AppColors::secondaryText())));
  return card;
}
