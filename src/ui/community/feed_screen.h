#pragma once

// The home page at "/feed": the lesson posts of the teachers the user
// follows, as a grid of cards in a window wider than 800 and as one column
// with a pull to refresh otherwise. A view over FeedViewModel.

#include <QWidget>

class CardGrid;
class DesktopLayout;
class FeedViewModel;
class QStackedWidget;
class TextView;

class FeedScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FeedScreen)

 public:
  static constexpr int kMaxColumnWidth = 260;
  static constexpr int kGridGap = 24;
  static constexpr int kCardHeight = 420;
  static constexpr int kListPadding = 16;

  explicit FeedScreen(QWidget* parent = nullptr);
  ~FeedScreen() override;

  FeedViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  // "loading", "failed", "empty", "grid" or "list".
  QString bodyState() const;
  CardGrid* grid() const { return m_grid; }
  TextView* failureText() const { return m_failureText; }
  QWidget* retryButton() const { return m_retry; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _buildBody();
  QWidget* _buildPostCard(int index);
  void applyLayout();
  QWidget* buildLoading();
  QWidget* buildFailure();
  QWidget* buildEmpty();
  bool isWide() const;

  FeedViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  QWidget* m_failure = nullptr;
  TextView* m_failureText = nullptr;
  QWidget* m_retry = nullptr;
  QWidget* m_empty = nullptr;
  CardGrid* m_grid = nullptr;
};
