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

    TailResult tailOf (const Sound& factory)
    {
        auto engine = makeEngine (factory.values, rate, factory.trimDb);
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
    for (const auto& factory : bank())
    {
        // The release takes 4/3 of its 60 dB time (80 dB) to free the voice, and the tail budget counts
        // from there. A tail that idles only when the budget runs out never fell silent; the factory
        // sounds' tails (up to about 22 s today) end far earlier.
        const auto result = tailOf (factory);
        const double voiceSeconds = 4.0 / 3.0 * (double) factory.values[sound::fall];
        EXPECT_LT (result.secondsToIdle, voiceSeconds + 0.8 * tailBudgetSeconds)
            << factory.name << ": still sounding, last peak " << result.lastPeak;
    }
}
} // namespace celvane::testing
