#pragma once

// The Today tab: what is due in the chosen scope, the deck filter, the five
// Leitner boxes and the insights. Updated in place from the page's args, so
// that a box's hover survives the page's rebuilds.

#include "ui/practice/practice_view_args.h"
#include "ui/practice/review_today_model.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class BoxTile;
class PullToRefresh;
class QScrollArea;
class QVBoxLayout;

class ReviewTodayView final : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewTodayView(QWidget* parent = nullptr);
  ~ReviewTodayView() override;
  void setArgs(ReviewTodayViewArgs args);
  const ReviewTodayViewArgs& args() const { return m_args; }
  PullToRefresh* refresher() const { return m_refresh; }
  BoxTile* boxTile(int box) const { return m_tiles.at(box - 1); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TopKey;
  struct BottomKey;

  void rebuildTop();
  void rebuildTopWidgets();
  void rebuildBottom();
  void placeTiles();

  ReviewTodayViewArgs m_args;
  TodayModel m_model;
  std::unique_ptr<TopKey> m_topKey;
  std::unique_ptr<BottomKey> m_bottomKey;
  // Shows the current model's counts in the widgets above the boxes.
  std::function<void()> m_showCounts;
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
