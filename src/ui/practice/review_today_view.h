#pragma once

// The Today tab: what is due in the chosen scope, the deck filter, the five
// Leitner boxes and the insights. Updated in place from the page's args, so
// that a box's hover survives the page's rebuilds.

#include "ui/practice/practice_view_args.h"

#include <QWidget>

#include <array>

class BoxTile;
class PullToRefresh;
class QScrollArea;
class QVBoxLayout;

class ReviewTodayView final : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewTodayView(QWidget* parent = nullptr);
  void setArgs(ReviewTodayViewArgs args);
  const ReviewTodayViewArgs& args() const { return m_args; }
  PullToRefresh* refresher() const { return m_refresh; }
  BoxTile* boxTile(int box) const { return m_tiles.at(box - 1); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildTop();
  void rebuildBottom();
  void placeTiles();

  ReviewTodayViewArgs m_args;
  QScrollArea* m_scroll;
  PullToRefresh* m_refresh;
  QVBoxLayout* m_top;     // error, notice, hero, filter
  QWidget* m_boxesRow;    // the five tiles
  QScrollArea* m_boxesScroll;
  QWidget* m_boxesEmpty = nullptr;
  QVBoxLayout* m_boxesColumn;
  QVBoxLayout* m_bottom;  // insights
  std::array<BoxTile*, 5> m_tiles{};
};
