// The play settings heard through the built VST3, loaded as a DAW loads it: the settings arrive in a
// session, and each is judged on the rendered audio (tones present, levels, pitch over time).
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "engine/EngineTestSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using namespace celvane::testing;
using Play = celvane::PlaySettings;

constexpr double rate = 48000.0;
constexpr int block = 480;

struct Host
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    Host() { format.findAllTypesForFile (types, CELVANE_VST3_PATH); }
};

Host& host()
{
    static Host shared;
    return shared;
}

double keyHz (int key) { return 440.0 * std::exp2 ((key - 69) / 12.0); }
// The foundation sine sounds an octave below its key.
double foundationHz (int key) { return keyHz (key) / 2.0; }

/** A session as the instrument saves it: the steady foundation sine (20 dB down, so that six of them
    stay clear of the output limiter), these play settings and, when given, a tuning. */
juce::MemoryBlock session (const Play& play, const celvane::SessionTuning& tuning = {}, float riseSeconds = 0.006f)
{
    CelvaneProcessor reference;
    auto values = foundationOnly();
    values[celvane::sound::rise] = riseSeconds;
    values[celvane::sound::master] = -20.0f;
    for (std::size_t i = 0; i < celvane::specs.size(); ++i)
    {
        auto* parameter = reference.parameters.getParameter (celvane::specs[i].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
    }
    reference.setPlay (play);
    juce::String reason;
    EXPECT_TRUE (reference.retune (tuning, reason)) << reason;
    juce::MemoryBlock state;
    reference.getStateInformation (state);
    return state;
}

/** A VST3 instance with the session restored as a host restores a project. */
std::unique_ptr<juce::AudioPluginInstance> load (const juce::MemoryBlock& state)
{
    auto plugin = hosted::instantiate (host().format, host().types, rate, block);
    if (plugin == nullptr)
        return nullptr;
    plugin->prepareToPlay (rate, block);
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (wrapper, chunk);
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
    return plugin;
}

struct Event
{
    double seconds;
    juce::MidiMessage message;
};

juce::MidiMessage on (int key, float velocity = 0.8f) { return juce::MidiMessage::noteOn (1, key, velocity); }
juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key); }

/** The left channel over seconds, the events at their times. */
std::vector<float> play (juce::AudioPluginInstance& plugin, double seconds, const std::vector<Event>& events)
{
    const int total = (int) (seconds * rate);
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < total; start += block)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (const int at = (int) std::lround (e.seconds * rate); at >= start && at < start + block)
                midi.addEvent (e.message, at - start);
        plugin.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return left;
}

/** Whether a saved state holds a "PLAY" child (the state is the XML text behind a short binary header). */
bool holdsPlay (const juce::MemoryBlock& state)
{
    return std::string (static_cast<const char*> (state.getData()), state.getSize()).find ("<PLAY") != std::string::npos;
}

std::size_t at (double seconds) { return (std::size_t) (seconds * rate); }

/** The amplitude of the foundation of key over a quarter second from seconds. */
double toneOf (const std::vector<float>& left, double seconds, int key)
{
    return toneAmplitude (left, at (seconds), at (0.25), foundationHz (key), rate);
}

Play withMode (Play::VoiceMode mode, float glideSeconds = 0.0f)
{
    Play s;
    s.voiceMode = mode;
    s.glideSeconds = glideSeconds;
    return s;
}
} // namespace

TEST (Vst3Play, MonoModesSoundOneKeyOfManyAndReturnToTheHeldOne)
{
    for (const auto mode : { Play::VoiceMode::mono, Play::VoiceMode::legato })
    {
        SCOPED_TRACE ((int) mode);
        auto plugin = load (session (withMode (mode)));
        ASSERT_NE (plugin, nullptr);
        // Five keys pressed one after another and held; then the last two let go in turn.
        const int keys[] { 48, 55, 60, 64, 67 };
        std::vector<Event> events;
        for (int k = 0; k < 5; ++k)
            events.push_back ({ 0.1 + 0.5 * k, on (keys[k]) });
        events.push_back ({ 3.0, off (67) });
        events.push_back ({ 3.5, off (55) }); // a held key that does not sound: nothing changes
        events.push_back ({ 4.0, off (64) });
        const auto left = play (*plugin, 4.6, events);

        const double full = toneOf (left, 2.2, 67);
        ASSERT_GT (full, 0.01);
        // Only the last key sounds at each moment, whatever else is held.
        for (int k = 0; k < 5; ++k)
            for (int other = 0; other < 5; ++other)
            {
                if (other == k)
                    continue;
                EXPECT_LT (toneOf (left, 0.3 + 0.5 * k, keys[other]), 0.003 * full) << keys[k] << " " << keys[other];
            }
        // Letting go of 67 returns to 64, the most recent key still held; letting go of 64 then to 60.
        EXPECT_GT (toneOf (left, 3.2, 64), 0.9 * full);
        EXPECT_LT (toneOf (left, 3.2, 67), 0.003 * full);
        EXPECT_GT (toneOf (left, 3.6, 64), 0.9 * full);
        EXPECT_GT (toneOf (left, 4.2, 60), 0.9 * full);
        EXPECT_LT (toneOf (left, 4.2, 64), 0.003 * full);
    }
}

TEST (Vst3Play, LegatoKeepsTheAmplitudeAndMonoRestartsIt)
{
    struct Case
    {
        Play::VoiceMode mode;
        bool restarts;
    };
    for (const auto& c : { Case { Play::VoiceMode::mono, true }, Case { Play::VoiceMode::legato, false } })
    {
        SCOPED_TRACE ((int) c.mode);
        // A slow attack (0.4 s) makes a restart plain on the amplitude.
        auto plugin = load (session (withMode (c.mode), {}, 0.4f));
        ASSERT_NE (plugin, nullptr);
        const auto left = play (*plugin, 1.6, { { 0.1, on (60) }, { 1.0, on (64) } });
        const double before = rms (left, at (0.8), at (1.0));
        const double after = rms (left, at (1.02), at (1.12));
        ASSERT_GT (before, 0.005);
        if (c.restarts)
            EXPECT_LT (after, 0.2 * before); // back near the start of the rise
        else
            EXPECT_NEAR (after / before, 1.0, 0.03);
    }
}

TEST (Vst3Play, AGlideTakesItsTimeAndEndsOnTheKey)
{
    for (const float seconds : { 0.1f, 0.5f })
    {
        SCOPED_TRACE (seconds);
        auto plugin = load (session (withMode (Play::VoiceMode::legato, seconds)));
        ASSERT_NE (plugin, nullptr);
        const double pressed = 0.5;
        const auto left = play (*plugin, pressed + seconds + 1.5, { { 0.1, on (69) }, { pressed, on (81) } });
        const auto pitch = pitchTrack (left, rate, foundationHz (69));

        // The first sample past each share of the octave, against the time the glide should take.
        auto firstPast = [&] (double semitones)
        {
            for (std::size_t i = at (pressed); i < pitch.size(); ++i)
                if (! std::isnan (pitch[i]) && pitch[i] >= semitones)
                    return (double) i / rate - pressed;
            return -1.0;
        };
        const double latency = celvane::Engine::latencySamples / rate;
        EXPECT_NEAR (firstPast (6.0), 0.5 * seconds + latency, 0.003);
        EXPECT_NEAR (firstPast (11.9), seconds * 11.9 / 12.0 + latency, 0.003);
        const double end = preciseFrequency (left, at (pressed + seconds + 0.2), at (1.0), foundationHz (81), rate);
        EXPECT_NEAR (centsBetween (end, foundationHz (81)), 0.0, 0.1);
    }
}

TEST (Vst3Play, SixVoicesStealOnTheSeventhNote)
{
    Play six;
    six.voices = 6;
    auto plugin = load (session (six));
    ASSERT_NE (plugin, nullptr);
    const int keys[] { 48, 52, 55, 59, 62, 65, 69 };
    std::vector<Event> events;
    for (int k = 0; k < 7; ++k)
        events.push_back ({ 0.1 + 0.3 * k, on (keys[k]) });
    const auto left = play (*plugin, 3.0, events);

    // With six held, all six sound; the seventh takes the first one's voice.
    const double first = toneOf (left, 1.62, 48);
    ASSERT_GT (first, 0.01);
    for (int k = 0; k < 6; ++k)
        EXPECT_GT (toneOf (left, 1.62, keys[k]), 0.5 * first) << keys[k];
    EXPECT_LT (toneOf (left, 2.4, 48), 0.01 * first); // its neighbours leak a little into the measure
    for (int k = 1; k < 7; ++k)
        EXPECT_GT (toneOf (left, 2.4, keys[k]), 0.5 * first) << keys[k];
}

TEST (Vst3Play, EachVelocityCurveShapesTheLevel)
{
    struct Case
    {
        Play::VelocityCurve curve;
        double halfToFull; // the level of a half-way key (64) against a full one (127)
    };
    // The voice's gain is 0.84 v + 0.16 of the curved velocity v.
    const double half = 64.0 / 127.0;
    const Case cases[] {
        { Play::VelocityCurve::soft, 0.84 * std::sqrt (half) + 0.16 },
        { Play::VelocityCurve::linear, 0.84 * half + 0.16 },
        { Play::VelocityCurve::hard, 0.84 * half * half + 0.16 },
        { Play::VelocityCurve::fixed, 1.0 },
    };
    // Each note on its own instance, so that nothing but the curve tells the levels apart.
    auto level = [] (const Play& s, float velocity)
    {
        auto plugin = load (session (s));
        EXPECT_NE (plugin, nullptr);
        return plugin == nullptr ? 0.0 : toneOf (play (*plugin, 0.6, { { 0.1, on (69, velocity) } }), 0.3, 69);
    };
    double fixedLevel = 0.0, linearFull = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.curve);
        Play s;
        s.velocityCurve = c.curve;
        s.fixedVelocity = 40;
        const double halfLevel = level (s, 64.0f / 127.0f), fullLevel = level (s, 1.0f);
        EXPECT_NEAR (halfLevel / fullLevel, c.halfToFull, 0.01);
        if (c.curve == Play::VelocityCurve::fixed)
            fixedLevel = fullLevel;
        if (c.curve == Play::VelocityCurve::linear)
            linearFull = fullLevel;
    }
    // Fixed plays every note at the player's velocity (40 here), whatever the key sends.
    EXPECT_NEAR (fixedLevel / linearFull, 0.84 * 40.0 / 127.0 + 0.16, 0.01);
}

TEST (Vst3Play, MasterTuneSetsA4WithAndWithoutALoadedScale)
{
    // A 19-tone scale whose map puts A4 (key 69) at 440 Hz: the master tune moves that reference too.
    celvane::SessionTuning nineteen;
    nineteen.scaleName = "19-tone.scl";
    nineteen.scaleText = "19-tone equal\n19\n";
    for (int i = 1; i < 19; ++i)
        nineteen.scaleText << juce::String (1200.0 * i / 19.0, 6) << "\n";
    nineteen.scaleText << "2/1\n";
    nineteen.mapName = "A440.kbm";
    nineteen.mapText = "0\n0\n127\n60\n69\n440.0\n0\n";

    for (const bool scaled : { false, true })
    {
        SCOPED_TRACE (scaled);
        Play s;
        s.a4Hz = 432.0f;
        auto plugin = load (session (s, scaled ? nineteen : celvane::SessionTuning {}));
        ASSERT_NE (plugin, nullptr);
        const auto left = play (*plugin, 1.5, { { 0.1, on (69) }, { 1.3, off (69) } });
        const double measured = preciseFrequency (left, at (0.2), at (1.0), 216.0, rate);
        EXPECT_NEAR (centsBetween (measured, 216.0), 0.0, 0.1) << "A4 at 432 Hz (its foundation an octave below)";

        // A key away from the reference lands where the tuning puts it, moved by the same ratio.
        auto other = load (session (s, scaled ? nineteen : celvane::SessionTuning {}));
        ASSERT_NE (other, nullptr);
        const auto higher = play (*other, 1.5, { { 0.1, on (72) } });
        const double steps = scaled ? 3.0 * 12.0 / 19.0 : 3.0;
        const double expected = 216.0 * std::exp2 (steps / 12.0);
        EXPECT_NEAR (centsBetween (preciseFrequency (higher, at (0.2), at (1.0), expected, rate), expected), 0.0, 0.1);
    }
}

TEST (Vst3Play, AnOlderSessionOpensWithTheDefaults)
{
    // A session saved before the play settings existed carries no "PLAY" child; one from this version at
    // the defaults is written the same way.
    const auto older = session ({});
    ASSERT_FALSE (holdsPlay (older));
    Play lead = withMode (Play::VoiceMode::mono, 1.0f);
    lead.voices = 1;
    lead.a4Hz = 415.0f;
    auto plugin = load (session (lead));
    ASSERT_NE (plugin, nullptr);

    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (older.toBase64Encoding());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (wrapper, chunk);
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // Two keys sound together again, at 440 Hz, without a glide.
    const auto left = play (*plugin, 1.2, { { 0.1, on (69) }, { 0.1, on (76) } });
    const double a = toneOf (left, 0.3, 69), e = toneOf (left, 0.3, 76);
    EXPECT_GT (a, 0.01);
    EXPECT_NEAR (e / a, 1.0, 0.05);
    EXPECT_NEAR (centsBetween (preciseFrequency (left, at (0.15), at (1.0), 220.0, rate), 220.0), 0.0, 0.1);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock instrument;
    ASSERT_TRUE (instrument.fromBase64Encoding (component->getAllSubText()));
    EXPECT_FALSE (holdsPlay (instrument));
}
