/*
 * Ties a button's enabled state to an optional callback, which runs through press.
 */
#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_icons.h"

PrimaryAuthButton::PrimaryAuthButton(const QString& label, std::function<void()> onPressed, bool isLoading,
                                     const QString& icon, QWidget* parent)
    : AppButton(label, icon, parent) {
  ensureAuthIcons();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, &PrimaryAuthButton::press);
  setOnPressed(std::move(onPressed));
  setLoading(isLoading);
}

void PrimaryAuthButton::setOnPressed(std::function<void()> onPressed) {
  m_onPressed = std::move(onPressed);
  setEnabled(static_cast<bool>(m_onPressed));
}

void PrimaryAuthButton::press() {
  // press is public, so it repeats the checks that a real click has already passed.
  if (isLoading() || !isEnabled() || !m_onPressed) return;
  m_onPressed();
}

void PrimaryAuthButton::setState(std::function<void()> onPressed, bool isLoading) {
  // Loading is lifted first and applied last, so that setOnPressed cannot enable a button that is
  // to stay loading.
  setLoading(false);
  setOnPressed(std::move(onPressed));
  setLoading(isLoading);
}
