/*
 * Joins the view-model to the card: each change signal runs redraw(), which updates the texts,
 * rebuilds the step's view when its key differs, then runs the refreshers registered for that
 * view. The bind methods register such refreshers, so buttons follow the model without a rebuild.
 * They belong in the building of a view, since a change of key empties the list.
 */
#include "ui/auth/login_screen.h"

#include "core/routing/router.h"
#include "ui/auth/auth_buttons.h"
#include "ui/auth/auth_page.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"

#include <QTimer>
#include <QVBoxLayout>

LoginScreen::LoginScreen(bool isRegistration, QWidget* parent)
    : QWidget(parent), m_vm(new LoginViewModel(isRegistration, this)) {
  setObjectName(isRegistration ? QStringLiteral("register-screen") : QStringLiteral("login-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_card = new AuthCard(m_vm->_titleForState(), m_vm->_descriptionForState(), std::nullopt, nullptr);
  m_page = new AuthPage(m_card, !isRegistration);
  layout->addWidget(m_page);
  connect(m_vm, &LoginViewModel::changed, this, &LoginScreen::redraw);
  connect(m_vm, &LoginViewModel::navigationRequested, this, &LoginScreen::navigate);
  connect(m_vm, &LoginViewModel::noticeRequested, this, &LoginScreen::showNotice);
  // The first view is drawn directly, without waiting for a change signal; the connections are in
  // place before the flow starts.
  redraw();
  // The flow starts once the first frame (the spinner) has been shown.
  QTimer::singleShot(0, m_vm, &LoginViewModel::startFlow);
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::navigate(const QString& location) {
  Q_EMIT navigationRequested(location);
  if (Router* router = Router::of(this)) router->go(location);
}

void LoginScreen::showNotice(const QString& text) {
  GlassNotification::show(
      this, text,
      GlassNotificationOptions{.type = GlassNotificationType::info, .duration = std::chrono::seconds(8)});
}

bool LoginScreen::_validateForm() const {
  QWidget* view = m_card->child();
  // A view not marked as a form fails the check, so a validating button on it never runs its step.
  if (!view || !view->property("isForm").toBool()) return false;
  return AppForm::validate(view);
}

void LoginScreen::redraw() {
  m_card->setTitle(m_vm->_titleForState());
  m_card->setDescription(m_vm->_descriptionForState());
  m_card->setErrorText(m_vm->shownError());

  const QString key = m_vm->viewKey();
  if (key != m_viewKey) {
    // The key is still empty on the first draw, so the first view appears without a fade.
    const bool animate = !m_viewKey.isEmpty();
    m_viewKey = key;
    // Cleared before building: the old callbacks point at widgets of the outgoing view, and the
    // new view adds its own.
    m_refreshers.clear();
    QWidget* view = _buildState();
    view->setObjectName(key);
    m_card->setChild(view, animate);
  }
  for (const auto& refresh : m_refreshers) refresh();
}

void LoginScreen::bindSubmit(PrimaryAuthButton* button, const QString& operation, std::function<void()> step,
                             SubmitRule rule) {
  onRefresh([this, button, operation, step, rule] {
    std::function<void()> press;
    // While the model is not idle, the press stays empty unless the rule allows it.
    if (!rule.onlyWhenIdle || m_vm->isIdle()) {
      press = [this, step, rule] {
        if (rule.validates && !_validateForm()) return;
        step();
      };
    }
    button->setState(press, m_vm->isBusyOn(operation));
  });
}

void LoginScreen::bindSubmit(PrimaryAuthButton* button, const QString& operation,
                             std::function<void()> step) {
  bindSubmit(button, operation, std::move(step), SubmitRule{});
}

// Adds two refreshers, one for visibility and one for the press, which stays set even while the
// model is busy.
void LoginScreen::bindChoice(PrimaryAuthButton* button, const QString& operation) {
  onRefresh([this, button, operation] { button->setVisible(m_vm->offers(operation)); });
  bindSubmit(
      button, operation, [this, operation] { m_vm->run(operation); },
      SubmitRule{.validates = false, .onlyWhenIdle = false});
}
