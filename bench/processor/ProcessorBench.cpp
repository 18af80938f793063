// What hosts pay for outside the audio callback: instantiation (layout, catalogues, factory sound 0),
// factory sound loads, and the host's state calls; and the processor's block callback itself.
#include <benchmark/benchmark.h>

#include "../JuceRuntime.h"

#include "content/Bank.h"
#include "engine/EngineTestSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using bench::ensureJuce;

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

// A session holding the longest tuning text the instrument takes (262,144 characters, mostly comment
// lines, each line break a character reference in the state): the framework's parser alone took time
// growing with the square of such a text (about half a second).
void restoreLongestTuning (benchmark::State& state)
{
    ensureJuce();
    juce::String scale = "Longest\n2\n700.0\n1200.0\n";
    while (scale.length() + 32 <= celvane::SessionTuning::longestText)
        scale << "! a comment line of the scale\r\n";
    celvane::SessionTuning tuning;
    tuning.scaleName = "longest.scl";
    tuning.scaleText = scale;
    CelvaneProcessor source, processor;
    juce::String reason;
    if (! source.retune (tuning, reason))
    {
        state.SkipWithError (reason.toRawUTF8());
        return;
    }
    juce::MemoryBlock block;
    source.getStateInformation (block);
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
    if (! (processor.tuning() == tuning))
        state.SkipWithError ("the tuning did not come back whole");
    state.counters["stateBytes"] = (double) block.getSize();
}
BENCHMARK (restoreLongestTuning)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** 128 seven-tone chords strummed at once fill the waiting queue; the block renders every start. */
void strummedChordBurst (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    auto set = [&] (const char* id, float value) {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("playMode", 3);
    set ("chordTones", 6);
    for (int tone = 2; tone <= 8; ++tone)
        set (("chordGap" + juce::String (tone)).toRawUTF8(), 0.0005f * (float) tone);
    processor.prepareToPlay (48000.0, 1024);

    juce::MidiBuffer burst;
    for (int i = 0; i < 128; ++i)
        burst.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + i % 48, (juce::uint8) 100), i * 4);
    juce::AudioBuffer<float> buffer (2, 1024);
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.reset();
        auto midi = burst;
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (strummedChordBurst)->Unit (benchmark::kMicrosecond);
} // namespace

// Every effect module clearly on, through the parameters as a host sets them.
static void setAllEffects (CelvaneProcessor& processor)
{
    const auto sound = celvane::testing::allEffectsSound();
    for (std::size_t row = 0; row < celvane::specs.size(); ++row)
        if (auto* parameter = processor.parameters.getParameter (celvane::specs[row].id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (sound[row]));
}

// The processor's own block callback in process, without a plug-in wrapper: 24 held voices with every
// effect module on, so its per-block work (parameter reads, harmony, sequencer, meters, MIDI) shows
// beside the engine's figures.
void processorBlock (benchmark::State& state)
{
    ensureJuce();
    const int block = (int) state.range (0);
    CelvaneProcessor processor;
    setAllEffects (processor);
    processor.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 24; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + 2 * i, (juce::uint8) (64 + i)), 0);
    for (int i = 0; i < (int) (48000.0 * 1.1) / block; ++i) // past the attack and strike
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
}
BENCHMARK (processorBlock)->Arg (256)->Arg (32)->Unit (benchmark::kMicrosecond);

// The same block with eight hardware knobs learned by dials and all turning: one controller message
// per knob every 32 samples, so the cost of moving learned parameters from the audio thread shows.
void learnedControllersBlock (benchmark::State& state)
{
    ensureJuce();
    const int block = (int) state.range (0);
    CelvaneProcessor processor;
    setAllEffects (processor);
    constexpr int knobs = 8;
    constexpr int firstKnob = 21;
    auto settings = processor.controllers.settings();
    for (int k = 0; k < knobs; ++k)
        settings.learned[(std::size_t) processor.controllers.indexOf (celvane::specs[(std::size_t) (2 * k + 3)].id)] = (std::int8_t) (firstKnob + k);
    processor.controllers.apply (settings);
    processor.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 24; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + 2 * i, (juce::uint8) (64 + i)), 0);
    // Each knob swept down and back over the whole range, so every control is picked up and moves.
    std::vector<juce::MidiBuffer> sweeps (64);
    for (std::size_t s = 0; s < sweeps.size(); ++s)
        for (int at = 0; at < block; at += 32)
            for (int k = 0; k < knobs; ++k)
            {
                const int step = (int) s * (block / 32) + at / 32 + 4 * k;
                const int value = std::abs (127 - 2 * (step % 128));
                sweeps[s].addEvent (juce::MidiMessage::controllerEvent (1, firstKnob + k, juce::jlimit (0, 127, value)), at);
            }
    for (int i = 0; i < (int) (48000.0 * 1.1) / block; ++i) // past the attack and strike
    {
        processor.processBlock (buffer, midi);
        midi = sweeps[(std::size_t) i % sweeps.size()];
    }
    std::size_t sweep = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        midi = sweeps[sweep++ % sweeps.size()];
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
}
BENCHMARK (learnedControllersBlock)->Arg (256)->Arg (32)->Unit (benchmark::kMicrosecond);
