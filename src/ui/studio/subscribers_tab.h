#pragma once

// The pending membership requests of Creator Studio: the list (one card per
// request with approve and reject, or the empty form) and the "Subscribers"
// dialog of the Studio menu that holds it. Both follow the dashboard's list
// as its decisions shorten it; while a decision on a request runs, that
// card's buttons wait.

#include "core/base/dialog_task.h"
#include "core/community/subscription.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class CardGrid;
class IconButton;
class StudioEmptyState;
class TeacherDashboardViewModel;
class TextView;

// One request: the avatar letter, the full name (else the username), "@"
// and the username, then approve (a green check) and reject (a red cross).
class SubscriberCard final : public QWidget {
  Q_OBJECT

 public:
  SubscriberCard(SubscriberInfo info, std::function<void()> onApprove, std::function<void()> onReject,
                 QWidget* parent = nullptr);

  const SubscriberInfo& info() const { return m_info; }
  // The first character of the username in upper case; empty for none.
  static QString avatarLetter(const QString& username);
  static QString titleOf(const SubscriberInfo& info);
  QString avatarText() const { return m_letter; }
  TextView* titleView() const { return m_title; }
  TextView* handleView() const { return m_handle; }
  IconButton* approveButton() const { return m_approve; }
  IconButton* rejectButton() const { return m_reject; }
  void setDeciding(bool deciding);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  SubscriberInfo m_info;
  QString m_letter;
  TextView* m_title;
  TextView* m_handle;
  IconButton* m_approve;
  IconButton* m_reject;
};

// The dashboard's pending requests: the empty form, or a scrolling list
// whose cards are built as they come into view.
class SubscribersTab final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCardHeight = 72;

  explicit SubscribersTab(TeacherDashboardViewModel* vm, QWidget* parent = nullptr);

  bool showsEmptyForm() const { return m_empty != nullptr; }
  StudioEmptyState* emptyState() const { return m_empty; }
  // nullptr in the empty form.
  CardGrid* list() const { return m_list; }
  // The card of the request at `index` once built, else nullptr.
  SubscriberCard* cardAt(int index) const;

 private:
  void rebuild();
  void applyDeciding();

  QPointer<TeacherDashboardViewModel> m_vm;
  QStringList m_shownIds;
  StudioEmptyState* m_empty = nullptr;
  CardGrid* m_list = nullptr;
};

// The "Subscribers" dialog: a people symbol, the title and "Close" over a
// divider, and the list below; `dialogWidth` of 640 wide and three quarters
// of the window high.
class SubscribersDialog final : public QWidget {
  Q_OBJECT

 public:
  SubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm, QWidget* parent = nullptr);

  SubscribersTab* tab() const { return m_tab; }
  IconButton* closeButton() const { return m_close; }
  QSize sizeHint() const override { return m_size; }
  // Its height is the window's share, whatever its rows would need.
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize m_size;
  SubscribersTab* m_tab;
  IconButton* m_close;
};

// Shows the dialog over `context` until it is closed (its button, a click
// beside it, or the dashboard going away).
DialogTask<void> openSubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm);
// The Studio menu's entry: the same, without waiting.
void _showSubscribersDialog(QWidget* context, TeacherDashboardViewModel* vm);
