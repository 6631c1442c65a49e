#pragma once

// Draws the answers' Markdown subset (headings as outlined sections, lists,
// pipe tables, rules, paragraphs with bold, italic and inline code) as one
// read-only, selectable document. Arabic-script runs are set in Vazirmatn,
// everything else in Roboto.
//
// Outside text stays text: it is inserted as characters with formats, never
// read as HTML or Markdown by the toolkit; the document loads no resource and
// nothing becomes a link. The view takes its content's height and scrolls
// sideways only, for tables wider than it.

#include "ui/kit/markdown_blocks.h"
#include "ui/theme/text_styles.h"

#include <QColor>
#include <QTextEdit>

#include <optional>

class QTextFrame;

class MarkdownText final : public QTextEdit {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MarkdownText)

 public:
  // `style`: its colour may be invalid (none) and its size 0 (none).
  // `strongColor`: bold text, heading labels, list markers and header cells;
  // none keeps the base colour.
  MarkdownText(const QString& data, const TextStyle& style, std::optional<QColor> strongColor = std::nullopt,
               Qt::Alignment textAlign = Qt::AlignLeading, QWidget* parent = nullptr);

  // The label size of a heading of `scale` over a style of `baseSize` (0: none).
  static qreal headingLabelSize(double scale, qreal baseSize);
  // The gap above a block of `kind` over a style of `baseSize` (0: none).
  static qreal gapBefore(MdKind kind, qreal baseSize);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool canInsertFromMimeData(const QMimeData*) const override { return false; }

 private:
  void fitHeight();

  QList<QTextFrame*> m_sections;
  QColor m_outline;
};
