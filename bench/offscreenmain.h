#pragma once

// The main of the benchmarks that draw: a Qt application of class Application on the offscreen
// platform (unless the environment names another) around the benchmark run.

#include <cstdlib>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace benchday {

template <class Application = QGuiApplication> int RunOffscreen(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchday
