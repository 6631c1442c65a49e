/*
 * Shows the arguments passed to the vocabulary and word panels as plain text. Each constructor
 * moves its arguments into m_args first and then builds a column of labelled child widgets from
 * that copy, so the constructor bodies must read m_args and not the emptied parameter. The Save
 * button stores nothing itself; it only hands the word to the onSaved callback.
 */
#include "ui/player/player_stand_ins.h"

#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_styles.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Tells an absent index from index 0, which prints as "0".
QString optionalNumber(const std::optional<qint64>& value) {
  return value ? QString::number(*value) : QStringLiteral("none");
}

QString optionalString(const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); }

}  // namespace

VocabularySearchPanelStandIn::VocabularySearchPanelStandIn(VocabularySearchPanelArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
  setObjectName(QStringLiteral("vocabulary_search_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addWidget(new TextView(QStringLiteral("Vocabulary"), TextStyles::heading(), this));
  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("vocabulary_search_field"));
  m_search->setPlaceholderText(QStringLiteral("Search saved words"));
  column->addWidget(m_search);
  // The presence of the tap callback picks the wording: 3 lines and no callback give "3 lines ·
  // word taps only seek".
  auto* summary = new TextView(
      QStringLiteral("%1 lines · word taps %2")
          .arg(m_args.lines.size())
          .arg(m_args.onWordTap ? QStringLiteral("open the word panel") : QStringLiteral("only seek")),
      TextStyles::body(), this);
  summary->setObjectName(QStringLiteral("vocabulary_search_summary"));
  column->addWidget(summary);
  column->addStretch(1);
}

WordPanelStandIn::WordPanelStandIn(WordPanelArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
  setObjectName(QStringLiteral("word_panel"));
  // Lets whatever lies behind show through at the rounded top corners that paintEvent leaves
  // unpainted.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  auto* word = new TextView(m_args.word, TextStyles::headlineSmall().bold(), this);
  word->setObjectName(QStringLiteral("word_panel_word"));
  column->addWidget(word);
  auto* details = new TextView(argumentText(), TextStyles::body(), this);
  details->setObjectName(QStringLiteral("word_panel_arguments"));
  column->addWidget(details);
  auto* save = new StyledButton(AppTheme::primaryButtonStyle(), QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("word_panel_save"));
  // The callback is optional, and calling an empty std::function would throw.
  connect(save, &StyledButton::clicked, this, [this] {
    if (m_args.onSaved) m_args.onSaved(m_args.word);
  });
  column->addWidget(save, 0, Qt::AlignLeft);
}

QString WordPanelStandIn::argumentText() const {
  QStringList rows;
  rows << QStringLiteral("Sentence: ") + optionalString(m_args.sentence);
  rows << QStringLiteral("Video: ") + m_args.videoId;
  rows << QStringLiteral("Subtitle: ") + optionalString(m_args.subtitleId);
  rows << QStringLiteral("Context: ") + optionalString(m_args.subtitleContextId);
  rows << QStringLiteral("Word index: ") + optionalNumber(m_args.wordIndex);
  rows << QStringLiteral("Token index: ") + optionalNumber(m_args.tokenIndex);
  // Counts the entries rather than listing them; a present but empty set reads "0", an absent one
  // "none".
  rows << QStringLiteral("Tokens: ") +
              (m_args.tokens ? QString::number(m_args.tokens->size()) : QStringLiteral("none"));
  rows << QStringLiteral("Expressions: ") +
              (m_args.tokenToMwe ? QString::number(m_args.tokenToMwe->size()) : QStringLiteral("none"));
  return rows.join(QLatin1Char('\n'));
}

void WordPanelStandIn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The shape reaches 20 pixels below the widget, as far as the corner radius, so the lower
  // corners are cut off and only the top ones look round. At a height of 300 the lower curves run
  // from 300 to 320, out of sight.
  path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
  painter.fillPath(path, AppColors::surface());
}
