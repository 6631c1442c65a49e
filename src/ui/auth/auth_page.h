#pragma once

// The page on which the sign-in and registration steps are drawn: the frame
// (title bar, centred translucent container, promotional panel on wide
// windows) and the card with the brand row, title, description, error box and
// the step's own view.

#include "ui/kit/cross_fade_switcher.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppErrorContainer;
class QScrollArea;
class QVBoxLayout;
class TextView;

class AuthCard : public QWidget {
  Q_OBJECT

 public:
  AuthCard(const QString& title, const QString& description, const std::optional<QString>& errorText,
           QWidget* child, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setDescription(const QString& description);
  void setErrorText(const std::optional<QString>& errorText);
  void setChild(QWidget* child, bool animate = true);

  QString title() const;
  QString description() const;
  std::optional<QString> errorText() const;
  QWidget* child() const { return m_switcher->current(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateMargins();

  QVBoxLayout* m_column;
  TextView* m_title;
  TextView* m_description;
  AppErrorContainer* m_error;
  CrossFadeSwitcher* m_switcher;
};

// The promotional panel beside the card on wide windows.
class AuthBrandPanel : public QWidget {
  Q_OBJECT

 public:
  explicit AuthBrandPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class AuthPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 900;

  AuthPage(AuthCard* card, bool showBrandPanel, QWidget* parent = nullptr);

  AuthCard* card() const { return m_card; }
  bool isWide() const { return m_wide; }
  bool hasTitleBar() const { return m_titleBar && !m_titleBar->isHidden(); }
  QWidget* container() const { return m_container; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();

  AuthCard* m_card;
  bool m_showBrandPanel;
  bool m_wide = false;
  // Whether the view has had its first size (see the constructor).
  bool m_sized = false;
  QWidget* m_titleBar = nullptr;
  QScrollArea* m_scroll;
  QWidget* m_container;
  AuthBrandPanel* m_brand = nullptr;
};
