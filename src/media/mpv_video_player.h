#pragma once

// The libmpv playback back end of the video controller.

class MpvVideoPlayer {
 public:
  // Prepares libmpv for this process. Needs the QApplication to exist: it
  // resets the numeric locale to "C", without which libmpv refuses to start.
  static void initializeEngine();
  // Installs the libmpv back end as the video controller's implementation.
  // Called once at start-up, after initializeEngine and before the window.
  static void registerWith();
};
