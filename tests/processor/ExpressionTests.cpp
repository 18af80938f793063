// Expressive MIDI through the processor: MPE zones and their bends, bend ranges set by parameter-number
// messages, chords following their key's channel, controllers heard from a note's first sample, and
// learned controllers with soft take-over. Pitches are measured from the rendered audio.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTestSupport.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;
using Mpe = celvane::ExpressionSettings::Mpe;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Key 69's foundation (220 Hz) bent by semitones. */
double bentHz (double semitones, int key = 69)
{
    // The final - 1.0 is the octave between a key and its foundation: key 69 unbent gives 220 Hz,
    // bent by 12 it gives 440 Hz, and by -6 about 155.6 Hz.
    return 440.0 * std::pow (2.0, (key - 69 + semitones) / 12.0 - 1.0);
}

/** A wheel position for a bend of semitones in a range of rangeSemitones. */
int wheelFor (double semitones, double rangeSemitones)
{
    // 8192 is the wheel's centre. A bend of 12 in a range of 48 gives 8192 + 2048 = 10240; a full
    // upward bend would give 16384, one past the 14-bit maximum, hence the limit.
    return juce::jlimit (0, 16383, (int) std::lround (8192.0 + 8192.0 * semitones / rangeSemitones));
}

/** A processor playing only the foundation sine (a pure tone an octave below the key). */
std::unique_ptr<CelvaneProcessor> makeProcessor (Mpe mode = Mpe::follow,
                                                 const celvane::SoundValues& sound = celvane::testing::foundationOnly())
{
    auto processor = std::make_unique<CelvaneProcessor>();
    // Sets each parameter in specs, not just those of interest, so no default adds partials or
    // effects to the measured tone. sound must be in the same order as specs.
    for (size_t i = 0; i < celvane::specs.size(); ++i)
        setParameter (*processor, celvane::specs[i].id, sound[i]);
    processor->controllers.setMpe (mode);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

/** Renders seconds of audio with the messages of midi at their positions (absolute samples). */
std::vector<float> play (CelvaneProcessor& processor, const juce::MidiBuffer& midi, double seconds)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (const auto metadata : midi)
        events.emplace_back (metadata.samplePosition, metadata.getMessage());
    return renderLeft (processor, (int) (seconds * rate), blockSize, events);
}

/** The strongest frequency of the window begin..begin + length (seconds) near expectedHz. */
double pitchOf (const std::vector<float>& x, double begin, double length, double expectedHz)
{
    // The search reaches just under four semitones either side (12 * log2 (1.25) = 3.86), wide
    // enough to show a slightly wrong bend as a wrong pitch.
    return celvane::testing::strongestFrequency (x, (size_t) (begin * rate), (size_t) (length * rate),
                                                 expectedHz * 0.8, expectedHz * 1.25, rate);
}

double amplitudeAt (const std::vector<float>& x, double begin, double length, double hz)
{
    return celvane::testing::toneAmplitude (x, (size_t) (begin * rate), (size_t) (length * rate), hz, rate);
}

// Taking midi by value leaves the left operand unchanged, so one zone setup can serve several
// cases. An event added at a position already in use goes after those there, so a chain of + keeps
// its order.
juce::MidiBuffer operator+ (juce::MidiBuffer midi, const juce::MidiMessage& message)
{
    midi.addEvent (message, 0);
    return midi;
}

juce::MidiBuffer rpn (int channel, int number, int value)
{
    // The two flags select a registered parameter number and a 7-bit value. The tests use number
    // 0, the pitch-bend range, and number 6, the MPE configuration.
    return juce::MidiRPNGenerator::generate (channel, number, value, false, false);
}
} // namespace

TEST (ProcessorExpression, BendsFollowTheZoneRangesAndParameterNumbers)
{
    struct Case
    {
        const char* name;
        Mpe mode;
        juce::MidiBuffer setup; // sent at the note's own sample, before it
        int noteChannel;        // 1..16
        double semitones;       // the note's expected bend
    };
    const auto lower = juce::MPEMessages::setLowerZone (15);
    // Position 16383 lies 8191 steps above the centre, so a full upward bend in a range of two
    // semitones falls a little short of 2.
    const double top = 8191.0 / 8192.0; // the wheel's highest position
    // The wheel value assumes one range and the expected bend shows which range was really used.
    // With MPE off, a wheel meant as 12 of 48 is a quarter of the way up, and a quarter of the
    // channel's two semitones is 0.5. The next case reaches 6 because setLowerZone also sends a
    // bend range of 48 on channel 2, and that still counts. In the upper zone of three members,
    // channels 15, 14 and 13 belong to it.
    const Case cases[] {
        { "member bend in the default 48-semitone range", Mpe::follow,
          lower + juce::MidiMessage::pitchWheel (2, wheelFor (12.0, 48.0)), 2, 12.0 },
        { "manager bend reaches the member note", Mpe::follow,
          lower + juce::MidiMessage::pitchWheel (1, 16383), 2, 2.0 * top },
        { "member and manager bends add up", Mpe::follow,
          lower + juce::MidiMessage::pitchWheel (3, wheelFor (-5.0, 48.0)) + juce::MidiMessage::pitchWheel (1, wheelFor (-1.0, 2.0)),
          3, -6.0 },
        { "another member's bend does not", Mpe::follow,
          lower + juce::MidiMessage::pitchWheel (3, wheelFor (12.0, 48.0)), 2, 0.0 },
        { "a member range sent on one member sets the zone's", Mpe::follow,
          [&] { auto m = lower; m.addEvents (rpn (5, 0, 24), 0, -1, 0); return m; }() + juce::MidiMessage::pitchWheel (2, wheelFor (6.0, 24.0)),
          2, 6.0 },
        { "the upper zone counts down from channel 16", Mpe::follow,
          juce::MPEMessages::setUpperZone (3, 12, 2) + juce::MidiMessage::pitchWheel (14, wheelFor (7.0, 12.0)), 14, 7.0 },
        { "a channel outside the zone keeps two semitones", Mpe::follow,
          juce::MPEMessages::setLowerZone (3) + juce::MidiMessage::pitchWheel (9, 16383), 9, 2.0 * top },
        { "MPE off ignores the configuration message", Mpe::off,
          rpn (1, 6, 15) + juce::MidiMessage::pitchWheel (2, wheelFor (12.0, 48.0)), 2, 0.5 },
        { "but not a channel's range", Mpe::off, lower + juce::MidiMessage::pitchWheel (2, wheelFor (6.0, 48.0)), 2, 6.0 },
        { "MPE on before any configuration message: the whole lower zone", Mpe::on,
          juce::MidiBuffer {} + juce::MidiMessage::pitchWheel (2, wheelFor (-12.0, 48.0)), 2, -12.0 },
        { "outside MPE a parameter number sets the channel's range", Mpe::follow,
          rpn (1, 0, 12) + juce::MidiMessage::pitchWheel (1, 0), 1, -12.0 },
        { "and only that channel's", Mpe::follow,
          rpn (1, 0, 12) + juce::MidiMessage::pitchWheel (2, 0), 2, -2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (c.mode);
        juce::MidiBuffer midi;
        // Moves the whole setup to sample 100; the -1 means no end limit. The note is added
        // afterwards at the same sample, so it comes after the setup in the buffer.
        midi.addEvents (c.setup, 0, -1, 100);
        midi.addEvent (juce::MidiMessage::noteOn (c.noteChannel, 69, 0.8f), 100);
        const auto out = play (*processor, midi, 0.7);
        const double expected = bentHz (c.semitones);
        // Half a second of steady tone resolves the pitch finely. The 60 ms window further down is
        // much coarser, which is why its tolerance is 1.5 Hz instead of 0.6.
        EXPECT_NEAR (pitchOf (out, 0.2, 0.5, expected), expected, 0.6);
        // Heard from the start: no glide from the channel's previous bend.
        EXPECT_NEAR (pitchOf (out, 0.01, 0.06, expected), expected, 1.5);
    }
}

TEST (ProcessorExpression, TheSameKeyOnTwoChannelsBendsAndEndsApart)
{
    auto sound = celvane::testing::foundationOnly();
    // Lets the released note die away between its key going up at 0.5 s and the second measurement
    // at 1.0 s.
    sound[celvane::sound::fall] = 0.05f;
    auto processor = makeProcessor (Mpe::follow, sound);
    juce::MidiBuffer midi = juce::MPEMessages::setLowerZone (15);
    // Both notes share key and sample, so the channel is all that tells them apart, for the bend
    // at 0.1 s as well as for the note-off.
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::noteOn (3, 69, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (2, wheelFor (12.0, 48.0)), 4800);
    midi.addEvent (juce::MidiMessage::noteOff (2, 69), 24000);
    const auto out = play (*processor, midi, 1.5);

    // Both sound, one an octave up, until the first one's key goes up; the other stays held.
    const double low = bentHz (0.0), high = bentHz (12.0);
    EXPECT_GT (amplitudeAt (out, 0.2, 0.25, high), 0.5 * amplitudeAt (out, 0.2, 0.25, low));
    EXPECT_LT (amplitudeAt (out, 1.0, 0.5, high), 0.01 * amplitudeAt (out, 1.0, 0.5, low));
    EXPECT_TRUE (soundingKeys (*processor).has (69));
    // One voice left shows that the note-off on channel 2 ended its own note and neither both nor
    // none.
    EXPECT_EQ (processor->activeVoices.load(), 1);
}

TEST (ProcessorExpression, AStolenVoiceStartsFromItsOwnChannel)
{
    auto processor = makeProcessor();
    juce::MidiBuffer midi = juce::MPEMessages::setLowerZone (15);
    midi.addEvent (juce::MidiMessage::pitchWheel (3, wheelFor (12.0, 48.0)), 0);
    // Fills all the voices, so the next note can sound only by taking one over. The bent
    // foundations reach about 175 Hz at most, below both tones measured afterwards (220 and 440
    // Hz).
    for (int k = 0; k < celvane::Engine::numVoices; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (3, 30 + k, 0.8f), 0); // bent up to keys 42..65
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, 0.8f), 2400);      // takes the oldest voice
    const auto out = play (*processor, midi, 0.3);
    // A full count after the extra note means that a voice was replaced; the pitch check then
    // shows that the new note is the one heard.
    EXPECT_EQ (processor->activeVoices.load(), celvane::Engine::numVoices);
    // Not the stolen voice's bend: key 69 unbent is far stronger than key 69 an octave up.
    EXPECT_GT (amplitudeAt (out, 0.06, 0.06, bentHz (0.0)), 5.0 * amplitudeAt (out, 0.06, 0.06, bentHz (12.0)));
}

TEST (ProcessorExpression, ChordAndStrumTonesFollowTheirKeysChannel)
{
    auto processor = makeProcessor();
    setParameter (*processor, "playMode", celvane::Harmony::fixedChord);
    setParameter (*processor, "chordTones", 2); // three tones
    setParameter (*processor, "chordGap3", 0.1f); // the third tone comes later
    // Prepares a second time because makeProcessor did so before the chord parameters were set.
    processor->prepareToPlay (rate, blockSize);
    const auto keys = processor->harmony.notes (60, -1);
    // The loop below skips keys outside the set, so with an empty set it would check nothing and
    // pass.
    ASSERT_EQ (keys.size(), 3);

    juce::MidiBuffer midi = juce::MPEMessages::setLowerZone (15);
    midi.addEvent (juce::MidiMessage::pitchWheel (4, wheelFor (5.0, 48.0)), 0);
    midi.addEvent (juce::MidiMessage::noteOn (4, 60, 0.8f), 0);
    // Only the played key receives a note and only channel 4 a bend. The added tones have no
    // messages of their own and must take their bend from that key.
    const auto out = play (*processor, midi, 0.8);

    for (int key = 0; key < 128; ++key)
    {
        if (! keys.has (key))
            continue;
        SCOPED_TRACE (key);
        EXPECT_GT (amplitudeAt (out, 0.3, 0.5, bentHz (5.0, key)), 10.0 * amplitudeAt (out, 0.3, 0.5, bentHz (0.0, key)));
    }
}

TEST (ProcessorExpression, ANoteStartsFromControllersSentInTheSameTick)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage before;
        // 1.0 doubles as the mark of the audible case: a bound that high proves little, so the
        // branch below also asks for a peak above 0.01.
        double largestPeak; // over the note's first 50 ms
    };
    const Case cases[] {
        { "expression 0 keeps it silent", juce::MidiMessage::controllerEvent (1, 11, 0), 1.0e-6 },
        { "expression 127 lets it sound", juce::MidiMessage::controllerEvent (1, 11, 127), 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor();
        juce::MidiBuffer midi;
        // Added before the note at the same sample, so the note has to start at this level rather
        // than glide to it from an earlier one.
        midi.addEvent (c.before, 100);
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 100);
        const auto out = play (*processor, midi, 0.06);
        EXPECT_LE (celvane::testing::peak (out, 100, 100 + 2400), c.largestPeak);
        if (c.largestPeak >= 1.0)
        {
            EXPECT_GT (celvane::testing::peak (out, 100, 100 + 2400), 0.01f);
        }
    }

    // While a note sounds, a change still glides: no click a few samples after it.
    auto processor = makeProcessor();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), 24000);
    const auto out = play (*processor, midi, 0.52);
    const auto before = celvane::testing::peak (out, 24000 - 480, 24000);
    // The window lies 2 to 4 ms after the change. A level that jumped to 0 would leave nothing
    // there, while a glide still holds more than 60 % of the earlier peak.
    EXPECT_GT (celvane::testing::peak (out, 24000 + 96, 24000 + 192), 0.6f * before);
}

TEST (ProcessorExpression, SlideBrightensOnlyItsNoteAndOnlyInAZone)
{
    // Brightness as the share of the signal's change from sample to sample.
    auto brightness = [] (const std::vector<float>& x) {
        // Differences between neighbouring samples grow with frequency, and dividing by the energy
        // takes loudness out, so a louder note does not count as a brighter one. Starting at
        // sample 24000 skips the first half second and keeps x[i - 1] in range.
        double energy = 0.0, change = 0.0;
        for (size_t i = 24000; i < x.size(); ++i)
        {
            energy += (double) x[i] * x[i];
            change += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        return std::sqrt (change / energy);
    };
    // A negative slide sends no controller at all, which gives the reference for the last check.
    // The note is on channel 2 throughout, so slideChannel decides whether the slide is its own,
    // the manager's (1) or another member's (3).
    auto render = [] (Mpe mode, int slide, int slideChannel) {
        auto processor = makeProcessor (mode, celvane::testing::drySound());
        juce::MidiBuffer midi = juce::MPEMessages::setLowerZone (15);
        if (slide >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (slideChannel, 74, slide), 10);
        midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 10);
        return play (*processor, midi, 1.0);
    };

    // 64 is the slide's middle position; the brighter and darker renders are judged against it.
    const auto neutral = brightness (render (Mpe::follow, 64, 2));
    EXPECT_GT (brightness (render (Mpe::follow, 127, 2)), 1.2 * neutral);
    EXPECT_LT (brightness (render (Mpe::follow, 0, 2)), neutral / 1.1);
    EXPECT_GT (brightness (render (Mpe::follow, 127, 1)), 1.2 * neutral) << "the manager's slide reaches the zone";
    EXPECT_NEAR (brightness (render (Mpe::follow, 127, 3)), neutral, 1.0e-9) << "another member's slide does not";
    // Compares the two renders sample by sample, so even a tiny effect of controller 74 would fail
    // here.
    EXPECT_EQ (render (Mpe::off, 127, 2), render (Mpe::off, -1, 2)) << "outside MPE controller 74 means nothing";
}

TEST (ProcessorExpression, LearnedControllersTakeOverSoftly)
{
    auto processor = makeProcessor();
    auto& map = processor->controllers;
    const int cutoff = map.indexOf ("cutoff");
    const int spectrum = map.indexOf ("spectrum");
    ASSERT_GE (cutoff, 0);
    auto* cutoffParameter = processor->parameters.getParameter ("cutoff");
    auto* spectrumParameter = processor->parameters.getParameter ("spectrum");
    // Each message gets a block of its own, so it has been processed by the time the next check
    // reads the map or a parameter.
    auto send = [&] (int number, int value, int channel = 1) {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 0);
        renderBlock (*processor, 32, midi);
    };
    const auto level = [] (int value) { return (float) value / 127.0f; };
    // What the sound follows: the raw values a learned controller writes at once.
    auto live = [&] (juce::RangedAudioParameter* parameter) {
        // Brings the raw value back to 0..1, the scale on which level places a controller, so the
        // two can be compared directly.
        return parameter->convertTo0to1 (*processor->parameters.getRawParameterValue (parameter->getParameterID()));
    };
    cutoffParameter->setValueNotifyingHost (0.5f);
    const float start = live (cutoffParameter);

    map.learn (cutoff);
    // Sent while learning is armed: had one of them been accepted, learning() would no longer
    // report cutoff.
    for (int reserved : { 0, 6, 38, 100, 101, 120, 121, 123 })
        send (reserved, 0);
    EXPECT_EQ (map.learning(), cutoff) << "parameter-number, bank and channel-mode controllers are not learned";
    // Learned from channel 5 but sent on channel 1 from here on, so the assignment is by number
    // and not by channel. Value 10 is far from the dial's 0.5, so a move would show.
    send (21, 10, 5);
    EXPECT_EQ (map.learnedController (cutoff), 21);
    EXPECT_EQ (map.learning(), -1);
    EXPECT_EQ (live (cutoffParameter), start) << "the learning message moves nothing";

    // The dial is at 0.5. Value 30 is 0.24, still below it; 70 is 0.55, so the step between them
    // crosses the dial and the controller takes hold. After that even the jump down to 20 is
    // followed.
    send (21, 30);
    EXPECT_EQ (live (cutoffParameter), start) << "below the control: it waits";
    send (21, 70);
    EXPECT_NEAR (live (cutoffParameter), level (70), 1.0e-3f) << "passed it: it follows";
    send (21, 20);
    EXPECT_NEAR (live (cutoffParameter), level (20), 1.0e-3f);

    // A change from elsewhere breaks the hold: the controller was last at 20, and 30 does not
    // reach 0.8. Value 102 is 0.803, nearer than one step of 1/127 (0.0079), so it takes over
    // without having to cross.
    cutoffParameter->setValueNotifyingHost (0.8f); // the user turns the dial
    send (21, 30);
    EXPECT_NEAR (live (cutoffParameter), 0.8f, 1.0e-3f);
    send (21, 102); // within one step of 0.8
    EXPECT_NEAR (live (cutoffParameter), level (102), 1.0e-3f);

    // One controller may drive several controls; a control answers one controller at a time.
    spectrumParameter->setValueNotifyingHost (level (102));
    map.learn (spectrum);
    send (21, 102);
    send (21, 90);
    EXPECT_NEAR (live (spectrumParameter), level (90), 1.0e-3f);
    EXPECT_NEAR (live (cutoffParameter), level (90), 1.0e-3f);
    // Learning again replaces controller 21 for cutoff. The 90 on 22 is the learning message and
    // equals the dial's value, so when 21 moves to 40 only spectrum may change.
    map.learn (cutoff);
    send (22, 90);
    send (21, 40);
    EXPECT_EQ (map.learnedController (cutoff), 22);
    EXPECT_NEAR (live (cutoffParameter), level (90), 1.0e-3f);
    EXPECT_NEAR (live (spectrumParameter), level (40), 1.0e-3f);

    // After this, controller 21 drives neither dial, so spectrum has to stay at 40.
    map.forget (spectrum);
    send (21, 60);
    EXPECT_NEAR (live (spectrumParameter), level (40), 1.0e-3f);
}

TEST (ProcessorExpression, ALearnedControllerLosesItsFixedMeaning)
{
    auto rmsWith = [] (bool mapped) {
        auto processor = makeProcessor();
        if (mapped)
        {
            // The message that follows completes the learning in a block of its own, before the
            // measured note. Its value of 127 also leaves expression fully open, should it still
            // be read as expression.
            processor->controllers.learn (processor->controllers.indexOf ("haloTune"));
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 127), 0);
            renderBlock (*processor, 32, midi);
        }
        juce::MidiBuffer midi;
        // Both variants send the same 0 ahead of the note, so the mapping is the only thing that
        // can account for the difference in level.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
        return celvane::testing::rms (play (*processor, midi, 0.3));
    };
    EXPECT_LT (rmsWith (false), 1.0e-6) << "expression 0 silences";
    EXPECT_GT (rmsWith (true), 0.01) << "mapped to a dial, controller 11 no longer does";
}
