/*
 * Defines the main sections with their icon, label and route, and maps a path to the section it
 * belongs to. Detail pages count towards their parent section, so a folder belongs to Library and
 * a teacher's profile to Discover.
 */
#include "core/routing/nav_sections.h"

namespace NavSections {

NavSection home() { return {QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("/feed")}; }
NavSection library() {
  return {QStringLiteral("video_library"), QStringLiteral("Library"), QStringLiteral("/library")};
}
NavSection discover() {
  return {QStringLiteral("school"), QStringLiteral("Discover"), QStringLiteral("/teachers")};
}
NavSection practice() {
  return {QStringLiteral("quiz"), QStringLiteral("Practice"), QStringLiteral("/review")};
}
NavSection studio() {
  return {QStringLiteral("dashboard"), QStringLiteral("Studio"), QStringLiteral("/teacher/dashboard")};
}
NavSection admin() {
  return {QStringLiteral("outlined/admin_panel_settings"), QStringLiteral("Admin"), QStringLiteral("/admin")};
}
NavSection settings() {
  return {QStringLiteral("outlined/settings"), QStringLiteral("Settings"), QStringLiteral("/label-settings")};
}

std::optional<NavSection> sectionForRoute(const QString& path) {
  // This exact test must precede the "/teacher/" prefix below, which would claim the dashboard for
  // Discover.
  if (path == u"/teacher/dashboard") return studio();
  if (path.startsWith(u"/teacher/")) return discover();
  if (path == u"/teachers") return discover();
  if (path.startsWith(u"/folder/")) return library();
  if (path == u"/library") return library();
  // The prefix also covers "/review/suggested". Paths compared with == need an exact match, so
  // "/library" followed by a query finds no section.
  if (path.startsWith(u"/review")) return practice();
  if (path.startsWith(u"/feed")) return home();
  if (path.startsWith(u"/admin")) return admin();
  if (path.startsWith(u"/label-settings")) return settings();
  return std::nullopt;
}

}  // namespace NavSections
