#pragma once

// Where views plug into the settings screen: the teacher application panel
// of the last tab, by default TeacherApplicationPanel. The application's
// wiring (or a test) replaces a slot; reset() brings the defaults back.

#include <functional>

class QWidget;

struct SettingsSlots {
  std::function<QWidget*()> teacherApplicationPanel;

  static SettingsSlots& instance();
  static void reset();
};
