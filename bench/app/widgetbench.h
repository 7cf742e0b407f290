#pragma once

// The end of a widget benchmark's main: the widget library's models and function registry
// set up as at the program's start, then the benchmarks.
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"

#include <benchmark/benchmark.h>

inline int RunWidgetBenchmarks(int& argc, char** argv)
{
    MokRegisterModels();
    MokTypeRegistry::Initialise();
    MokFunctionRegistry::Initialise();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
