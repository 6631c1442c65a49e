#pragma once

// The full-width action button of the sign-in card.

#include "ui/kit/styled_widgets.h"

#include <functional>

class PrimaryAuthButton : public AppButton {
  Q_OBJECT

 public:
  PrimaryAuthButton(const QString& label, std::function<void()> onPressed, bool isLoading = false,
                    const QString& icon = QString(), QWidget* parent = nullptr);

  // Without an action the button is disabled.
  void setOnPressed(std::function<void()> onPressed);
  // Both at once: a loading button stays disabled whatever its action.
  void setState(std::function<void()> onPressed, bool isLoading);
  void press();

 private:
  std::function<void()> m_onPressed;
};
