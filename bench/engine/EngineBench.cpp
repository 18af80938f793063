// Engine cost at 48 kHz in 256- and 32-sample blocks: full polyphony with the default sound (also with every
// voice gliding) and with every effect module on (also at 96 kHz), the effect chain alone, a hard drive
// under low and top keys, one voice and the idle engine. "realTime" is seconds of audio
// rendered per CPU second.
#include "engine/Engine.h"
#include "engine/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
using celvane::Engine;
using celvane::SoundValues;
namespace sound = celvane::sound;

constexpr double sampleRate = 48000.0;

// The same sound the effect tests switch every module on with.
using celvane::testing::allEffectsSound;

std::unique_ptr<Engine> engineWith (const SoundValues& values, int voices, double rate = sampleRate,
                                    const celvane::PlaySettings& play = {}, int firstKey = 36, int keyStep = 2)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate, values, 0.0f);
    engine->play (play);
    for (int i = 0; i < voices; ++i)
    {
        const int key = firstKey + keyStep * i;
        engine->noteOn (i % 16, key, 0.5f + 0.02f * (float) i, key, (unsigned long long) i);
    }
    // Past the attack and strike, into the steady state a held chord spends most of its time in.
    std::vector<float> left (256), right (256);
    for (int i = 0; i < (int) (rate / 240.0); ++i) // about 1.07 s
        engine->render (left.data(), right.data(), 256);
    return engine;
}

void report (benchmark::State& state, int blockSize, double rate = sampleRate)
{
    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["realTime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

void renderEngine (benchmark::State& state, const SoundValues& values, int voices, double rate = sampleRate,
                   const celvane::PlaySettings& play = {}, int firstKey = 36, int keyStep = 2)
{
    const int blockSize = (int) state.range (0);
    auto engine = engineWith (values, voices, rate, play, firstKey, keyStep);
    std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
    const juce::ScopedNoDenormals noDenormals; // as the processor's block callback
    for (auto _ : state)
    {
        engine->render (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    if (engine->voicesInUse() != voices)
        state.SkipWithError ("voices ended during the run");
    report (state, blockSize, rate);
}

void BM_VoicesDefault (benchmark::State& state) { renderEngine (state, celvane::defaultValues(), 24); }
void BM_VoicesAllEffects (benchmark::State& state) { renderEngine (state, allEffectsSound(), 24); }
void BM_VoicesAllEffects96k (benchmark::State& state) { renderEngine (state, allEffectsSound(), 24, 96000.0); }
// Every voice gliding from the key before it for the whole run: five-second glides, a run of at most
// 3.2 s of audio after the 1.07 s start (see the iteration counts below).
void BM_VoicesGliding (benchmark::State& state)
{
    celvane::PlaySettings play;
    play.glideSeconds = 5.0f;
    renderEngine (state, celvane::defaultValues(), 24, sampleRate, play);
}

// The saturation alone, driven hard: the keys of a low chord, then the top keys, where its clip runs
// at four times the rate.
SoundValues hardDrive()
{
    auto v = celvane::defaultValues();
    for (auto mix : { sound::echo, sound::space, sound::roomMix, sound::chorusMix, sound::flangerMix })
        v[mix] = 0.0f;
    v[sound::satMix] = 100.0f;
    v[sound::satDrive] = 30.0f;
    return v;
}
void BM_HardDriveLowKeys (benchmark::State& state) { renderEngine (state, hardDrive(), 8, sampleRate, {}, 48, 3); }
void BM_HardDriveTopKeys (benchmark::State& state) { renderEngine (state, hardDrive(), 8, sampleRate, {}, 113, 2); }
void BM_OneVoice (benchmark::State& state) { renderEngine (state, celvane::defaultValues(), 1); }
void BM_Idle (benchmark::State& state) { renderEngine (state, celvane::defaultValues(), 0); }

// The effect chain fed seeded noise, in chunks of at most 32 as render does.
void runChain (benchmark::State& state, const SoundValues& values)
{
    const int blockSize = (int) state.range (0);
    auto engine = engineWith (values, 0);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> inputLeft ((std::size_t) blockSize), inputRight ((std::size_t) blockSize);
    for (auto& x : inputLeft)
        x = noise (random);
    for (auto& x : inputRight)
        x = noise (random);
    std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        left = inputLeft;
        right = inputRight;
        for (int start = 0; start < blockSize; start += Engine::maxChunkSamples)
            engine->effects (left.data() + start, right.data() + start, std::min (Engine::maxChunkSamples, blockSize - start));
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

void BM_EffectChain (benchmark::State& state) { runChain (state, allEffectsSound()); }

// One module at a time (the others at zero mix), to see where the chain's time goes.
void BM_EffectModule (benchmark::State& state)
{
    const sound::Index mixes[] { sound::echo, sound::space, sound::roomMix, sound::chorusMix, sound::satMix, sound::flangerMix };
    const char* names[] { "echo", "space", "hall", "chorus", "saturation", "flanger" };
    auto v = celvane::defaultValues();
    for (auto mix : mixes)
        v[mix] = 0.0f;
    const auto module = (std::size_t) state.range (1);
    v[mixes[module]] = 50.0f;
    state.SetLabel (names[module]);
    runChain (state, v);
}
} // namespace

// On a shared machine the fastest of several repetitions is the steadiest figure: run with
// --benchmark_repetitions=10 and read the "min" rows for the time and the "best" rows for the
// real-time factor (statistics apply to every column, so "min" of a rate is its worst case).
double fastest (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
double slowestRate (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }

#define CELVANE_ENGINE_BENCHMARK(name) BENCHMARK (name)->ComputeStatistics ("min", fastest)->ComputeStatistics ("best", slowestRate)

CELVANE_ENGINE_BENCHMARK (BM_VoicesDefault)->Arg (256)->Arg (32);
CELVANE_ENGINE_BENCHMARK (BM_VoicesGliding)->Arg (256)->Iterations (600);
CELVANE_ENGINE_BENCHMARK (BM_VoicesGliding)->Arg (32)->Iterations (4800);
CELVANE_ENGINE_BENCHMARK (BM_VoicesAllEffects)->Arg (256)->Arg (32);
CELVANE_ENGINE_BENCHMARK (BM_VoicesAllEffects96k)->Arg (256);
CELVANE_ENGINE_BENCHMARK (BM_EffectChain)->Arg (256)->Arg (32);
CELVANE_ENGINE_BENCHMARK (BM_EffectModule)->ArgsProduct ({ { 256 }, { 0, 1, 2, 3, 4, 5 } });
CELVANE_ENGINE_BENCHMARK (BM_HardDriveLowKeys)->Arg (256);
CELVANE_ENGINE_BENCHMARK (BM_HardDriveTopKeys)->Arg (256);
CELVANE_ENGINE_BENCHMARK (BM_OneVoice)->Arg (256)->Arg (32);
CELVANE_ENGINE_BENCHMARK (BM_Idle)->Arg (256)->Arg (32);
