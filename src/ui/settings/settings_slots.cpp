/*
 * Holds one shared set of view factories, built on first use; reset() assigns over it, so
 * references from instance() stay valid.
 */
#include "ui/settings/settings_slots.h"

#include "ui/settings/teacher_application_panel.h"

namespace {

SettingsSlots defaults() {
  SettingsSlots slots;
  slots.teacherApplicationPanel = []() -> QWidget* { return new TeacherApplicationPanel; };
  return slots;
}

}  // namespace

SettingsSlots& SettingsSlots::instance() {
  static SettingsSlots slots = defaults();
  return slots;
}

void SettingsSlots::reset() { instance() = defaults(); }
