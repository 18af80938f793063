// Every factory sound played through the engine: it must sound, stay finite and under the limiter's
// ceiling, and the families whose character is physical (kicks fall in pitch, hats are bright) must
// show it in the rendered audio.
#include "content/Bank.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

/** One note of the given length, then a tail, rendered in host-sized blocks; the left channel. */
std::vector<float> renderNote (const celvane::Sound& sound, int key, float velocity, double holdSeconds,
                               double totalSeconds, std::vector<float>* right = nullptr)
{
    auto engine = std::make_unique<celvane::Engine>();
    engine->prepare (sampleRate, sound.values, sound.trimDb);
    const auto total = (int) (totalSeconds * sampleRate);
    const auto release = (int) (holdSeconds * sampleRate);
    std::vector<float> left ((size_t) total), scratch ((size_t) total);
    auto& other = right != nullptr ? *right : scratch;
    other.assign ((size_t) total, 0.0f);
    engine->noteOn (0, key, velocity, key, 1);
    for (int position = 0; position < total;)
    {
        const int end = position < release ? std::min (release, total) : total;
        const int n = std::min (end - position, 512);
        engine->parameters (sound.values, sound.trimDb);
        engine->render (left.data() + position, other.data() + position, n);
        position += n;
        if (position == release)
            engine->releaseTrigger (0, key, 1);
    }
    return left;
}

/** Crossings per second of the signal after two 300 Hz one-pole low-passes, which keep the
    fundamental of a low drum and drop its click and noise. */
double lowPitchCrossingRate (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const double a = 1.0 - std::exp (-2.0 * M_PI * 300.0 / sampleRate);
    double first = 0.0, second = 0.0, previous = 0.0;
    int crossings = 0;
    const auto from = (size_t) (fromSeconds * sampleRate), to = (size_t) (toSeconds * sampleRate);
    for (size_t i = 0; i < to; ++i)
    {
        first += (x[i] - first) * a;
        second += (first - second) * a;
        if (i > from && (second < 0.0) != (previous < 0.0))
            ++crossings;
        previous = second;
    }
    return crossings / (toSeconds - fromSeconds);
}

double crossingRate (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    int crossings = 0;
    for (auto i = (size_t) (fromSeconds * sampleRate) + 1; i < (size_t) (toSeconds * sampleRate); ++i)
        if ((x[i] < 0.0f) != (x[i - 1] < 0.0f))
            ++crossings;
    return crossings / (toSeconds - fromSeconds);
}

bool inFamily (const celvane::Sound& sound, const char* family) { return std::strcmp (sound.family, family) == 0; }
} // namespace

TEST (BankRender, EverySoundIsAudibleFiniteAndUnderTheCeiling)
{
    for (const auto& sound : celvane::bank())
    {
        std::vector<float> right;
        const auto left = renderNote (sound, 60, 0.8f, 0.4, 1.0, &right);
        float peak = 0.0f;
        bool finite = true;
        for (size_t i = 0; i < left.size(); ++i)
        {
            finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        }
        EXPECT_TRUE (finite) << sound.name;
        EXPECT_GT (peak, 0.003f) << sound.name << " is nearly silent";
        EXPECT_LE (peak, 0.98f) << sound.name;
    }
}

TEST (BankRender, KicksFallInPitchOntoTheirFoundation)
{
    int kicks = 0;
    for (const auto& sound : celvane::bank())
    {
        if (! inFamily (sound, "Deep kicks"))
            continue;
        ++kicks;
        const auto x = renderNote (sound, 48, 1.0f, 0.2, 0.3);
        const double early = lowPitchCrossingRate (x, 0.0, 0.02);
        const double settled = lowPitchCrossingRate (x, 0.1, 0.2);
        EXPECT_GT (early, 1.15 * settled) << sound.name << ": early " << early << "/s, settled " << settled << "/s";
        // Settled near the foundation: key 48 sounds 65.4 Hz an octave down, 131 crossings a second.
        EXPECT_LT (settled, 2.0 * 131.0) << sound.name;
    }
    EXPECT_EQ (kicks, 14);
}

TEST (BankRender, HatsAndTicksAreBrightAndShort)
{
    for (const auto& sound : celvane::bank())
    {
        if (! inFamily (sound, "Hats and ticks"))
            continue;
        const auto x = renderNote (sound, 72, 0.85f, 0.05, 1.5);
        EXPECT_GT (crossingRate (x, 0.0, 0.02), 6000.0) << sound.name;

        // The struck note itself is gone within half a second; only an echo may carry on.
        double peak = 0.0, late = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double e = (double) x[i] * x[i];
            if (i < (size_t) (0.05 * sampleRate))
                peak = std::max (peak, e);
            else if (i > (size_t) (0.5 * sampleRate) && sound.values[celvane::sound::echo] == 0.0f)
                late = std::max (late, e);
        }
        EXPECT_LT (late, peak * 1.0e-4) << sound.name;
    }
}
