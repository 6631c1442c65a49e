#pragma once

// The small views of the deck and flashcard dialogs: a row with a tick box
// and a text, a selectable label chip, and the long, checkable list of cards
// that "Add practice cards" offers (model/view, for thousands of rows).

#include "ui/practice/practice_management.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QListView;

// Paints the tick box of a row at `box`: an outline, or filled with a check.
void paintTickBox(QPainter& painter, const QRectF& box, bool checked, bool enabled = true);

// A tick box at the start and a text; a tap toggles it.
class TickRow final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TickRow(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A pill with a label icon and the label's name; selected while checked.
class LabelHintChip final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit LabelHintChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The candidates of "Add practice cards" and the ids ticked, in the order
// ticked.
class AddCardsListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kSubtitleRole = Qt::UserRole + 1;

  explicit AddCardsListModel(QList<AddCardCandidate> candidates, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const QStringList& selectedIds() const { return m_selected; }
  void toggle(int row);

 Q_SIGNALS:
  void selectionChanged(int count);

 private:
  QList<AddCardCandidate> m_candidates;
  QStringList m_selected;
  QSet<QString> m_selectedSet;
};

// One row: the tick box, the front as title, the subtitle under it.
class AddCardsDelegate final : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 60;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The list view over the model: uniform rows, the theme's scroll bar.
QListView* buildAddCardsList(AddCardsListModel* model);
