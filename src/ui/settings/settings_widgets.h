#pragma once

// The private views of the settings screen: the sidebar entry, the tab chip,
// the selectable option tiles (font size, provider), the provider marks, and
// the small builders that several pages share (section header, card, quota
// value, failure column, the stand-in pages).

#include "core/ai/ai_chat_provider.h"
#include "ui/kit/hover_click_widget.h"

#include <QColor>
#include <QString>

#include <functional>

class IconView;
class QVariantAnimation;
class QVBoxLayout;
class TextView;

void ensureSettingsIcons();

// A selectable entry whose look eases between plain, hovered and selected
// over 150 ms. The subclasses draw it.
class SelectableTile : public HoverClickWidget {
  Q_OBJECT

 public:
  explicit SelectableTile(QWidget* parent = nullptr, QAccessible::Role role = QAccessible::Button);

  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);

 protected:
  void hoverChanged(bool hovered) override;
  // 0 plain, 1 selected; and 0 to 1 while hovered.
  qreal selectedAmount() const { return m_selectedAmount; }
  qreal hoverAmount() const { return m_hoverAmount; }
  virtual void lookChanged() { update(); }

 private:
  void ease(QVariantAnimation* animation, qreal to);

  bool m_selected = false;
  qreal m_selectedAmount = 0;
  qreal m_hoverAmount = 0;
  QVariantAnimation* m_selectedAnimation;
  QVariantAnimation* m_hoverAnimation;
};

// One entry of the sidebar: icon, label on one line, a chevron while selected.
class SettingsNavItem final : public SelectableTile {
  Q_OBJECT

 public:
  SettingsNavItem(const QString& icon, const QString& label, QWidget* parent = nullptr);
  QString label() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void lookChanged() override;

 private:
  IconView* m_icon;
  TextView* m_label;
  IconView* m_chevron;
};

// One chip of the compact strip of tabs.
class SettingsTabChip final : public SelectableTile {
  Q_OBJECT

 public:
  SettingsTabChip(const QString& icon, const QString& label, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void lookChanged() override;

 private:
  IconView* m_icon;
  TextView* m_label;
};

// A font-size option: its name centred in a rounded box.
class FontSizeOption final : public SelectableTile {
  Q_OBJECT

 public:
  explicit FontSizeOption(const QString& label, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void lookChanged() override;

 private:
  TextView* m_label;
};

// The provider's mark in a circle of `size` (the robot on an accent tint for
// the service's own AI).
class ProviderLogo final : public QWidget {
 public:
  ProviderLogo(AiChatProvider provider, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(m_size, m_size); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AiChatProvider m_provider;
  int m_size;
};

// One external provider: its mark over its name, 130 wide.
class ProviderChoice final : public SelectableTile {
  Q_OBJECT

 public:
  explicit ProviderChoice(AiChatProvider provider, QWidget* parent = nullptr);
  AiChatProvider provider() const { return m_provider; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void lookChanged() override;

 private:
  AiChatProvider m_provider;
  TextView* m_name;
};

// A rounded card of the settings colour holding a column.
QWidget* settingsCard(QVBoxLayout** column, QWidget* parent = nullptr);
// The header row that opens a page: the icon in a tinted box, the title over
// the description.
QWidget* buildSectionHeader(const QString& title, const QString& description, const QString& icon);
// A centred progress ring.
QWidget* centredSpinner();
// The red error icon, the text and "Try again" (refresh icon), centred.
QWidget* failureColumn(const QString& text, std::function<void()> retry, const QString& objectName);
// A label in grey over a large bold value, 180 wide.
QWidget* quotaValue(const QString& label, const QString& value, const QColor& color);
// A two-line row label: a title over a grey line.
QWidget* titledLines(const QString& title, const QString& line);
