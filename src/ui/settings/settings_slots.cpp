#include "ui/settings/settings_slots.h"

#include "core/auth/auth_provider.h"
#include "ui/kit/text_view.h"
#include "ui/settings/settings_widgets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

namespace {

// Stands in for the teacher application panel: the user's role and where
// their application stands, read when it is built and on every change.
class TeacherApplicationStandIn final : public QWidget {
 public:
  TeacherApplicationStandIn() {
    setObjectName(QStringLiteral("teacher-application-stand-in"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(buildSectionHeader(QStringLiteral("Become a teacher"),
                                         QStringLiteral("Share your lessons with learners."),
                                         QStringLiteral("school")));
    QVBoxLayout* lines = nullptr;
    column->addWidget(settingsCard(&lines));
    m_role = new TextView(QString(), TextStyles::bodyLarge().withColor(AppColors::white()));
    m_state = new TextView(QString(), TextStyles::bodyMedium().withColor(AppColors::secondaryText()));
    lines->addWidget(m_role);
    lines->addWidget(m_state);
    column->addStretch();
    connect(&AuthProvider::instance(), &AuthProvider::changed, this, [this] { refresh(); });
    refresh();
  }

 private:
  void refresh() {
    const auto& user = AuthProvider::instance().user();
    m_role->setText(QStringLiteral("Role: ") + (user ? user->role : QStringLiteral("signed out")));
    m_state->setText(QStringLiteral("Application: ") +
                     (user ? user->teacherApplicationStatus.value_or(QStringLiteral("none")) : QStringLiteral("none")));
  }

  TextView* m_role;
  TextView* m_state;
};

SettingsSlots defaults() {
  SettingsSlots slots;
  slots.teacherApplicationPanel = []() -> QWidget* { return new TeacherApplicationStandIn; };
  return slots;
}

}  // namespace

SettingsSlots& SettingsSlots::instance() {
  static SettingsSlots slots = defaults();
  return slots;
}

void SettingsSlots::reset() { instance() = defaults(); }
