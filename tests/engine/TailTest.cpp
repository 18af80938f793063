// After the last note, every factory sound's tail falls below the engine's silence threshold and the
// engine goes idle on its own, long before its tail budget would stop it; a faint steady tone that
// never dies (as a rounding grid in a reverb's feedback once caused) fails here.
#include "EngineTestSupport.h"

#include "content/Bank.h"

#include <gtest/gtest.h>

namespace celvane::testing
{
namespace
{
    // A low rate and long blocks keep the test short: it renders every tail until the engine idles, and
    // the tail's length in seconds does not depend on the rate.
    constexpr double rate = 16000.0;
    constexpr int block = 4096;
    constexpr double tailBudgetSeconds = 94.0;

    struct TailResult
    {
        double secondsToIdle; // from the release of the note
        float lastPeak;       // the loudest sample of the last second before idling
    };

    TailResult tailOf (const Sound& sound)
    {
        auto engine = makeEngine (sound.values, rate, sound.trimDb);
        engine->noteOn (0, 57, 0.8f, 57, 1);
        render (*engine, samplesFor (*engine, 0.3), block);
        engine->releaseTrigger (0, 57, 1);

        const int second = samplesFor (*engine, 1.0);
        Stereo lastSecond { std::vector<float> ((std::size_t) second), std::vector<float> ((std::size_t) second) };
        std::vector<float> left (block), right (block);
        long rendered = 0, written = 0;
        const long limit = (long) ((tailBudgetSeconds + 10.0) * rate);
        while (! engine->idle() && rendered < limit)
        {
            engine->render (left.data(), right.data(), block);
            for (int i = 0; i < block; ++i, ++written)
            {
                lastSecond.left[(std::size_t) (written % second)] = left[(std::size_t) i];
                lastSecond.right[(std::size_t) (written % second)] = right[(std::size_t) i];
            }
            rendered += block;
        }
        return { (double) rendered / rate, std::max (peak (lastSecond.left), peak (lastSecond.right)) };
    }
} // namespace

TEST (EngineTail, EveryFactorySoundFallsSilentAndIdlesBeforeItsTailBudget)
{
    for (const auto& sound : bank())
    {
        // The release takes 4/3 of its 60 dB time to free the voice; the effects then need their own
        // decay plus the engine's silence window. Far from the budget either way.
        const auto result = tailOf (sound);
        EXPECT_LT (result.secondsToIdle, 0.75 * tailBudgetSeconds) << sound.name << ": still sounding, last peak " << result.lastPeak;
    }
}
} // namespace celvane::testing
