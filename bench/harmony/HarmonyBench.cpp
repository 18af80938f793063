// Cost of turning one key into the keys to sound, per play mode, and of the chord building beneath it.
// These run for every note-on on the audio thread.
#include <benchmark/benchmark.h>

#include "../JuceRuntime.h"

#include "../../tests/harmony/HarmonyHost.h"
#include "theory/Theory.h"

namespace
{
using celvane::Harmony;
using celvane::testing::HarmonyHost;

// Keys C2..C7: the range a player reaches most, inside and outside the scale.
constexpr int firstKey = 36;
constexpr int lastKey = 96;

HarmonyHost& host()
{
    bench::ensureJuce();
    static HarmonyHost instance;
    return instance;
}

void configure (int mode, int voicing, int inversion, int tones)
{
    auto& h = host();
    h.setValue ("playMode", static_cast<float> (mode));
    h.setValue ("chordVoicing", static_cast<float> (voicing));
    h.setValue ("chordInversion", static_cast<float> (inversion));
    h.setValue ("chordTones", static_cast<float> (tones));
    h.setValue ("chordShape", 10.0f); // dominant seventh: fixed chords play it, scale chords often fall back
}

void notesForKeys (benchmark::State& state)
{
    configure (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)),
               static_cast<int> (state.range (2)), static_cast<int> (state.range (3)));
    const auto& harmony = host().harmony;
    for (auto _ : state)
        for (int key = firstKey; key <= lastKey; ++key)
            benchmark::DoNotOptimize (harmony.notes (key, -1));
    state.SetItemsProcessed (state.iterations() * (lastKey - firstKey + 1));
}

void notesForPads (benchmark::State& state)
{
    configure (0, static_cast<int> (state.range (0)), static_cast<int> (state.range (1)), 2);
    auto& h = host();
    for (int pad = 0; pad < Harmony::numPads; ++pad)
        h.setValue (Harmony::padId (true, pad), pad % 2 == 0 ? 0.0f : 30.0f); // from scale and a catalogue chord
    for (auto _ : state)
        for (int pad = 0; pad < Harmony::numPads; ++pad)
            benchmark::DoNotOptimize (h.harmony.notes (pad, pad));
    state.SetItemsProcessed (state.iterations() * Harmony::numPads);
}

void generateChordAllKeys (benchmark::State& state)
{
    const auto& scale = theory::scales()[static_cast<size_t> (state.range (0))];
    const auto tones = static_cast<int> (state.range (1));
    theory::VoicingOptions options;
    options.spread = true;
    options.colour = true;
    for (auto _ : state)
        for (int key = 0; key < 128; ++key)
            benchmark::DoNotOptimize (theory::generateChord (key, 2, scale, 9, tones, theory::OutsideScale::nearest, options));
    state.SetItemsProcessed (state.iterations() * 128);
}
} // namespace

// Arguments: play mode, voicing, inversion, chord tones.
BENCHMARK (notesForKeys)
    ->ArgNames ({ "mode", "voicing", "inversion", "tones" })
    ->Args ({ 0, 0, 0, 2 })  // single notes
    ->Args ({ 1, 0, 0, 2 })  // scale notes, nearest
    ->Args ({ 2, 0, 0, 2 })  // fixed chord, close
    ->Args ({ 2, 5, 3, 2 })  // fixed chord, open + colour, third inversion
    ->Args ({ 3, 0, 0, 2 })  // scale chords, three tones
    ->Args ({ 3, 3, 2, 0 })  // scale chords, Auto, open + bass, second inversion
    ->Args ({ 3, 0, 0, 6 })  // scale chords, seven tones: often stacked from the scale
    ->Args ({ 4, 0, 0, 2 }); // pad bank keys

BENCHMARK (notesForPads)->ArgNames ({ "voicing", "inversion" })->Args ({ 0, 0 })->Args ({ 5, 3 });

// Arguments: scale index, tones. Scale 1 is natural minor, 28 major pentatonic, 39 chromatic.
BENCHMARK (generateChordAllKeys)->ArgNames ({ "scale", "tones" })->Args ({ 1, 0 })->Args ({ 1, 7 })->Args ({ 28, 3 })->Args ({ 39, 4 });
