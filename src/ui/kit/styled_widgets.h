#pragma once

// The styled views of the kit: the page background, the full-width action
// button, the boxed error message and the logo mark.

#include "ui/kit/decorated_box.h"
#include "ui/kit/styled_button.h"

#include <QWidget>

class TextView;

// Fills all the space it is given with the page background gradient and lays
// its child over it.
class AppGradientContainer : public QWidget {
  Q_OBJECT

 public:
  explicit AppGradientContainer(QWidget* child = nullptr, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  // Replaces the child; the old one is deleted.
  void setChild(QWidget* child);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* m_child = nullptr;
};

// The full-width, 48-high action button of the sign-in card. While loading it
// shows only a white ring and takes no presses.
class AppButton : public StyledButton {
  Q_OBJECT

 public:
  explicit AppButton(const QString& label, const QString& icon = QString(), QWidget* parent = nullptr);

  static ButtonStyle style();
};

class AppErrorContainer : public DecoratedBox {
  Q_OBJECT

 public:
  explicit AppErrorContainer(const QString& message, QWidget* parent = nullptr);

  QString message() const;
  void setMessage(const QString& message);

 private:
  TextView* m_text;
};

// The 48 by 48 logo mark: the logo gradient with a white book icon.
class AppLogo : public DecoratedBox {
  Q_OBJECT

 public:
  explicit AppLogo(QWidget* parent = nullptr);
};
