#pragma once

// Shows a Router's stack: the top page is visible, the pages below it stay
// alive underneath, consecutive pages of the layout group share one shell,
// and a page with the default transition cross-fades in and out.

#include "core/routing/router.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QStackedWidget;

class RouterView : public QWidget {
  Q_OBJECT
 public:
  explicit RouterView(Router& router, QWidget* parent = nullptr);
  ~RouterView() override;

  Router& router() const { return *m_router; }
  // The widget of the top page, or nullptr before the first navigation.
  QWidget* currentPage() const;
  QWidget* pageWidget(quint64 pageId) const { return m_pages.value(pageId); }
  // The shell that holds the top page, when the top page is in the layout group.
  QWidget* currentShell() const;

  void setTransitionsEnabled(bool enabled) { m_transitionsEnabled = enabled; }
  static constexpr int kTransitionMs = 220;

 Q_SIGNALS:
  // After the widgets match the router's stack.
  void pageShown(QWidget* page);

 private:
  struct Slot {
    QPointer<QWidget> container;         // the page itself, or the group's shell
    QPointer<QStackedWidget> navigator;  // set for a layout group
    QList<quint64> pageIds;
  };

  void sync();
  QWidget* takeOrBuild(const RoutePage& page, QWidget* parent, QList<quint64>* built);
  void crossFade(const QPixmap& before);
  void focusLater(QWidget* page);

  QPointer<Router> m_router;
  QStackedLayout* m_layout = nullptr;
  QHash<quint64, QPointer<QWidget>> m_pages;
  QList<Slot> m_slots;
  QHash<quint64, PageTransition> m_transitions;
  quint64 m_topId = 0;
  bool m_transitionsEnabled = true;
};
