// The main function of a test batch: runs the one test its first argument
// names, with the remaining arguments (QTest's options) passed on.

#include "support/batch/batch_name.h"
#include "support/batch/test_batch.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
std::map<std::string, int (*)(int, char**)>& registry() {
  static std::map<std::string, int (*)(int, char**)> tests;
  return tests;
}
}  // namespace

bool quorvane_tests::registerTestMain(const char* file, int (*main)(int, char**)) {
  registry()[quorvane_batch::programName(file)] = main;
  return true;
}

int main(int argc, char** argv) {
  const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
  if (found == registry().end()) {
    std::fprintf(stderr, "usage: %s TEST [QTest options]\ntests in this batch:\n", argv[0]);
    for (const auto& [name, _] : registry()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  // Each test keeps the application name it had as an executable of its own,
  // and with it its own settings and data folders.
  QCoreApplication::setApplicationName(QString::fromStdString(found->first));
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  args.push_back(nullptr);
  return found->second(static_cast<int>(args.size()) - 1, args.data());
}
