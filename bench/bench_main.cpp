#include "core/allocator_tuning.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

// Benchmarks that talk to a local server need an event loop, so every run gets an application.
int main(int argc, char **argv) {
    tuneAllocatorForLargeDocuments();  // as the app does
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
