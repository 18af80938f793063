// What hosts pay for outside the audio callback: instantiation (layout, catalogues, factory sound 0),
// factory sound loads, and the host's state calls.
#include <benchmark/benchmark.h>

#include "content/Bank.h"
#include "processor/CelvaneProcessor.h"

namespace
{
struct JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI juce;
};

void ensureJuce()
{
    static JuceRuntime runtime;
}

void instantiation (benchmark::State& state)
{
    ensureJuce();
    { CelvaneProcessor warm; } // catalogues are built once per process; count the steady cost
    for (auto _ : state)
    {
        auto processor = std::make_unique<CelvaneProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (instantiation)->Unit (benchmark::kMillisecond);

void firstInstantiation (benchmark::State& state)
{
    ensureJuce();
    for (auto _ : state)
    {
        auto processor = std::make_unique<CelvaneProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (firstInstantiation)->Unit (benchmark::kMillisecond)->Iterations (1);

void factorySound (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    const int n = (int) celvane::bank().size();
    int index = 0;
    for (auto _ : state)
    {
        processor.factory (index);
        index = (index + 1) % n;
    }
}
BENCHMARK (factorySound)->Unit (benchmark::kMicrosecond);

void saveState (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (saveState)->Unit (benchmark::kMicrosecond);

void restoreState (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
BENCHMARK (restoreState)->Unit (benchmark::kMicrosecond);
} // namespace
