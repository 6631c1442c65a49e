#include "ui/word_lookup/ai_word_details_view.h"

#include "core/ai/ai_display_maps.h"
#include "core/config/languages.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/icon_view.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_definition_view.h"
#include "ui/word_lookup/word_lookup_icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const DetailTab kDefinitionTab{0, QStringLiteral("filled/book"), QStringLiteral("Definition")};
const DetailTab kTranslationTab{1, QStringLiteral("filled/translate"), QStringLiteral("Translation")};
const DetailTab kDictionaryTab{2, QStringLiteral("round/menu_book"), QStringLiteral("Dictionary")};

// One equal-width item of the tab bar.
class DetailTabItem final : public QAbstractButton {
 public:
  DetailTabItem(const DetailTab& tab, bool shown) : m_shown(shown) {
    setObjectName(QStringLiteral("ai_details_tab_%1").arg(tab.id));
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

std::optional<QString> textOf(const Json& object, const char* key) {
  const Json* v = json::find(object, key);
  if (!v || v->is_null()) return std::nullopt;
  return json::text(*v);
}

const Json& valueAt(const Json& object, const char* key) {
  static const Json null;
  const Json* v = json::find(object, key);
  return v ? *v : null;
}

}  // namespace

AiWordDetailsView::AiWordDetailsView(AiWordDetailsArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_layout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("ai_word_details_view"));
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
  if (m_args.details) tabs << kDefinitionTab << kTranslationTab;
  if (m_args.dictionaryResult || m_args.dictionaryError) tabs << kDictionaryTab;
  return tabs;
}

std::optional<DetailTab> AiWordDetailsView::shownTab() const {
  const QList<DetailTab> tabs = offeredTabs();
  if (tabs.isEmpty()) return std::nullopt;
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
    m_content->setParent(nullptr);
    m_content->deleteLater();
    m_content = nullptr;
  }
  const QList<DetailTab> tabs = offeredTabs();
  const std::optional<DetailTab> shown = shownTab();
  if (!shown) {
    // Nothing to show takes no space.
    setMaximumHeight(0);
    return;
  }
  setMaximumHeight(QWIDGETSIZE_MAX);
  m_content = new QWidget;
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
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
    const int id = tab.id;
    connect(item, &QAbstractButton::clicked, this, [this, id] { selectTab(id); });
    row->addWidget(item, 1);
  }
  return bar;
}

QWidget* AiWordDetailsView::buildEmptyState(const QString& icon, const QString& message) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("ai_details_empty"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  column->addWidget(new IconView(icon, AppColors::mutedText(), 40), 0, Qt::AlignHCenter);
  auto* label = aiPlainLabel(message, TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label);
  return box;
}

QWidget* AiWordDetailsView::buildDefinitionTab() {
  if (!m_args.details || !_safeDetails(*m_args.details)) {
    return buildEmptyState(QStringLiteral("filled/book"), tr("No definition available"));
  }
  Json data;
  Json unusedTranslation;
  buildAiDisplayMaps(*m_args.details, data, unusedTranslation);
  const Qt::LayoutDirection direction = languageDirection(m_args.studyLanguage);
  const TextStyle style = aiLanguageTextStyle(m_args.studyLanguage, TextStyles::bodyLarge().withColor(AppColors::white()));
  const QString term = textOf(data, "detected_term").value_or(m_args.word);
  const QColor label = AiAccents::dictionary();

  auto* card = new AiSectionCard(AiAccents::definition(), QStringLiteral("round/auto_awesome"), tr("AI Definition"));
  card->setObjectName(QStringLiteral("ai_details_definition"));
  QVBoxLayout* body = card->body();
  const QString definition = textOf(data, "definition").value_or(QString());
  if (!definition.isEmpty()) {
    body->addWidget(_textWithBoldTerms(definition, _boldTerms(valueAt(data, "definition_bold_terms")), direction, style));
  } else {
    body->addWidget(aiPlainLabel(tr("No definition available"), TextStyles::bodyMedium().withColor(AppColors::secondaryText())));
  }
  const Json& context = valueAt(data, "context");
  if (context.is_object()) {
    if (context.contains("sentence")) {
      body->addWidget(aiContextLabel(tr("Sentence"), label));
      body->addWidget(_textWithBoldTerms(textOf(context, "sentence").value_or(QString()),
                                         _boldTerms(valueAt(context, "sentence_bold_terms"), term), direction, style,
                                         AppColors::white(), std::nullopt, true));
    }
    body->addWidget(aiContextLabel(tr("Response"), label));
    body->addWidget(_textWithBoldTerms(textOf(context, "response").value_or(QString()),
                                       _boldTerms(valueAt(context, "response_bold_terms")), direction, style));
  }
  const Json& examples = valueAt(data, "examples");
  if (examples.is_array() && !examples.empty()) {
    body->addWidget(aiContextLabel(tr("Examples"), label));
    for (const Json& example : examples) {
      body->addWidget(_textWithBoldTerms(QStringLiteral("• ") + textOf(example, "sentence").value_or(QString()),
                                         _boldTerms(valueAt(example, "bold_terms"), term), direction, style));
    }
  }
  return card;
}

QWidget* AiWordDetailsView::buildTranslationTab() {
  if (!m_args.details || !_safeDetails(*m_args.details)) {
    return buildEmptyState(QStringLiteral("filled/translate"), tr("No translation available"));
  }
  Json unusedDefinition;
  Json data;
  buildAiDisplayMaps(*m_args.details, unusedDefinition, data);
  const QString& study = m_args.studyLanguage;
  const QString& target = m_args.translationLanguage;
  const TextStyle base = TextStyles::bodyLarge().withColor(AppColors::white());
  const TextStyle studyStyle = aiLanguageTextStyle(study, base);
  const TextStyle targetStyle = aiLanguageTextStyle(target, base);
  const QColor green = AiAccents::translation();
  const QColor muted = AiAccents::translationMuted();
  const QString term = textOf(data, "detected_term").value_or(m_args.word);
  const QString translated = textOf(data, "word").value_or(QString());

  auto* card = new AiSectionCard(green, QStringLiteral("filled/translate"),
                                 languageOption(target).name + tr(" Translation"));
  card->setObjectName(QStringLiteral("ai_details_translation"));
  QVBoxLayout* body = card->body();
  auto* word = _textWithBoldTerms(translated, _boldTerms(valueAt(data, "word_bold_terms"), translated),
                                  languageDirection(target), targetStyle.withSize(24), green, muted);
  word->setObjectName(QStringLiteral("ai_details_translated_word"));
  body->addWidget(word);

  const Json& sentence = valueAt(data, "sentence");
  if (sentence.is_object()) {
    body->addWidget(aiContextLabel(languageOption(study).name, AiAccents::dictionary()));
    body->addWidget(_textWithBoldTerms(textOf(sentence, "english").value_or(QString()),
                                       _boldTerms(valueAt(sentence, "english_bold_terms"), term),
                                       languageDirection(study), studyStyle, AppColors::white(), std::nullopt, true));
    body->addWidget(aiContextLabel(tr("Translation"), green));
    body->addWidget(_textWithBoldTerms(textOf(sentence, "translation").value_or(QString()),
                                       _boldTerms(valueAt(sentence, "translation_bold_terms"), translated),
                                       languageDirection(target), targetStyle, green, muted));
  }
  const Json& examples = valueAt(data, "examples");
  if (examples.is_array() && !examples.empty()) {
    body->addWidget(aiContextLabel(tr("Examples"), green));
    static const Json kEmpty = Json::object();
    for (const Json& item : examples) {
      const Json& example = item.is_object() ? item : kEmpty;
      body->addWidget(_textWithBoldTerms(textOf(example, "sentence").value_or(QString()),
                                         _boldTerms(valueAt(example, "sentence_bold_terms"), term),
                                         languageDirection(study), studyStyle));
      body->addWidget(_textWithBoldTerms(textOf(example, "translation").value_or(QString()),
                                         _boldTerms(valueAt(example, "translation_bold_terms"), translated),
                                         languageDirection(target), targetStyle.withColor(green), green, muted));
    }
  }
  return card;
}

QWidget* AiWordDetailsView::buildDictionaryTab() {
  if (m_args.dictionaryResult) return new DictionaryDefinitionView(*m_args.dictionaryResult);
  auto* card = new AiSectionCard(AiAccents::unavailable(), QStringLiteral("filled/cloud_off"),
                                 tr("Wiktionary unavailable"));
  card->setObjectName(QStringLiteral("ai_details_dictionary_unavailable"));
  card->body()->addWidget(aiPlainLabel(tr("The dictionary could not be reached."),
                                       TextStyles::bodyMedium().withColor(AppColors::secondaryText())));
  return card;
}
