#pragma once
// The name a batch knows one of its programs by: a file's base name without
// its folder and extension ("…/tst_x.cpp" → "tst_x", "build/bench_y" → "bench_y").

#include <string>

namespace quorvane_batch {
inline std::string programName(const char* path) {
  std::string name(path);
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}
}  // namespace quorvane_batch
