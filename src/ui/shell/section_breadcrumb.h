#pragma once

// The breadcrumb of the title bar: a main section (icon and label), then the
// crumbs after chevrons, the last one white and bold. The section item reacts
// to a tap only when crumbs follow it.

#include "core/routing/nav_sections.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

struct NavCrumb {
  QString label;
  std::function<void()> onTap;  // none: the crumb cannot be tapped
};

class SectionBreadcrumb : public QWidget {
  Q_OBJECT

 public:
  SectionBreadcrumb(NavSection section, QList<NavCrumb> crumbs = {},
                    std::optional<QString> label = std::nullopt, std::function<void()> onSectionTap = {},
                    QWidget* parent = nullptr);

  const NavSection& section() const { return m_section; }
  // The section item and the crumb items, in order (for tests).
  QWidget* sectionItem() const { return m_sectionItem; }
  QList<QWidget*> crumbItems() const { return m_crumbItems; }
  int chevronCount() const { return m_chevrons; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTextSize();

  NavSection m_section;
  QWidget* m_sectionItem = nullptr;
  QList<QWidget*> m_crumbItems;
  int m_chevrons = 0;
};
