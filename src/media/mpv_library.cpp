/*
 * Resolves libmpv functions by name from a library opened at the first lookup and kept open for
 * the rest of the process.
 */
#include "media/mpv_library.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

void* MpvLibrary::symbol(const char*) { return nullptr; }
bool MpvLibrary::isLoaded() { return true; }

#else

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

#ifdef Q_OS_MACOS
constexpr const char* kLibraryName = "libmpv.2.dylib";
#else
constexpr const char* kLibraryName = "libmpv.so.2";
#endif

std::atomic<bool> g_loaded{false};

// dlerror() comes first because a later dl call could replace its message.
[[noreturn]] void fail(const char* what, const char* name) {
  const char* why = dlerror();
  std::fprintf(stderr, "Cannot %s %s: %s\n", what, name, why ? why : "unknown error");
  std::fflush(stderr);
  std::abort();
}

void* library() {
  // A function-local static: opened once even when two threads ask first.
  static void* const handle = [] {
    // RTLD_NOW makes an unresolved function fail here, not in mid-playback; RTLD_LOCAL keeps
    // libmpv's symbols out of other libraries' lookups.
    void* opened = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!opened) fail("open", kLibraryName);
    g_loaded = true;
    return opened;
  }();
  return handle;
}

}  // namespace

void* MpvLibrary::symbol(const char* name) {
  void* address = dlsym(library(), name);
  if (!address) fail("find", name);
  return address;
}

// Reads only the flag, so asking never opens the library.
bool MpvLibrary::isLoaded() { return g_loaded; }

#endif
