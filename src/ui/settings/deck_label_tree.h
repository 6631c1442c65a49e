#pragma once

// The tree of the decks and labels tab: one card per deck holding the labels
// whose deck ids name it, then the labels that belong to no deck. The tree
// and its rows keep no state of their own; which nodes are open lives in a
// TreeFolding that the page keeps while the screen lives, so that a reload
// after a change leaves the tree as the user left it.

#include "core/decks/deck.h"
#include "core/labels/label.h"
#include "ui/kit/hover_click_widget.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class IconView;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class TextView;

// Which nodes the user opened or closed, by node id.
class TreeFolding {
 public:
  std::optional<bool> isExpanded(const QString& nodeId) const;
  void setExpanded(const QString& nodeId, bool expanded) { m_expanded.insert(nodeId, expanded); }

 private:
  QHash<QString, bool> m_expanded;
};

struct DeckLabelTreeCallbacks {
  std::function<void(QString)> createLabelInDeck;  // the deck's id
  std::function<void(Deck)> editDeck;
  std::function<void(Deck)> deleteDeck;
  std::function<void(LabelHint)> editLabel;
  std::function<void(LabelHint)> deleteLabel;
  std::function<void(LabelHint)> editLabelConnections;
  std::function<void(Deck)> editDeckLabels;
};

// The row of one label: its colour circle, header, subtitle, a lock for a
// system label and the actions menu.
class LabelTreeRow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;
  static constexpr int kDenseHeight = 52;

  LabelTreeRow(LabelHint label, bool compact, bool enabled, std::function<void(LabelHint)> onEdit,
               std::function<void(LabelHint)> onDelete, std::function<void(LabelHint)> onConnections,
               QWidget* parent = nullptr);

  static QString subtitleOf(const LabelHint& label);

  const LabelHint& label() const { return m_label; }
  QString title() const;
  QString subtitle() const;
  quint32 circleColor() const { return m_color; }
  int circleRadius() const { return m_compact ? 14 : 17; }
  bool isCompact() const { return m_compact; }
  IconView* lock() const { return m_lock; }
  IconButton* actionsButton() const { return m_actions; }
  // Opens the actions menu under its button; its entries carry their values
  // ("connections", "edit", "delete") as data.
  QMenu* openMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void choose(const QString& value);

  LabelHint m_label;
  bool m_compact;
  quint32 m_color;
  TextView* m_title;
  TextView* m_subtitle;
  IconView* m_lock = nullptr;
  IconButton* m_actions;
  QPointer<QMenu> m_menu;
  std::function<void(LabelHint)> m_onEdit;
  std::function<void(LabelHint)> m_onDelete;
  std::function<void(LabelHint)> m_onConnections;
};

// Rows of one height built only while they are within reach of the scroll
// area's view, so that a node of hundreds of labels opens at once.
class LazyRowColumn final : public QWidget {
  Q_OBJECT

 public:
  LazyRowColumn(int count, int rowHeight, std::function<QWidget*(int)> build, QWidget* parent = nullptr);

  int count() const { return m_count; }
  int builtCount() const { return int(m_rows.size()); }
  QWidget* row(int index) const { return m_rows.value(index); }
  QSize sizeHint() const override { return QSize(0, m_count * m_rowHeight); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fill();

  int m_count;
  int m_rowHeight;
  std::function<QWidget*(int)> m_build;
  QHash<int, QWidget*> m_rows;
  QPointer<QScrollArea> m_scroll;
};

// The header of a node, painted in one widget (a tree of 200 decks opens
// with one view per deck): icon, title over subtitle, each one line cut with
// an ellipsis, and the chevron.
class TreeNodeHeader final : public HoverClickWidget {
  Q_OBJECT

 public:
  TreeNodeHeader(const QString& icon, const QString& title, const QString& subtitle, bool compact,
                 QWidget* parent = nullptr);
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  void setExpanded(bool expanded);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  QString m_title;
  QString m_subtitle;
  bool m_compact;
  bool m_expanded = false;
};

// An expandable card: a header (icon, title, subtitle, chevron) over a body
// that is built the first time the node opens.
class TreeNode final : public QWidget {
  Q_OBJECT

 public:
  TreeNode(const QString& nodeId, const QString& icon, const QString& title, const QString& subtitle,
           bool expanded, bool compact, std::function<QWidget*()> buildBody, QWidget* parent = nullptr);

  bool isExpanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  TreeNodeHeader* header() const { return m_header; }
  QString title() const;
  QString subtitle() const;
  QWidget* body() const { return m_body; }

 Q_SIGNALS:
  void toggled(bool expanded);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TreeNodeHeader* m_header;
  QVBoxLayout* m_column;
  std::function<QWidget*()> m_buildBody;
  QWidget* m_body = nullptr;
  bool m_expanded = false;
};

class DeckLabelTree final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 600;

  DeckLabelTree(QList<Deck> decks, QList<LabelHint> labels, bool enabled, DeckLabelTreeCallbacks callbacks,
                TreeFolding* folding, bool compact, QWidget* parent = nullptr);

  bool isCompact() const { return m_compact; }
  bool isTreeEnabled() const { return m_enabled; }
  QList<TreeNode*> nodes() const { return m_nodes; }

  static QString connectedLabelsText(int count);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  QWidget* buildDeckBody(const Deck& deck, const QList<LabelHint>& labels);
  QWidget* buildUnconnectedBody(const QList<LabelHint>& labels);
  QWidget* rowsOf(const QList<LabelHint>& labels);
  TreeNode* addNode(const QString& nodeId, const QString& icon, const QString& title, const QString& subtitle,
                    bool startExpanded, std::function<QWidget*()> buildBody);

  QList<Deck> m_decks;
  QList<LabelHint> m_labels;
  bool m_enabled;
  DeckLabelTreeCallbacks m_callbacks;
  TreeFolding* m_folding;
  bool m_compact;
  QWidget* m_content = nullptr;
  QList<TreeNode*> m_nodes;
};
