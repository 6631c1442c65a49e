#pragma once

// The settings screen: a frame of seven tabs under the title bar, a sidebar
// of entries in a wide window and a strip of chips in a compact one, and
// one page per tab. Pages are built once and kept; only the current page is
// shown, so a page never shown is never painted.

#include <QList>
#include <QWidget>

class IconButton;
class LabelSettingsViewModel;
class QScrollArea;
class QVariantAnimation;
class SettingsNavItem;
class SettingsTabChip;

class LabelSettingsScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit LabelSettingsScreen(int initialTabIndex = 0, QWidget* parent = nullptr);
  ~LabelSettingsScreen() override;

  LabelSettingsViewModel* viewModel() const { return m_vm; }
  QWidget* page(int index) const { return m_pages.value(index); }
  bool isCompact() const { return m_compact; }
  bool isSliding() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _buildSettingsSidebar();
  QWidget* _buildMobileSettingsTabs();
  QWidget* buildPages();
  void applyCompact();
  void showTab(int index);
  void placePages();

  LabelSettingsViewModel* m_vm;
  IconButton* m_refreshLabels = nullptr;
  QWidget* m_sidebar = nullptr;
  QWidget* m_chips = nullptr;
  QScrollArea* m_chipScroll = nullptr;
  QWidget* m_pageArea = nullptr;
  QList<QWidget*> m_pages;
  QList<SettingsNavItem*> m_navItems;
  QList<SettingsTabChip*> m_chipItems;
  int m_shown = -1;
  int m_leaving = -1;
  qreal m_slide = 1;  // 0 at the start of a slide, 1 at its end
  int m_direction = 1;
  QVariantAnimation* m_slideAnimation = nullptr;
  bool m_compact = false;
};
