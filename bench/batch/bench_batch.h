#pragma once
// Included by the generated benchmark batches (CMakeLists.txt) after
// <benchmark/benchmark.h> and before any benchmark file. A batch compiles
// several bench_*.cpp files as one translation unit, each inside a namespace
// named after it, so that the Qt, QCoro, JSON, benchmark and development-
// service headers are parsed once per batch. Each benchmark program still
// runs on its own: "bench_x" is a link to its batch, whose main runs the
// program its name (or its first argument) names, with only that program's
// benchmarks registered.

#include <benchmark/benchmark.h>

namespace quorvane_bench {
// Keeps a benchmark of the file `file` (its __FILE__) unregistered until the
// batch runs that file's program.
::benchmark::internal::Benchmark* defer(const char* file, ::benchmark::internal::Benchmark* benchmark);
// Records the main function of the program `name`.
bool registerMain(const char* name, int (*main)(int, char**));
}  // namespace quorvane_bench

// As the library's own macro, but held back: every program of a batch would
// otherwise run every benchmark of the batch.
#undef BENCHMARK
#define BENCHMARK(...)                           \
  BENCHMARK_PRIVATE_DECLARE(_benchmark_) =       \
      ::quorvane_bench::defer(__FILE__, new ::benchmark::internal::FunctionBenchmark(#__VA_ARGS__, &__VA_ARGS__))
