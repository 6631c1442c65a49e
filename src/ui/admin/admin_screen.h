#pragma once

// The page of "/admin": an administrator's three queues (moderation, teacher
// applications, accounts with roles and quotas) as tabs, each a spinner, an
// error panel, its empty text or a lazily built list. Anyone who is not an
// administrator sees nothing and is sent to "/feed" after the frame. A view
// over AdminScreenViewModel.

#include <QWidget>

#include <optional>
#include <vector>

class AdminScreenViewModel;
class DesktopLayout;
class ErrorPanel;
class IconButton;
class LazyCardList;
class QStackedWidget;
class TextMeasure;
class TextView;

class AdminScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdminScreen)

 public:
  explicit AdminScreen(QWidget* parent = nullptr);
  ~AdminScreen() override;

  static constexpr int kTabCount = 3;

  AdminScreenViewModel* viewModel() const { return m_vm; }
  // Null while the role guard hides the page.
  DesktopLayout* frame() const { return m_frame; }
  IconButton* refreshButton() const { return m_refresh; }
  int currentTab() const;
  void setCurrentTab(int tab);
  // "loading", "error", "empty" or "list".
  QString tabState(int tab) const;
  LazyCardList* list(int tab) const;
  ErrorPanel* errorPanel(int tab) const;
  TextView* emptyText(int tab) const;

 private:
  struct Tab;
  void applyGuard();
  void buildFrame();
  void sync();
  void syncTab(int tab, bool loading, const std::optional<QString>& failure, bool empty, quint64 version);
  void fillModeration();
  void fillApplications();
  void fillUsers();
  QWidget* buildTab(int tab, const QString& emptyText);

  AdminScreenViewModel* m_vm;
  TextMeasure* m_measure = nullptr;
  DesktopLayout* m_frame = nullptr;
  IconButton* m_refresh = nullptr;
  QWidget* m_tabBar = nullptr;
  QStackedWidget* m_tabs = nullptr;
  std::vector<Tab*> m_tabViews;
};
