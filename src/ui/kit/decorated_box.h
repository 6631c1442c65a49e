#pragma once

// A container that paints an AppTheme BoxDecoration behind its layout.

#include "ui/theme/app_theme.h"

#include <QWidget>

class DecoratedBox : public QWidget {
  Q_OBJECT

 public:
  explicit DecoratedBox(const BoxDecoration& decoration, QWidget* parent = nullptr);

  const BoxDecoration& decoration() const { return m_decoration; }
  void setDecoration(const BoxDecoration& decoration);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BoxDecoration m_decoration;
};
