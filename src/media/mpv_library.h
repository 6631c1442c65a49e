#pragma once

// libmpv, opened on first use instead of at process start. Outside Windows
// the mpv_* functions the player calls are generated entry points
// (scripts/gen-mpv-lazy) that open the library at their first call: a
// process that never plays a video never maps libmpv and the two hundred
// libraries it needs. On Windows the import library links it directly.

class MpvLibrary {
 public:
  // The address of a libmpv function. A missing library or function is
  // fatal: the message names it and the process ends, as a failed link would.
  static void* symbol(const char* name);
  // Whether libmpv is mapped into the process yet.
  static bool isLoaded();
};
