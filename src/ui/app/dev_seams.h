#pragma once

// Hooks for looking at the application against the development service
// (scripts/screenshot). Each does nothing unless its environment is set.

class MyApp;
class QWidget;

namespace DevSeams {

// QUORVANE_DEV_SESSION_TOKEN_FILE: a file holding a token issued by the
// development service. Honoured only while the server is an http loopback
// address; the token then lives in memory for this run, never in the user's
// secret store.
void installSessionFromEnvironment();

// QUORVANE_SCREENSHOT_ROUTE and QUORVANE_SCREENSHOT_FILE (and optionally
// QUORVANE_SCREENSHOT_SIZE, WxH, the window's size): once the routed
// pages show, go to the route, wait until nothing repaints and no shown
// picture is still loading; then, for each object name in
// QUORVANE_SCREENSHOT_CLICKS (one a line), press the first shown widget (or
// trigger the action) of that name and settle again (a name not found fails
// the shot); write the window as the window system shows it
// (captureAsShown) as a PNG and quit (exit code 0 when the file was
// written).
void startScreenshotFromEnvironment(QWidget* window, MyApp* app);

// QUORVANE_STARTUP_PROBE=1 (bench/startup.sh): when the sign-in screen has
// painted its first frame, print the milliseconds since
// QUORVANE_PROBE_T0_NS (wall clock, set by the script before it starts the
// process), then after a second of idling the resident memory, and quit.
// Installed before anything else so that no paint is missed.
void startStartupProbeFromEnvironment();

// With QUORVANE_STARTUP_PROBE=1, prints "trace MARK MS" (milliseconds since
// QUORVANE_PROBE_T0_NS): where the start-up time goes.
void traceStartup(const char* mark);

}  // namespace DevSeams
