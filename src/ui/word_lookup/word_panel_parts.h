#pragma once

// The word panel's own pieces: the drag handle, the expression badge, the
// animated save button, the Definition/Translation switch, the rating row
// of an explanation, and the save dialog's body with its label chips.

#include "core/labels/label_service.h"
#include "ui/word_lookup/word_panel_state.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class IconButton;
class QVariantAnimation;

// A short grey bar with curved ends above the header.
class DragHandle final : public QWidget {
 public:
  explicit DragHandle(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A pill with the type's icon and text, filled at 15 % and bordered at 50 %.
class MweBadgeView final : public QWidget {
  Q_OBJECT
 public:
  explicit MweBadgeView(MweBadge badge, QWidget* parent = nullptr);
  const MweBadge& badge() const { return m_badge; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MweBadge m_badge;
};

// An outlined grey bookmark that opens the dialog, or a filled one in the
// label's colour once saved (disabled). A change swaps the icon with a
// scale and grows the button to 1.12 (back to 1) with a slight overshoot.
class SaveBookmarkButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 150;
  static constexpr qreal kSavedScale = 1.12;

  explicit SaveBookmarkButton(QWidget* parent = nullptr);
  void setSaved(bool saved, const QColor& color);
  bool isSaved() const { return m_saved; }
  QColor iconColor() const { return m_color; }
  qreal currentScale() const { return m_scale; }
  QSize sizeHint() const override { return QSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_saved = false;
  bool m_initialised = false;
  QColor m_color;
  qreal m_scale = 1.0;
  qreal m_iconScale = 1.0;
  QVariantAnimation* m_grow;
  QVariantAnimation* m_swap;
};

// Two equal halves, "Definition" and "Translation"; the chosen one slides
// under an indigo fill in 150 ms.
class WordPanelTabSwitch final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSlideMs = 150;

  explicit WordPanelTabSwitch(int selected, QWidget* parent = nullptr);
  void setSelected(int tab);
  int selected() const { return m_selected; }
  QAbstractButton* half(int tab) const { return m_halves.value(tab); }

 Q_SIGNALS:
  void tabSelected(int tab);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();

  int m_selected;
  qreal m_position;
  QList<QAbstractButton*> m_halves;
  QVariantAnimation* m_slide;
};

// "Was this useful?" and, at the far end, a thumb up and a thumb down: the
// chosen one filled in its colour (green, red), the other outlined grey;
// both disabled while a rating is on its way.
class AiFeedbackRow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kLike = "like";
  static constexpr const char* kDislike = "dislike";

  explicit AiFeedbackRow(QWidget* parent = nullptr);
  // `rating`: "like", "dislike" or none.
  void setRating(const std::optional<QString>& rating, bool inFlight);
  IconButton* likeButton() const { return m_like; }
  IconButton* dislikeButton() const { return m_dislike; }

 Q_SIGNALS:
  void rated(const QString& rating);

 private:
  IconButton* m_like;
  IconButton* m_dislike;
};

// One label of the save dialog: chosen, a check icon and the header in
// white on its colour at 18 % with a 1.5 border; otherwise grey on a dark
// chip with a thin grey border. The change fades in 150 ms.
class LabelChip final : public QAbstractButton {
  Q_OBJECT
 public:
  LabelChip(const QString& header, const QColor& color, QWidget* parent = nullptr);
  void setChosen(bool chosen);
  bool isChosen() const { return m_chosen; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
  bool m_chosen = false;
  qreal m_progress = 0;
  QVariantAnimation* m_fade;
};

// Selectable plain text cut with an ellipsis after `maxLines` lines.
class LinesLabel final : public QLabel {
  Q_OBJECT
 public:
  LinesLabel(QString text, int maxLines, QWidget* parent = nullptr);
  const QString& fullText() const { return m_full; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString elided(int width) const;

  QString m_full;
  int m_maxLines;
};

// The content of the "Save Word" dialog: the display word, the sentence in
// quotes, the caption "Label" and one chip per header in the cache's order.
class WordSaveDialogBody final : public QWidget {
  Q_OBJECT
 public:
  WordSaveDialogBody(const QString& displayWord, const std::optional<QString>& sentence,
                     const LabelColors& colors, std::optional<QString> choice, QWidget* parent = nullptr);
  const std::optional<QString>& choice() const { return m_choice; }
  QList<LabelChip*> chips() const { return m_chips; }

 private:
  void choose(const QString& header);

  std::optional<QString> m_choice;
  QList<LabelChip*> m_chips;
};
