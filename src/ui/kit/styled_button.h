#pragma once

// A button painted from an AppTheme ButtonStyle: filled, outlined or text,
// with an optional icon before the label and a progress ring while loading.
// A loading button takes no presses.

#include "ui/theme/app_theme.h"

#include "ui/kit/hover_click_widget.h"

#include <QAbstractButton>
#include <QFont>

class QVariantAnimation;

class StyledButton : public Hoverable<QAbstractButton> {
  Q_OBJECT

 public:
  // What a loading button shows.
  enum class LoadingLook {
    ringForIcon,  // the ring in the icon's place (or before the label when there is no icon)
    ringOnly,     // the ring alone, centred
  };

  explicit StyledButton(const ButtonStyle& style, const QString& text = QString(), QWidget* parent = nullptr);

  const ButtonStyle& buttonStyle() const { return m_style; }
  void setButtonStyle(const ButtonStyle& style);

  QString iconName() const { return m_iconName; }
  void setIconName(const QString& name, int size = 18);
  int iconPixelSize() const { return m_iconSize; }

  bool isLoading() const { return m_loading; }
  void setLoading(bool loading);
  void setLoadingLook(LoadingLook look, int ringSize = 16);
  // The ring takes the theme's primary colour unless set.
  void setRingColor(const QColor& color);

  // Button height fixed to this value (the full-width action button is 48).
  void setFixedButtonHeight(int height);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor currentBackground() const;
  QColor currentForeground() const;
  QColor currentOutline() const;
  qreal cornerRadius() const;
  void syncEnabledLook();

  ButtonStyle m_style;
  QString m_iconName;
  // The width of the text as last measured: layouts ask for the size hint
  // many times over.
  mutable QString m_measuredText;
  mutable QFont m_measuredFont;
  mutable qreal m_measuredWidth = 0;
  int m_iconSize = 18;
  bool m_loading = false;
  bool m_enabledBeforeLoading = true;
  LoadingLook m_loadingLook = LoadingLook::ringForIcon;
  int m_ringSize = 16;
  QColor m_ringColor = AppColors::primary();
  int m_fixedHeight = 0;
  QVariantAnimation* m_spin;
};
