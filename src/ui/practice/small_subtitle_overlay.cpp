/*
 * Shows the model's words as a row of small chips on a panel at the bottom of the clip. The model
 * decides when something changed and emits rebuildRequested; rebuild() then throws the old chips
 * away and creates new ones from words(). Chips are never updated, so each can measure its word
 * once and keep a fixed size.
 */
#include "ui/practice/small_subtitle_overlay.h"

#include "ui/kit/flow_layout.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariant>

#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int kChipPaddingX = 4;
constexpr int kChipPaddingY = 2;

// One word on its chip; the chip is drawn only for a coloured word.
class StripChip final : public QWidget {
 public:
  explicit StripChip(const review_clip::StripWord& word, QWidget* parent) : QWidget(parent), m_word(word) {
    setObjectName(QStringLiteral("small-subtitle-word"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // What the tests and the accessibility tree read back.
    setProperty("text", word.text);
    // An uncoloured word stores an invalid QVariant, which keeps it distinct from a word coloured
    // with the value 0.
    setProperty("argb", word.color ? QVariant(*word.color) : QVariant());
    setProperty("semiBold", word.isEmphasised());
    setAccessibleName(word.text);
    m_font.setPointSizeF(12);
    m_font.setWeight(word.isEmphasised() ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(m_font);
    // Widths are rounded up so the word is not clipped. An advance of 30.2 gives 31 + 8 + 1 = 40;
    // the extra 1 makes up for the half pixel paintEvent() trims from each side.
    setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(word.text))) + 2 * kChipPaddingX + 1,
                 static_cast<int>(std::ceil(metrics.height())) + 2 * kChipPaddingY + 1);
  }

  const review_clip::StripWord& word() const { return m_word; }
  const QFont& wordFont() const { return m_font; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor colour = Qt::white;
    if (m_word.color) {
      colour = QColor::fromRgba(*m_word.color);
      QColor fill = colour;
      // Replaces whatever alpha the word's colour carries, for fill and border alike; the text
      // keeps the original.
      fill.setAlphaF(0.3F);
      QColor border = colour;
      border.setAlphaF(0.8F);
      painter.setPen(QPen(border, 1));
      painter.setBrush(fill);
      painter.drawRoundedRect(area, 4, 4);
    }
    painter.setFont(m_font);
    // A soft dark shadow keeps light words readable over bright frames.
    painter.setPen(QColor(0, 0, 0, 140));
    painter.drawText(area.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine, m_word.text);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, m_word.text);
  }

 private:
  review_clip::StripWord m_word;
  QFont m_font;
};

}  // namespace

SmallSubtitleOverlay::SmallSubtitleOverlay(VideoPlayerController* player, QList<SubtitleLine> lines,
                                           QString targetWord, QWidget* parent)
    : QWidget(parent), m_model(player, std::move(lines), std::move(targetWord)) {
  setObjectName(QStringLiteral("small-subtitle-overlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 8, 20);
  // The stretch takes the spare height and pushes the panel down to the bottom margin of 20.
  column->addStretch(1);
  m_panel = new QFrame(this);
  m_panel->setObjectName(QStringLiteral("small-subtitle-panel"));
  m_panel->setStyleSheet(
      QStringLiteral("#small-subtitle-panel { background: rgba(0, 0, 0, 191);"
                     " border: 1px solid rgba(255, 255, 255, 26); border-radius: 8px; }"));
  auto* rows = new FlowLayout(m_panel, 1, 1);
  rows->setRunAlignment(Qt::AlignHCenter);
  rows->setContentsMargins(8, 6, 8, 6);
  column->addWidget(m_panel);
  // Connected before start(), which may already emit for the first line. The explicit rebuild()
  // afterwards covers the case where it emits nothing, for instance with an uninitialised player:
  // it hides the empty panel.
  connect(&m_model, &SmallSubtitleStripModel::rebuildRequested, this, &SmallSubtitleOverlay::rebuild);
  m_model.start();
  rebuild();
}

// Cuts the model off from the player before the members are torn down. The model's own destructor
// calls dispose() again, which then finds nothing left to do.
SmallSubtitleOverlay::~SmallSubtitleOverlay() { m_model.dispose(); }

void SmallSubtitleOverlay::rebuild() {
  QLayout* rows = m_panel->layout();
  while (QLayoutItem* item = rows->takeAt(0)) {
    // takeAt() hands over only the layout item; the chip is still a child of the panel and would
    // stay visible if it were not deleted too.
    delete item->widget();
    delete item;
  }
  const QList<review_clip::StripWord> words = m_model.words();
  m_panel->setVisible(!words.isEmpty());
  for (const review_clip::StripWord& word : words) rows->addWidget(new StripChip(word, m_panel));
}
