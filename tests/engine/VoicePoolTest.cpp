// The voice pool and channel input: allocation, stealing with its fade, release and sustain,
// the controllers per channel and the pitch wheel, all judged from the engine's output and voice records.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace celvane::testing
{
namespace
{
    // The key each voice holds, by index.
    std::vector<int> voiceKeys (const Engine& engine)
    {
        std::vector<int> keys;
        for (int i = 0; i < Engine::numVoices; ++i)
            keys.push_back (engine.voice (i).active ? engine.voice (i).key : -1);
        return keys;
    }
} // namespace

TEST (EngineVoicePool, FreeVoicesAreTakenInIndexOrderAndCounted)
{
    auto engine = makeEngine (drySound());
    EXPECT_EQ (engine->voicesInUse(), 0);
    EXPECT_TRUE (engine->soundingKeys().empty());

    engine->noteOn (0, 60, 1.0f, 60, 1);
    engine->noteOn (3, 64, 0.5f, 64, 2);
    engine->noteOn (0, 67, 0.5f, 200, 3);
    EXPECT_EQ (voiceKeys (*engine)[0], 60);
    EXPECT_EQ (voiceKeys (*engine)[1], 64);
    EXPECT_EQ (voiceKeys (*engine)[2], 67);
    EXPECT_EQ (engine->voicesInUse(), 3);
    EXPECT_EQ (engine->soundingKeys().size(), 3);
    EXPECT_TRUE (engine->soundingKeys().has (64));

    // A release counts until the voice has faded: voicesInUse includes releasing voices.
    engine->releaseTrigger (3, 64, 2);
    EXPECT_EQ (engine->voicesInUse(), 3);
    EXPECT_FALSE (engine->soundingKeys().has (64));
}

TEST (EngineVoicePool, ReleaseNeedsChannelKeyIndexAndNoteId)
{
    auto engine = makeEngine (drySound());
    // A chord started by one note: three voices share channel, key index and note id.
    for (int key : { 60, 64, 67 })
        engine->noteOn (2, key, 1.0f, 60, 7);
    engine->noteOn (2, 72, 1.0f, 72, 8);

    engine->releaseTrigger (1, 60, 7); // wrong channel
    engine->releaseTrigger (2, 60, 6); // wrong note id
    engine->releaseTrigger (2, 61, 7); // wrong key index
    EXPECT_EQ (engine->soundingKeys().size(), 4);

    engine->releaseTrigger (2, 60, 7);
    EXPECT_EQ (engine->soundingKeys().size(), 1);
    EXPECT_TRUE (engine->soundingKeys().has (72));
}

TEST (EngineVoicePool, TwentyFifthNoteStealsQuietestReleasingVoiceElseOldest)
{
    struct Release
    {
        int key;
        float secondsBeforeSteal;
    };
    struct Case
    {
        const char* name;
        std::vector<float> velocities; // per key 40..63; empty means all 1
        std::vector<Release> releases;
        int expectedStolenKey;
    };
    std::vector<float> quietKey50 (24, 1.0f);
    quietKey50[10] = 0.05f;

    const Case cases[] {
        { "nothing releasing: the oldest", {}, {}, 40 },
        { "a releasing voice beats older held ones", {}, { { 55, 0.01f } }, 55 },
        { "of two releasing, the one released earlier has fallen further", {}, { { 45, 0.01f }, { 50, 0.2f } }, 50 },
        { "released together, the softer note is quieter", quietKey50, { { 45, 0.05f }, { 50, 0.05f } }, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine (drySound());
        for (int i = 0; i < Engine::numVoices; ++i)
        {
            const float velocity = c.velocities.empty() ? 1.0f : c.velocities[(std::size_t) i];
            engine->noteOn (0, 40 + i, velocity, 40 + i, (unsigned long long) i);
            render (*engine, samplesFor (*engine, 0.005));
        }

        // Release in order of time before the steal, longest first.
        auto releases = c.releases;
        std::sort (releases.begin(), releases.end(), [] (auto& a, auto& b) { return a.secondsBeforeSteal > b.secondsBeforeSteal; });
        for (std::size_t r = 0; r < releases.size(); ++r)
        {
            const int key = releases[r].key;
            engine->releaseTrigger (0, key, (unsigned long long) (key - 40));
            const float next = r + 1 < releases.size() ? releases[r + 1].secondsBeforeSteal : 0.0f;
            render (*engine, samplesFor (*engine, releases[r].secondsBeforeSteal - next));
        }

        const auto before = voiceKeys (*engine);
        ASSERT_EQ (engine->voicesInUse(), 24);
        engine->noteOn (0, 90, 1.0f, 90, 99);
        const auto after = voiceKeys (*engine);

        int stolen = -1;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i])
            {
                EXPECT_EQ (stolen, -1) << "only one voice may change";
                EXPECT_EQ (after[i], 90);
                stolen = before[i];
            }
        EXPECT_EQ (stolen, c.expectedStolenKey);
        EXPECT_EQ (engine->voicesInUse(), 24);
        EXPECT_TRUE (engine->soundingKeys().has (90));
    }
}

TEST (EngineVoicePool, StolenVoiceGoesOnSoundingWhileItFadesOut)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Channel 1 is silenced by expression 0, so only the voice that is taken over is heard. One engine
        // steals it, the other lets it sound on: the first must be the second under a smooth fade.
        std::unique_ptr<Engine> engines[2];
        for (auto& engine : engines)
        {
            engine = makeEngine (foundationOnly(), rate);
            engine->controller (1, 11, 0);
            engine->noteOn (0, 57, 1.0f, 57, 0);
            render (*engine, samplesFor (*engine, 0.05));
            for (int i = 1; i < Engine::numVoices; ++i)
                engine->noteOn (1, 30 + i, 1.0f, 30 + i, (unsigned long long) i);
            render (*engine, samplesFor (*engine, 0.5));
        }
        engines[0]->noteOn (1, 90, 1.0f, 90, 50); // steals the oldest: the audible voice
        EXPECT_EQ (engines[0]->voice (0).key, 90);
        EXPECT_EQ (engines[0]->voicesInUse(), Engine::numVoices);
        const auto stolen = render (*engines[0], samplesFor (*engines[0], 0.02));
        const auto untouched = render (*engines[1], samplesFor (*engines[1], 0.02));

        const int fade = samplesFor (*engines[0], 0.005), latency = Engine::latencySamples;
        for (int i = 0; i < fade + latency; ++i)
        {
            const float reference = untouched.left[(std::size_t) i];
            if (std::abs (reference) < 0.05f)
                continue;
            // An S-curve from full level to silence, like an attack run backwards.
            const double level = 1.0 - std::clamp ((double) (i - latency + 1) / (double) fade, 0.0, 1.0);
            const double expected = (3.0 - 2.0 * level) * level * level;
            EXPECT_NEAR (stolen.left[(std::size_t) i] / reference, expected, 0.05) << "sample " << i;
        }
        // Once faded the voice is gone: after the chunk in which the fade ends, nothing is left of it (the
        // others' expression is still on its way to exactly 0).
        EXPECT_LT (peak (stolen.left, (std::size_t) (fade + latency + Engine::maxChunkSamples)), 1.0e-9f);
        EXPECT_GT (peak (untouched.left, (std::size_t) (fade + latency + Engine::maxChunkSamples)), 0.1f);
    }
}

TEST (EngineVoicePool, SustainPedalHoldsReleasedKeysUntilItGoesUp)
{
    auto v = foundationOnly();
    v[sound::fall] = 0.1f;
    auto engine = makeEngine (v);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    engine->controller (0, 64, 127);
    render (*engine, samplesFor (*engine, 0.05));
    engine->releaseTrigger (0, 60, 1); // key up while the pedal is down
    EXPECT_TRUE (engine->soundingKeys().has (60));
    EXPECT_TRUE (engine->voice (0).sustained);

    const auto held = renderSeconds (*engine, 1.0);
    EXPECT_GT (rms (held.left, held.size() - 4800), 0.9 * rms (held.left, 0, 4800)) << "sustained: no fade";
    EXPECT_EQ (engine->voicesInUse(), 1);

    // Below 64 counts as up.
    engine->controller (0, 64, 63);
    EXPECT_FALSE (engine->soundingKeys().has (60));
    EXPECT_TRUE (engine->voice (0).releasing);
    renderSeconds (*engine, 0.2); // 80 dB at 60 dB per 0.1 s takes about 0.133 s
    EXPECT_EQ (engine->voicesInUse(), 0);
}

TEST (EngineVoicePool, KeyUpWithoutPedalReleasesAndPedalOnOtherChannelDoesNotHold)
{
    auto engine = makeEngine (foundationOnly());
    engine->controller (1, 64, 127);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    render (*engine, 256);
    engine->releaseTrigger (0, 60, 1);
    EXPECT_TRUE (engine->voice (0).releasing);
    EXPECT_FALSE (engine->voice (0).sustained);
}

// Each controller acts on its own channel only: a voice on another channel renders bit for bit as if the
// controller had never arrived, and a voice on the same channel shows the controller's effect.
TEST (EngineVoicePool, ControllersActPerChannel)
{
    enum class Effect { changes, silences, keepsSounding, stops, releases, nothing };
    struct Case
    {
        const char* name;
        int number, value;
        bool releaseKeyFirst;
        Effect effect;
    };
    const Case cases[] {
        { "mod wheel", 1, 127, false, Effect::changes },
        { "expression", 11, 0, false, Effect::silences },
        { "sustain with key up", 64, 127, true, Effect::keepsSounding },
        { "all sound off", 120, 0, false, Effect::stops },
        { "all notes off", 123, 0, false, Effect::releases },
        { "reset all controllers after a bend", 121, 0, false, Effect::changes },
        { "channel volume is not handled", 7, 0, false, Effect::nothing },
    };

    auto sound = drySound();
    sound[sound::fall] = 0.05f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int voiceChannel : { 0, 1 })
        {
            auto reference = makeEngine (sound);
            auto engine = makeEngine (sound);
            for (Engine* e : { reference.get(), engine.get() })
            {
                e->bend (voiceChannel, 12000);
                // Sustain must be down before the key goes up; the reference keeps its pedal up.
                if (c.number == 64 && e == engine.get())
                    e->controller (1, c.number, c.value);
                e->noteOn (voiceChannel, 60, 1.0f, 60, 5);
                render (*e, samplesFor (*e, 0.1));
                if (c.releaseKeyFirst)
                    e->releaseTrigger (voiceChannel, 60, 5);
                if (c.number != 64 && e == engine.get())
                    e->controller (1, c.number, c.value);
            }
            const auto expected = renderSeconds (*reference, 0.4);
            const auto actual = renderSeconds (*engine, 0.4);

            if (voiceChannel == 0 || c.effect == Effect::nothing)
            {
                EXPECT_EQ (actual.left, expected.left) << "channel " << voiceChannel;
                EXPECT_EQ (actual.right, expected.right);
                continue;
            }

            const auto tail = actual.size() / 2;
            switch (c.effect)
            {
                case Effect::changes:
                    EXPECT_NE (actual.left, expected.left);
                    break;
                case Effect::silences:
                    EXPECT_LT (rms (actual.left, tail), 1.0e-4 * rms (expected.left, tail));
                    break;
                case Effect::keepsSounding:
                    EXPECT_LT (rms (expected.left, tail), 1.0e-4);
                    EXPECT_GT (rms (actual.left, tail), 0.003);
                    break;
                case Effect::stops:
                    EXPECT_EQ (engine->voicesInUse(), 0);
                    EXPECT_EQ (peak (actual.left, (std::size_t) Engine::latencySamples), 0.0f) << "after the output's latency";
                    break;
                case Effect::releases:
                    EXPECT_LT (rms (actual.left, tail), 1.0e-4);
                    EXPECT_GT (rms (expected.left, tail), 0.003);
                    break;
                case Effect::nothing:
                    break;
            }
        }
    }
}

TEST (EngineVoicePool, ResetAllControllersReleasesSustainAndNeutralisesOnlyItsChannel)
{
    auto sound = foundationOnly();
    sound[sound::fall] = 0.05f;
    auto engine = makeEngine (sound);
    for (int channel : { 0, 1 })
    {
        engine->controller (channel, 64, 127);
        engine->controller (channel, 11, 0);
        engine->noteOn (channel, 60 + channel * 12, 1.0f, 60, (unsigned long long) channel);
        engine->releaseTrigger (channel, 60, (unsigned long long) channel); // now sustained
    }
    render (*engine, samplesFor (*engine, 0.5));
    EXPECT_EQ (engine->soundingKeys().size(), 2);

    engine->controller (0, 121, 0);
    EXPECT_FALSE (engine->soundingKeys().has (60)) << "the sustained voice is released";
    EXPECT_TRUE (engine->soundingKeys().has (72)) << "the other channel keeps its pedal";

    // Channel 0's expression is back at 1: its releasing voice is heard again while channel 1 stays silent.
    engine->noteOn (0, 67, 1.0f, 67, 9);
    const auto out = renderSeconds (*engine, 0.3);
    EXPECT_GT (rms (out.left, out.size() / 2), 0.05);
    engine->controller (0, 120, 0);
    const auto rest = renderSeconds (*engine, 0.3);
    EXPECT_LT (peak (rest.left, (std::size_t) Engine::latencySamples), 1.0e-4f) << "channel 1 is still at expression 0";
    EXPECT_EQ (engine->voicesInUse(), 1);
}

TEST (EngineVoicePool, AllNotesOffHandsHeldVoicesToThePedalButLeavesFadingVoicesFading)
{
    auto sound = foundationOnly();
    sound[sound::fall] = 1.0f;
    auto engine = makeEngine (sound);
    engine->noteOn (0, 60, 1.0f, 60, 1); // will be fading when all notes off arrives
    engine->noteOn (0, 64, 1.0f, 64, 2); // still held
    render (*engine, samplesFor (*engine, 0.1));
    engine->releaseTrigger (0, 60, 1);
    render (*engine, samplesFor (*engine, 0.5));
    const float fadingLevel = engine->voice (0).envelope;
    ASSERT_LT (fadingLevel, 0.5f);

    engine->controller (0, 64, 127);
    engine->controller (0, 123, 0);
    EXPECT_TRUE (engine->voice (1).sustained) << "pedal down: the held voice is sustained";
    EXPECT_TRUE (engine->voice (0).releasing) << "the fading voice is not brought back to full level";
    render (*engine, 256);
    EXPECT_LT (engine->voice (0).envelope, fadingLevel);

    engine->controller (0, 64, 0);
    EXPECT_TRUE (engine->voice (1).releasing);
    EXPECT_TRUE (engine->soundingKeys().empty());
}

TEST (EngineVoicePool, AllSoundOffFreesAtOnceAndTheNextNoteTakesTheVoice)
{
    auto engine = makeEngine (foundationOnly());
    engine->noteOn (0, 60, 1.0f, 60, 1);
    engine->noteOn (1, 64, 1.0f, 64, 2);
    render (*engine, samplesFor (*engine, 0.1));
    engine->controller (0, 120, 0);
    EXPECT_EQ (engine->voicesInUse(), 1);
    EXPECT_FALSE (engine->soundingKeys().has (60));

    engine->noteOn (0, 62, 1.0f, 62, 3);
    EXPECT_EQ (engine->voice (0).key, 62) << "the freed record is first in index order";
}

TEST (EngineVoicePool, PitchWheelBendsTwoSemitonesEachWay)
{
    struct Case
    {
        int wheel;
        double expectedHz; // foundation of key 69 is 220 Hz
    };
    const Case cases[] {
        { 0, 220.0 * std::pow (2.0, -2.0 / 12.0) },
        { 4096, 220.0 * std::pow (2.0, -1.0 / 12.0) },
        { 8192, 220.0 },
        { 16383, 220.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheel);
        auto engine = makeEngine (foundationOnly());
        engine->bend (0, c.wheel);
        engine->noteOn (0, 69, 1.0f, 69, 1);
        const auto out = renderSeconds (*engine, 1.5);
        const double hz = strongestFrequency (out.left, 48000, 24000, 180.0, 260.0, 48000.0);
        EXPECT_NEAR (hz, c.expectedHz, 0.6);
    }
}

TEST (EngineVoicePool, KeyA4WithOnlyFoundationSoundsAnOctaveBelow)
{
    for (double rate : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto engine = makeEngine (foundationOnly(), rate);
        engine->noteOn (0, 69, 1.0f, 69, 1);
        const auto out = renderSeconds (*engine, 1.0);
        const auto half = out.size() / 2;
        EXPECT_NEAR (strongestFrequency (out.left, half, half, 150.0, 300.0, rate), 220.0, 0.6);
        // The 440 Hz key itself is absent: the foundation is a pure sine.
        EXPECT_LT (toneAmplitude (out.left, half, half, 440.0, rate), 1.0e-3 * toneAmplitude (out.left, half, half, 220.0, rate));
    }
}
} // namespace celvane::testing
