#pragma once

// The dependency parse of one subtitle line: a horizontal strip of token
// chips in token order, each in its part-of-speech colour. Pointing at a chip
// emphasises it with its head and direct dependents and, after a rest, shows
// a tooltip naming its type, role and base form; a tap hands its index to
// the host. The chips are drawn by one row widget, not a widget each, and a
// pointer change repaints only the chips whose look changes.

#include "core/subtitles/subtitle_line.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class DependencyTreeRow;
class QScrollArea;
class QTimer;

struct DependencyTreeWidgetState {
  std::optional<qint64> _hoveredTokenIndex;
};

// The tooltip's content: the upper-cased text, then one line per fact.
struct TreeTooltipLine {
  QString emoji;
  QString label;
  QString value;
  QColor valueColor;
  bool italic = false;
  bool underline = false;
};
struct TreeTooltipMessage {
  QString title;
  QColor color;
  QList<TreeTooltipLine> lines;
};

// How a chip is drawn now: pointed (underlined) and emphasised.
struct TreeChipLook {
  bool pointed = false;
  bool emphasised = false;
  bool operator==(const TreeChipLook&) const = default;
};

class DependencyTreeWidget final : public QWidget {
  Q_OBJECT

 public:
  DependencyTreeWidget(const SubtitleLine& subtitle, std::function<void(qint64)> onTokenTap, double fontSize,
                       QWidget* parent = nullptr);
  ~DependencyTreeWidget() override;

  static constexpr int kTooltipWaitMs = 300;
  static constexpr int kTooltipStayMs = 3000;
  static constexpr int kStyleChangeMs = 200;
  // Test seam: shorter tooltip times; a zero duration restores the defaults.
  static void setTooltipTimesForTesting(std::chrono::milliseconds wait, std::chrono::milliseconds stay);

  const DependencyTreeWidgetState& state() const { return m_state; }
  const QList<NlpToken>& tokens() const { return m_tokens; }
  double fontSize() const { return m_fontSize; }
  const SubtitleLine& subtitle() const { return m_subtitle; }
  QScrollArea* strip() const { return m_scroll; }
  // The painted row of chips inside the strip, or nullptr without tokens.
  QWidget* row() const;
  // The chip of a token index in the row's coordinates; empty when none.
  QRect chipRect(qint64 tokenIndex) const;
  std::optional<TreeChipLook> chipLook(qint64 tokenIndex) const;
  // The tooltip box while shown, else nullptr.
  QWidget* tooltip() const { return m_tooltip; }

  // The pointer entered or left the chip of a token.
  void _setHovered(std::optional<qint64> tokenIndex);
  // A chip was tapped.
  void _tapToken(qint64 tokenIndex);

  static QColor _getPosColor(const std::optional<QString>& tag);
  static TreeTooltipMessage _buildRichTooltipMessage(const NlpToken& token, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _buildLegend();
  QWidget* _buildLegendItem(const QColor& color, const QString& tag);
  QWidget* _buildTreeLayout();
  void restyle();
  void showTooltip();
  void hideTooltip();

  SubtitleLine m_subtitle;
  std::function<void(qint64)> m_onTokenTap;
  double m_fontSize;
  QList<NlpToken> m_tokens;
  DependencyTreeWidgetState m_state;
  DependencyTreeRow* m_row = nullptr;
  QWidget* m_band = nullptr;
  QScrollArea* m_scroll = nullptr;
  QTimer* m_waitTimer;
  QTimer* m_stayTimer;
  QPointer<QWidget> m_tooltip;
  QPointer<QWidget> m_window;
};
