/*
 * Shows a subtitle line's tokens as a wrapping flow of chips and reports the index of a clicked
 * one. The constructor does all the building: it copies and sorts the tokens, makes one TreeToken
 * for each and connects its click to the callback. A change of line or text size needs a new
 * widget, since there are no setters.
 */
#include "ui/player/dependency_tree_stand_in.h"

#include "ui/kit/flow_layout.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace {

class TreeToken final : public HoverClickWidget {
 public:
  TreeToken(const NlpToken& token, int fontSize) {
    setObjectName(QStringLiteral("dependency_tree_token_%1").arg(token.tokenIndex));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // The text and tag go in through one two-argument arg call, so a %3 inside the token's text is
    // left as it is. A missing tag leaves a trailing space, which trimmed() removes below.
    const QString text =
        QStringLiteral("%1 %2 %3").arg(token.tokenIndex).arg(token.text, token.upos.value_or(QString()));
    const QColor color = partOfSpeechColor(token.upos).value_or(AppColors::secondaryText());
    auto* label = new TextView(text.trimmed(), TextStyles::body().withSize(fontSize).withColor(color));
    layout->addWidget(label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline(), 1));
    painter.setBrush(isHovered() ? AppColors::hairline() : Qt::transparent);
    // Half a pixel in, so that the one-pixel outline falls on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
};

}  // namespace

DependencyTreeStandIn::DependencyTreeStandIn(SubtitleLine line, std::function<void(qint64)> onTokenTap,
                                             int fontSize, QWidget* parent)
    : QWidget(parent), m_line(std::move(line)), m_fontSize(fontSize) {
  setObjectName(QStringLiteral("dependency_tree"));
  auto* layout = new FlowLayout(this, 4, 4);
  QList<NlpToken> tokens;
  if (m_line.tokens) {
    for (const auto& entry : *m_line.tokens) tokens.push_back(entry.second);
  }
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const NlpToken& a, const NlpToken& b) { return a.tokenIndex < b.tokenIndex; });
  for (const NlpToken& token : tokens) {
    auto* chip = new TreeToken(token, fontSize);
    // Copied, since the token list is gone by the time of a click.
    const qint64 index = token.tokenIndex;
    connect(chip, &HoverClickWidget::clicked, this, [onTokenTap, index] {
      if (onTokenTap) onTokenTap(index);
    });
    layout->addWidget(chip);
  }
}
