// The main function of a benchmark batch: runs the program that the name it
// was started by names ("bench_x", a link to the batch), or else its first
// argument, with the remaining arguments (Google Benchmark's flags) passed on.

#include "bench_batch.h"
#include "support/batch/batch_name.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::map<std::string, int (*)(int, char**)>& mains() {
  static std::map<std::string, int (*)(int, char**)> programs;
  return programs;
}

std::map<std::string, std::vector<std::unique_ptr<::benchmark::internal::Benchmark>>>& deferred() {
  static std::map<std::string, std::vector<std::unique_ptr<::benchmark::internal::Benchmark>>> benchmarks;
  return benchmarks;
}

}  // namespace

::benchmark::internal::Benchmark* quorvane_bench::defer(const char* file,
                                                        ::benchmark::internal::Benchmark* benchmark) {
  deferred()[quorvane_batch::programName(file)].emplace_back(benchmark);
  return benchmark;
}

bool quorvane_bench::registerMain(const char* name, int (*main)(int, char**)) {
  mains()[name] = main;
  return true;
}

int main(int argc, char** argv) {
  int shift = 0;
  auto found = mains().find(quorvane_batch::programName(argv[0]));
  if (found == mains().end() && argc > 1) {
    found = mains().find(argv[1]);
    shift = 1;
  }
  if (found == mains().end()) {
    std::fprintf(stderr, "usage: %s PROGRAM [benchmark flags]\nprograms in this batch:\n", argv[0]);
    for (const auto& [name, _] : mains()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  for (auto& benchmark : deferred()[found->first])
    ::benchmark::internal::RegisterBenchmarkInternal(benchmark.release());
  // Each program keeps the application name it had as an executable of its
  // own, and with it its own settings and data folders.
  QCoreApplication::setApplicationName(QString::fromStdString(found->first));
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 1 + shift, argv + argc);
  args.push_back(nullptr);
  return found->second(static_cast<int>(args.size()) - 1, args.data());
}
