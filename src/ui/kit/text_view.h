#pragma once

// Plain text drawn in a TextStyle with its line height, wrapping or cut with
// an ellipsis. Text from the service or other people is never read as markup.
// The direction follows the text (Arabic-script text runs right to left)
// unless set.

#include "ui/theme/text_styles.h"

#include <QWidget>

#include <optional>

class TextView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)

 public:
  explicit TextView(QWidget* parent = nullptr);
  TextView(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  const TextStyle& style() const { return m_style; }
  void setStyle(const TextStyle& style);
  // 0: unlimited. A text longer than maxLines ends with an ellipsis.
  void setMaxLines(int lines);
  int maxLines() const { return m_maxLines; }
  void setWordWrap(bool wrap);
  void setAlignment(Qt::Alignment alignment);
  // Forces a direction; without it the text decides.
  void setTextDirection(std::optional<Qt::LayoutDirection> direction);
  Qt::LayoutDirection effectiveTextDirection() const;
  // The text actually drawn (with an ellipsis when it was cut).
  QString displayedText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return m_wordWrap; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Line {
    QString text;
    qreal width = 0;
  };
  QVector<Line> layoutLines(qreal width) const;
  QVector<Line> layoutAt(qreal width) const;
  qreal naturalWidth() const;
  const QString& fontKey() const;
  void changed();

  QString m_text;
  TextStyle m_style;
  int m_maxLines = 0;
  bool m_wordWrap = true;
  Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignTop;
  std::optional<Qt::LayoutDirection> m_direction;
  // Layouts ask the same sizes many times over while a view is placed; the
  // last answers stand until the text or its look changes.
  mutable int m_heightWidth = -1;
  mutable int m_height = 0;
  mutable std::optional<qreal> m_naturalWidth;
  mutable qreal m_linesWidth = -1;
  mutable QVector<Line> m_lines;
  mutable QString m_layoutKey;  // the font and options the shared layouts are kept under
  mutable QString m_fontKey;
};
