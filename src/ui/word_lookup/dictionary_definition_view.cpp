#include "ui/word_lookup/dictionary_definition_view.h"

#include "ui/kit/flow_layout.h"
#include "ui/word_lookup/ai_rendering.h"
#include "ui/word_lookup/dictionary_audio_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace {

// A small rounded label in the accent.
QLabel* chip(const QString& text, const QColor& accent, const QString& objectName) {
  auto* label = aiPlainLabel(text, TextStyles::labelMedium().withColor(accent));
  label->setWordWrap(false);
  label->setObjectName(objectName);
  label->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border: 1px solid %3; border-radius: 8px; "
                                      "padding: 2px 8px; }")
                           .arg(objectName, AppColors::withOpacity(accent, 0.15).name(QColor::HexArgb),
                                AppColors::withOpacity(accent, 0.35).name(QColor::HexArgb)));
  return label;
}

TextStyle bodyStyle() { return TextStyles::bodyMedium().withColor(AppColors::white()); }
TextStyle smallStyle() { return TextStyles::bodySmall().withColor(AppColors::secondaryText()); }

}  // namespace

QList<DictionarySound> _uniqueSounds(const DictionaryLookupResult& result) {
  QList<DictionarySound> kept;
  QSet<QString> seen;
  const QString none = QStringLiteral("null");
  for (const DictionaryPosEntry& entry : result.posEntries()) {
    for (const DictionarySound& sound : entry.sounds()) {
      const std::optional<QString> url = sound.playableUrl();
      const QString key = sound.ipa().value_or(none) + u'|' + url.value_or(none);
      const bool isNew = !seen.contains(key);
      seen.insert(key);
      if (isNew && (sound.ipa() || url)) kept.push_back(sound);
    }
  }
  if (kept.size() > DictionaryDefinitionView::kMaxSounds) kept.resize(DictionaryDefinitionView::kMaxSounds);
  return kept;
}

DictionaryDefinitionView::DictionaryDefinitionView(const DictionaryLookupResult& result, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dictionary_definition_view"));
  const QColor accent = AiAccents::dictionary();
  auto* badge = chip(result.source() == QLatin1String("wiktionary") ? tr("Wiktionary") : tr("Quorvane"), accent,
                     QStringLiteral("dictionary_source_badge"));
  auto* card = new AiSectionCard(accent, QStringLiteral("filled/book"), tr("Dictionary"), badge);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);

  const QList<DictionarySound> sounds = _uniqueSounds(result);
  if (!sounds.isEmpty()) card->body()->addWidget(buildSounds(sounds));
  if (result.usedFallbackMatch()) {
    auto* matched = aiPlainLabel(tr("Matched dictionary form: ") + result.matchedTerm().value_or(QString()),
                                 smallStyle(), true);
    matched->setObjectName(QStringLiteral("dictionary_matched_form"));
    card->body()->addWidget(matched);
  }
  for (const DictionaryPosEntry& entry : result.posEntries()) card->body()->addWidget(buildEntry(entry));
}

QWidget* DictionaryDefinitionView::buildSounds(const QList<DictionarySound>& sounds) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("dictionary_sounds"));
  auto* flow = new FlowLayout(row, 12, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const DictionarySound& sound : sounds) {
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("dictionary_sound_group"));
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (sound.ipa()) line->addWidget(chip(*sound.ipa(), AiAccents::dictionary(), QStringLiteral("dictionary_ipa")));
    if (const auto url = sound.playableUrl()) line->addWidget(new DictionaryAudioButton(*url, sound.ipa()));
    flow->addWidget(group);
  }
  return row;
}

QWidget* DictionaryDefinitionView::buildEntry(const DictionaryPosEntry& entry) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("dictionary_entry"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  auto* posRow = new QHBoxLayout;
  posRow->addWidget(chip(entry.pos().isEmpty() ? tr("entry") : entry.pos(), AiAccents::dictionary(),
                         QStringLiteral("dictionary_pos")));
  posRow->addStretch(1);
  column->addLayout(posRow);

  int number = 1;
  for (const DictionarySense& sense : entry.senses()) {
    auto* gloss = aiPlainLabel(QStringLiteral("%1. ").arg(number++) + sense.glosses().join(QStringLiteral(" / ")),
                               bodyStyle());
    gloss->setObjectName(QStringLiteral("dictionary_sense"));
    column->addWidget(gloss);
    if (!sense.tags().isEmpty()) column->addWidget(aiPlainLabel(sense.tags().join(QStringLiteral(", ")), smallStyle(), true));
    for (const QString& example : sense.examples()) {
      column->addWidget(aiPlainLabel(QStringLiteral("• ") + example,
                                     TextStyles::bodyMedium().withColor(AppColors::secondaryText()), true));
    }
  }
  const auto related = [&](const QString& title, const QStringList& words) {
    if (words.isEmpty()) return;
    auto* label = aiPlainLabel(title + QStringLiteral(": ") + words.join(QStringLiteral(", ")), bodyStyle());
    label->setObjectName(QStringLiteral("dictionary_related"));
    column->addWidget(label);
  };
  related(tr("Synonyms"), entry.synonyms());
  related(tr("Antonyms"), entry.antonyms());
  if (entry.etymologyText() && !entry.etymologyText()->isEmpty()) {
    auto* etymology = aiPlainLabel(*entry.etymologyText(), smallStyle(), true);
    etymology->setObjectName(QStringLiteral("dictionary_etymology"));
    column->addWidget(etymology);
  }
  return section;
}
