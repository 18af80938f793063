// Sequencer cost: one audio block of playback at its busiest setting, and exporting a 32-step clip.
#include "support/SequenceHost.h"

#include <benchmark/benchmark.h>

#include "../JuceRuntime.h"

namespace
{
struct Rig : testing_support::SequenceHost
{
    /** 32 played steps of four hits each at 1/32: the most events a pattern makes per beat. */
    Rig()
    {
        // Settings made once here are shared by the benchmarks below, so a change to one of them
        // shifts all their figures.
        sequence.set ("seqLength", 32.0f);
        sequence.set ("seqDivision", 3.0f);
        sequence.set ("seqSwing", 20.0f);
        sequence.set ("seqTempo", 240.0f);
        for (int s = 0; s < celvane::maxSteps; ++s)
        {
            // Runs 0 to 12 and starts over, so step 13 gets 0 again and neighbouring steps differ.
            sequence.set (celvane::Sequence::id (s, celvane::Sequence::pitchField), (float) (s % 13));
            sequence.set (celvane::Sequence::id (s, celvane::Sequence::velocityField), 100.0f);
            sequence.set (celvane::Sequence::id (s, celvane::Sequence::gateField), 80.0f);
            sequence.set (celvane::Sequence::id (s, celvane::Sequence::repeatsField), 4.0f);
        }
    }
};


constexpr int blockSamples = 256;
constexpr double sampleRate = 48000.0;

void generateBlock (benchmark::State& state, bool hostClock)
{
    bench::ensureJuce();
    Rig rig;
    // Must agree with the pointer passed to generate below: 2 goes with a position, 1 with
    // nullptr.
    rig.sequence.set ("seqClock", hostClock ? 2.0f : 1.0f);
    juce::MidiBuffer out;
    // Reserved before the loop so that growth of the buffer stays out of the timing.
    out.ensureSize (32768);

    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (240.0);
    position.setIsPlaying (true);
    double beat = 0.0;
    // 256 * 240 / (60 * 48000) is about 0.0213 beats, so a 1/32 step of 0.125 beats spans nearly
    // six blocks before swing.
    const double beatsPerBlock = blockSamples * 240.0 / (60.0 * sampleRate);
    int events = 0;

    for (auto _ : state)
    {
        position.setPpqPosition (beat);
        rig.sequence.generate (out, blockSamples, sampleRate, hostClock ? &position : nullptr);
        events += out.getNumEvents();
        // Moves the host position on by exactly one block, so playback looks continuous instead of
        // repeating the same instant.
        beat += beatsPerBlock;
        benchmark::DoNotOptimize (out.data.getRawDataPointer());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSamples);
    state.counters["eventsPerBlock"] = benchmark::Counter ((double) events / (double) state.iterations());
    // kIsRate divides the seconds of audio made by the time measured: a block lasts 5.33 ms, so
    // 5.33 us per block reads as 1000.
    state.counters["realtimeFactor"] = benchmark::Counter ((double) state.iterations() * blockSamples / sampleRate,
                                                           benchmark::Counter::kIsRate);
}

void BM_GenerateInternalClock (benchmark::State& state) { generateBlock (state, false); }
void BM_GenerateHostClock (benchmark::State& state) { generateBlock (state, true); }

void BM_ExportMidi32Steps (benchmark::State& state)
{
    bench::ensureJuce();
    Rig rig;
    // A name not yet in use, so the deletion after the loop cannot remove a file that was there
    // before.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("celvane-bench", ".mid");
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.sequence.exportMidi (file));
    file.deleteFile();
    state.SetItemsProcessed ((int64_t) state.iterations());
}
} // namespace

BENCHMARK (BM_GenerateInternalClock);
BENCHMARK (BM_GenerateHostClock);
BENCHMARK (BM_ExportMidi32Steps)->Unit (benchmark::kMicrosecond);
