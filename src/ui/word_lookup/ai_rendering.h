#pragma once

// The drawing pieces that every AI explanation shares (the stored details
// view, the word panel, the practice page): the section card, the small
// context label, the text style of a language, the bold-term lists and the
// selectable text with its terms in bold. Outside text is only ever plain
// text: bold runs are character formats, never markup, and nothing links.

#include "core/base/json_fwd.h"
#include "core/subtitles/text_highlight.h"
#include "ui/kit/decorated_box.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>

#include <optional>

class QLabel;
class QTextDocument;
class QVBoxLayout;

// The accents of the AI sections.
namespace AiAccents {
inline QColor definition() { return AppColors::accent(); }         // purple
inline QColor translation() { return AppColors::success(); }       // green
inline QColor translationMuted() { return AppColors::translationMuted(); }
inline QColor dictionary() { return AppColors::info(); }           // blue, also the labels
inline QColor unavailable() { return AppColors::mutedText(); }     // grey
}  // namespace AiAccents

// A full-width box in the accent at 6 % with a 22 % border: a header row (the
// icon and the bold title in the accent, then `trailing` at the far end) over
// the content, which callers add to body().
class AiSectionCard final : public DecoratedBox {
  Q_OBJECT

 public:
  AiSectionCard(const QColor& accent, const QString& icon, const QString& title, QWidget* trailing = nullptr,
                QWidget* parent = nullptr);
  QVBoxLayout* body() const { return m_body; }
  QString title() const { return m_title; }

 private:
  QVBoxLayout* m_body;
  QString m_title;
};

// The small bold caption over a part of a section (11 points, spacing 0.4).
QLabel* aiContextLabel(const QString& text, const QColor& color, QWidget* parent = nullptr);

// Plain text in a style, wrapping; italic on request.
QLabel* aiPlainLabel(const QString& text, const TextStyle& style, bool italic = false, QWidget* parent = nullptr);

// The style for text in a language: Vazirmatn for "fa", "ar" and "ur".
TextStyle aiLanguageTextStyle(const QString& languageCode, const TextStyle& base);

// A value read as a string list (a list's items as text, trimmed, empties
// dropped; anything else empty), else the fallback alone when not empty.
QStringList _boldTerms(const Json& value, const std::optional<QString>& fallback = std::nullopt);

// The ranges of all the terms in the text, sorted and merged where they
// touch or overlap.
QList<HighlightRange> aiBoldRanges(const QString& text, const QStringList& terms);

// A read-only document that the widget draws itself, as tall as its width
// needs. An explanation or a dictionary entry holds many texts, and a text
// editor per paragraph (a scroll area with a viewport, two scroll bars and a
// style sheet of its own), or a label that shapes its text again for every
// question of its layout, made the word panel slow to open. With
// TextSelectableByMouse and TextSelectableByKeyboard the mouse and the keys
// select as in a read-only editor and Ctrl+C copies the selection as plain
// text; without, it is a plain text like a label.
class DocumentText : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentText(Qt::TextInteractionFlags flags, QWidget* parent = nullptr);

  QTextDocument* document() const { return m_document; }
  QString toPlainText() const;
  Qt::TextInteractionFlags textInteractionFlags() const { return m_flags; }
  // The selected text, empty without a selection.
  QString selectedText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  // Called by subclasses once the document is filled.
  void contentChanged();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The document on one line per paragraph, measured once.
  void measureUnwrapped() const;
  // Whether nothing wraps at `width`, so that the unwrapped layout stands.
  bool fitsUnwrapped(int width) const;
  // Lays the document out for `width` (no relayout when it already is).
  void layOutFor(int width) const;
  int positionAt(const QPointF& point) const;
  bool selectable() const { return m_flags & Qt::TextSelectableByMouse; }

  QTextDocument* m_document;
  QTextCursor m_cursor;
  Qt::TextInteractionFlags m_flags;
  bool m_selecting = false;
  mutable bool m_measured = false;
  mutable qreal m_naturalWidth = 0;
  mutable int m_unwrappedHeight = 0;
  // The width the document is laid out at; -1 on one line per paragraph.
  mutable int m_layoutWidth = -1;
  mutable QList<std::pair<int, int>> m_heights;
};

// Selectable text with the terms in weight 700 and boldColor; the rest in the
// base style, in nonBoldColor when given. Its height follows its width.
class BoldTermsText final : public DocumentText {
  Q_OBJECT

 public:
  BoldTermsText(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                const TextStyle& style, const QColor& boldColor, const std::optional<QColor>& nonBoldColor,
                bool italic = false, QWidget* parent = nullptr);
};

BoldTermsText* _textWithBoldTerms(const QString& text, const QStringList& terms, Qt::LayoutDirection direction,
                                  const TextStyle& style, const QColor& boldColor = AppColors::white(),
                                  const std::optional<QColor>& nonBoldColor = std::nullopt, bool italic = false);
