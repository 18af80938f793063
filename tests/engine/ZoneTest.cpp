// The engine's side of expressive zones: a manager's pedal and wheels reach its members' notes, and a
// note fading on a member channel keeps its own bend when the channel's next note arrives.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace celvane::testing
{
namespace
{
    /** Channel 0 manages channels 1..15, members bend 48 semitones, the manager 2. */
    void lowerZone (Engine& engine)
    {
        engine.route (0, -1, 2.0f);
        for (int c = 1; c < Engine::numChannels; ++c)
            engine.route (c, 0, 48.0f);
    }

    double pitch (const Stereo& out, double lowHz, double highHz, double sampleRate)
    {
        const auto half = out.size() / 2;
        return strongestFrequency (out.left, half, half, lowHz, highHz, sampleRate);
    }
} // namespace

TEST (EngineZones, TheManagersPedalHoldsTheZoneUntilBothPedalsAreUp)
{
    auto sound = foundationOnly();
    sound[sound::fall] = 0.05f;
    auto engine = makeEngine (sound);
    lowerZone (*engine);
    engine->controller (0, 64, 127);
    engine->noteOn (3, 60, 1.0f, 60, 1);
    engine->releaseTrigger (3, 60, 1);
    EXPECT_TRUE (engine->voice (0).sustained) << "held by the manager's pedal";

    engine->controller (3, 64, 127); // its own pedal too
    engine->controller (0, 64, 0);
    EXPECT_TRUE (engine->voice (0).sustained) << "its own pedal still holds it";
    engine->controller (3, 64, 0);
    EXPECT_TRUE (engine->voice (0).releasing);

    // Outside a zone channel 0's pedal holds only channel 0.
    engine->route (3, -1, 2.0f);
    engine->controller (0, 64, 127);
    engine->noteOn (3, 62, 1.0f, 62, 2);
    engine->releaseTrigger (3, 62, 2);
    EXPECT_TRUE (engine->voice (1).releasing);
}

TEST (EngineZones, AFadingNoteKeepsItsBendWhenItsChannelStartsAnother)
{
    struct Case
    {
        const char* name;
        bool zone;
        double expectedHz; // of the first note (key 69 at 220 Hz) after the second note's bend
    };
    const Case cases[] {
        { "member channel: the fading note stays where it was", true, 220.0 },
        { "ordinary channel: the wheel bends every note of it", false, 220.0 * std::pow (2.0, 1.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sound = foundationOnly();
        sound[sound::fall] = 4.0f; // a long fade to measure
        auto engine = makeEngine (sound);
        if (c.zone)
            lowerZone (*engine);
        const double range = c.zone ? 48.0 : 2.0;
        engine->noteOn (1, 69, 1.0f, 69, 1);
        render (*engine, samplesFor (*engine, 0.2));
        engine->releaseTrigger (1, 69, 1);
        // The controller sets the next note's bend just before it, on the same channel.
        engine->bend (1, 8192 + (int) std::lround (8192.0 / range));
        engine->noteOn (1, 40, 1.0f, 40, 2); // far below, out of the way
        const auto out = renderSeconds (*engine, 1.0);
        EXPECT_NEAR (pitch (out, 200.0, 260.0, 48000.0), c.expectedHz, 0.6);
    }
}
} // namespace celvane::testing
