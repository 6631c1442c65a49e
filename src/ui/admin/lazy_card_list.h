#pragma once

// A scrolling column of cards whose rows are built only while they are in
// or near view: ten thousand accounts open at once and scrolling builds only
// what comes into sight. Each row's height comes from a rule of the caller
// (measured, never built), so the scroll range is right before any row
// exists.

#include <QScrollArea>

#include <functional>
#include <map>
#include <vector>

class LazyCardList final : public QScrollArea {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LazyCardList)

 public:
  using HeightRule = std::function<int(int row, int width)>;
  using RowBuilder = std::function<QWidget*(int row)>;

  explicit LazyCardList(QWidget* parent = nullptr);

  // Drops every built row; rows of the new count are built as they show.
  void reset(int count, HeightRule height, RowBuilder builder);
  // Builds the rows now built again (their item's state changed).
  void rebuildBuilt();
  int count() const { return m_count; }
  QRect rowRect(int row) const;
  // The row when it is built, else nullptr.
  QWidget* rowAt(int row) const;
  int builtCount() const { return static_cast<int>(m_built.size()); }

  static constexpr int kPadding = 20;
  static constexpr int kSpacing = 12;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  void buildVisible();

  QWidget* m_content;
  int m_count = 0;
  HeightRule m_height;
  RowBuilder m_builder;
  std::vector<int> m_tops;  // m_count + 1 entries: each row's top, then the end
  int m_laidOutWidth = -1;
  std::map<int, QWidget*> m_built;
};
