#pragma once

// Where views that other work builds plug into the settings screen: the
// teacher application panel of the last tab. Until the panel exists, a
// stand-in shows the user's role and application state. The application's
// wiring (or a test) replaces a slot; reset() brings the defaults back.

#include <functional>

class QWidget;

struct SettingsSlots {
  std::function<QWidget*()> teacherApplicationPanel;

  static SettingsSlots& instance();
  static void reset();
};
