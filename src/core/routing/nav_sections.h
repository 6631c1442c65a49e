#pragma once

// The seven main sections of the application and the section a route path
// belongs to. Icons are named as in the assets ("outlined/settings").

#include <QString>

#include <optional>

struct NavSection {
  QString icon;
  QString label;
  QString route;

  bool operator==(const NavSection&) const = default;
};

namespace NavSections {
NavSection home();
NavSection library();
NavSection discover();
NavSection practice();
NavSection studio();
NavSection admin();
NavSection settings();

// The section that a route path belongs to, or none (the player, "/login").
std::optional<NavSection> sectionForRoute(const QString& path);
}  // namespace NavSections
