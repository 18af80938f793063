// Tunings heard through the processor: the pitch of each key measured in the rendered audio against
// its tuned frequency, with bends, chords, silent keys and MIDI Tuning Standard messages arriving live.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTestSupport.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
// Equal-tempered key 60 with key 69 at 440 Hz: 440 times 2 to the power -9/12.
constexpr double middleC = 261.62556530059862;
constexpr double allowedCents = 0.5;

/** A processor playing only the foundation sine (an octave below the key), with nothing moving it. */
struct TunedProcessor
{
    CelvaneProcessor processor;
    double sampleRate;

    explicit TunedProcessor (double newSampleRate = rate) : sampleRate (newSampleRate)
    {
        const auto values = celvane::testing::foundationOnly();
        for (size_t i = 0; i < celvane::specs.size(); ++i)
            setParameter (processor, celvane::specs[i].id, values[i]);
        processor.prepareToPlay (sampleRate, 512);
    }

    // An empty scale or map stands for none and gets no file name. ASSERT_TRUE returns from this
    // helper only, so the calling test goes on after a refused tuning.
    void retune (const char* scaleText, const char* mapText = "")
    {
        celvane::SessionTuning tuning;
        tuning.scaleText = scaleText;
        tuning.scaleName = *scaleText != 0 ? "test.scl" : "";
        tuning.mapText = mapText;
        tuning.mapName = *mapText != 0 ? "test.kbm" : "";
        juce::String reason;
        ASSERT_TRUE (processor.retune (tuning, reason)) << reason;
    }

    /** Renders seconds of audio with the events, returning the left channel. */
    std::vector<float> play (double seconds, const std::vector<std::pair<int, juce::MidiMessage>>& events)
    {
        return renderLeft (processor, (int) std::lround (seconds * sampleRate), 512, events);
    }

    /** The foundation's measured frequency over the last second of what play returned, doubled to the key's. */
    double keyHz (const std::vector<float>& left, double guessKeyHz) const
    {
        // Reading the last second leaves the start of the note and any glide out of the
        // measurement. left must hold at least one second, as the unsigned subtraction below would
        // wrap for less; callers render 1.5 s or more.
        const auto length = (std::size_t) sampleRate;
        return 2.0 * celvane::testing::preciseFrequency (left, left.size() - length, length, guessKeyHz / 2.0,
                                                         sampleRate);
    }
};

juce::MidiMessage on (int key) { return juce::MidiMessage::noteOn (1, key, 0.9f); }

// Builds a Scala scale file: comment, description, number of notes, then one pitch in cents per
// line. For n = 19 the first is 63.157894737 and the last 1200, the octave. The decimals matter,
// since the format takes a number with a point as cents and one without as a ratio.
juce::String equalDivisions (int n)
{
    juce::String text = "! written by the test\n" + juce::String (n) + "-tone equal\n" + juce::String (n) + "\n";
    for (int i = 1; i <= n; ++i)
        text << juce::String (1200.0 * i / n, 9) << " cents\n";
    return text;
}

// Degree 0, the 1/1, is implied by the format, so the twelve pitches are degrees 1 to 12 and 5/3
// is the ninth: key 69 over key 60.
const char* const justScale = "5-limit just intonation\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2\n";

TEST (TuningPlayback, EveryKeySoundsAtItsTunedFrequency)
{
    const auto edo19 = equalDivisions (19), edo31 = equalDivisions (31);
    struct Case
    {
        const char* name;
        juce::String scale, map;
        int key;
        double expectedHz;
        double sampleRate;
    };
    // Without a map, key 60 is degree 0 and each key is one degree. In the 3/1 scale a period has
    // two degrees, so key 63 is one period and one degree up: 3 times 5/3 makes 5. In the map, 69
    // is the reference key at 432 Hz.
    const Case cases[] {
        { "12-tone equal: key 69", "", "", 69, 440.0, rate },
        { "12-tone equal at 44.1 kHz: key 60", "", "", 60, middleC, 44100.0 },
        { "19-tone: five steps above middle C", edo19, "", 65, middleC * std::pow (2.0, 5.0 / 19.0), rate },
        { "19-tone: nineteen below is an octave down", edo19, "", 41, middleC / 2.0, 96000.0 },
        { "31-tone: eighteen steps", edo31, "", 78, middleC * std::pow (2.0, 18.0 / 31.0), rate },
        { "just: the major sixth is 5/3", justScale, "", 69, middleC * 5.0 / 3.0, rate },
        { "3/1 period: one tritave and a degree up", "Tritave\n2\n5/3\n3/1\n", "", 63, middleC * 5.0, rate },
        { "map: A at 432 Hz", "", "12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n", 69, 432.0, rate },
        { "map: middle C below the 432 Hz A", "", "12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n", 60,
          432.0 * std::pow (2.0, -9.0 / 12.0), rate },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TunedProcessor tuned (c.sampleRate);
        tuned.retune (c.scale.toRawUTF8(), c.map.toRawUTF8());
        const auto left = tuned.play (1.5, { { 0, on (c.key) } });
        EXPECT_NEAR (celvane::testing::centsBetween (tuned.keyHz (left, c.expectedHz), c.expectedHz), 0.0, allowedCents);
    }
}

TEST (TuningPlayback, UnmappedKeysStaySilentAndMappedOnesStillPlay)
{
    TunedProcessor tuned;
    // Places in the map count from key 60. Keys 63 and 70 meet an x, and key 71 falls on the
    // twelfth place, for which the map has no line; it counts as unmapped too.
    tuned.retune ("", "12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n");
    const auto silent = tuned.play (0.5, { { 0, on (63) }, { 0, on (70) }, { 0, on (71) } });
    EXPECT_EQ (celvane::testing::peak (silent), 0.0f);
    EXPECT_EQ (tuned.processor.activeVoices.load(), 0);
    const auto heard = tuned.play (0.5, { { 0, on (62) } });
    EXPECT_GT (celvane::testing::peak (heard), 0.01f);
}

TEST (TuningPlayback, AChordOfKeysSoundsJustInAJustScale)
{
    // The harmony section still picks keys (60, 64, 67 for a C major triad); the tuning gives them 4:5:6.
    TunedProcessor tuned;
    setParameter (tuned.processor, "playMode", celvane::Harmony::fixedChord);
    setParameter (tuned.processor, "chordTones", 2);
    tuned.retune (justScale);
    const auto left = tuned.play (2.0, { { 0, on (60) } });
    const auto length = (std::size_t) rate;
    // The one key held yields three notes, each searched for near its own frequency. The
    // equal-tempered third would lie about 14 cents from 5/4, well outside the allowance.
    for (const double ratio : { 1.0, 1.25, 1.5 })
    {
        SCOPED_TRACE (ratio);
        const double expected = middleC * ratio / 2.0;
        const double measured = celvane::testing::preciseFrequency (left, left.size() - length, length, expected, rate);
        EXPECT_NEAR (celvane::testing::centsBetween (measured, expected), 0.0, allowedCents);
    }
}

TEST (TuningPlayback, BendsMoveATunedKeyInSemitones)
{
    const auto edo19 = equalDivisions (19);
    const double base = middleC * std::pow (2.0, 3.0 / 19.0);
    // The wheel runs from 0 to 16383 with its centre at 8192. 12288 is half way up and gives one
    // semitone, 0 is fully down and gives two. These are semitones of 100 cents, not scale steps
    // of about 63.
    for (const auto& [wheel, semitones] : { std::pair { 12288, 1.0 }, std::pair { 0, -2.0 }, std::pair { 8192, 0.0 } })
    {
        SCOPED_TRACE (wheel);
        TunedProcessor tuned;
        tuned.retune (edo19.toRawUTF8());
        const auto left = tuned.play (1.5, { { 0, juce::MidiMessage::pitchWheel (1, wheel) }, { 0, on (63) } });
        const double expected = base * std::pow (2.0, semitones / 12.0);
        EXPECT_NEAR (celvane::testing::centsBetween (tuned.keyHz (left, expected), expected), 0.0, allowedCents);
    }
}

std::vector<std::pair<int, juce::MidiMessage>> withSysex (int position, std::vector<std::uint8_t> bytes,
                                                          std::vector<std::pair<int, juce::MidiMessage>> events)
{
    events.emplace_back (position, juce::MidiMessage (bytes.data(), (int) bytes.size()));
    return events;
}

// Builds a MIDI Tuning Standard scale/octave message for the 16 channels, with 0 cents for each
// pitch class but A, nine semitones above C. kind is 0x7E for non-real-time or 0x7F for real-time.
std::vector<std::uint8_t> octaveMessage (std::uint8_t kind, bool twoBytes, double offsetOfA)
{
    std::vector<std::uint8_t> m { 0xF0, kind, 0x7F, 0x08, (std::uint8_t) (twoBytes ? 0x09 : 0x08), 0x03, 0x7F, 0x7F };
    for (int p = 0; p < 12; ++p)
    {
        const double cents = p == 9 ? offsetOfA : 0.0;
        if (twoBytes)
        {
            // Two-byte offsets centre on 8192 and span 100 cents either way: 13.5 cents gives
            // 9298, sent as 72 and 82. +100 itself would need 16384, which no longer fits 14 bits.
            const int v = (int) std::lround (8192.0 + cents * 8192.0 / 100.0);
            m.insert (m.end(), { (std::uint8_t) (v >> 7), (std::uint8_t) (v & 0x7F) });
        }
        else
        {
            // One byte holds whole cents around 64, so -31 becomes 33.
            m.push_back ((std::uint8_t) std::lround (64.0 + cents));
        }
    }
    m.push_back (0xF7);
    return m;
}

std::vector<std::uint8_t> dumpWithA (double hz)
{
    std::vector<std::uint8_t> m { 0xF0, 0x7E, 0x00, 0x08, 0x01, 0x00 };
    m.insert (m.end(), 16, (std::uint8_t) ' ');
    for (int key = 0; key < 128; ++key)
    {
        // Each key is sent as a whole semitone and a 14-bit fraction of the next. For 452 Hz key
        // 69 lies at 69.4658: whole 69, fraction 7632, sent as 59 and 80. The other keys stay
        // equal-tempered.
        const double semitones = key == 69 ? 69.0 + 12.0 * std::log2 (hz / 440.0) : (double) key;
        const int whole = (int) std::floor (semitones);
        const int fraction = (int) std::lround ((semitones - whole) * 16384.0);
        m.insert (m.end(), { (std::uint8_t) whole, (std::uint8_t) (fraction >> 7), (std::uint8_t) (fraction & 0x7F) });
    }
    std::uint8_t sum = 0;
    // The checksum is the XOR of the bytes between 0xF0 and itself, cut to seven bits so that it
    // is a valid data byte.
    for (size_t i = 1; i < m.size(); ++i)
        sum ^= m[i];
    m.push_back (sum & 0x7F);
    m.push_back (0xF7);
    return m;
}

TEST (TuningPlayback, MidiTuningMessagesRetuneLive)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> message;
        double expectedHz; // of key 69
    };
    // Single note: key 69 to semitone 69 and 4096/16384 of the next, 25 cents up.
    const Case cases[] {
        { "single note, real time", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 69, 0x20, 0x00, 0xF7 },
          440.0 * std::pow (2.0, 0.25 / 12.0) },
        { "bulk dump", dumpWithA (452.0), 452.0 },
        { "scale/octave, one byte", octaveMessage (0x7E, false, -31.0), 440.0 * std::pow (2.0, -31.0 / 1200.0) },
        { "scale/octave, two bytes, real time", octaveMessage (0x7F, true, 13.5), 440.0 * std::pow (2.0, 13.5 / 1200.0) },
        { "damaged: ignored", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 69, 69, 0x20, 0x00, 0xF7 }, 440.0 },
    };
    // The damaged message announces two note changes and carries one, so it must have no effect
    // and key 69 stays at 440 Hz.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The message arrives while the note sounds: the voice glides to its new pitch.
        TunedProcessor tuned;
        // Sample 12000 is 0.25 s in. keyHz measures from 1 s on, so the glide has 0.75 s to
        // finish.
        const auto left = tuned.play (2.0, withSysex (12000, c.message, { { 0, on (69) } }));
        EXPECT_NEAR (celvane::testing::centsBetween (tuned.keyHz (left, c.expectedHz), c.expectedHz), 0.0, allowedCents);

        // Before it, the old pitch.
        const std::vector<float> before (left.begin(), left.begin() + 12000);
        const double early = 2.0 * celvane::testing::preciseFrequency (before, 0, 12000, 220.0, rate);
        EXPECT_NEAR (celvane::testing::centsBetween (early, 440.0), 0.0, 1.0);
    }
}

TEST (TuningPlayback, ATuningMessageReachesTheNotesOfItsOwnSampleAndTheScreenKeysStillPlay)
{
    // The host lists the note before the message at the same sample; the note still starts on the new
    // pitch (a glide from the old one would pull the first 40 ms well below it).
    const std::vector<std::uint8_t> message { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 69, 0x40, 0x00, 0xF7 };
    // 0x40 followed by 0 is 64 * 128 = 8192 of 16384, half a semitone up.
    const double retunedHz = 440.0 * std::pow (2.0, 0.5 / 12.0);
    TunedProcessor tuned;
    tuned.processor.keyboardState.noteOn (1, 81, 0.9f); // the on-screen keyboard, pressed on the message thread
    const auto left = tuned.play (0.5, withSysex (0, message, { { 0, on (69) } }));
    // 2048 samples are about 43 ms, the stretch in which a glide would still be heard; so short a
    // window is allowed 3 cents.
    const double early = 2.0 * celvane::testing::preciseFrequency (left, 0, 2048, retunedHz / 2.0, rate);
    EXPECT_NEAR (celvane::testing::centsBetween (early, retunedHz), 0.0, 3.0);
    const double screenKey = celvane::testing::preciseFrequency (left, 0, 12000, 440.0, rate);
    EXPECT_NEAR (celvane::testing::centsBetween (screenKey, 440.0), 0.0, allowedCents) << "key 81 sounds at 440 Hz";
}

TEST (TuningPlayback, RetuningASoundingNoteGlidesWithoutAJump)
{
    // A sounding voice moves to its key's new frequency over the parameters' smoothing time: the
    // foundation's periods, read from its rising zero crossings, pass through values between the old
    // and the new one instead of jumping from one to the other.
    TunedProcessor tuned;
    auto left = tuned.play (0.5, { { 0, on (69) } });
    const auto retunedAt = left.size();
    tuned.retune ("", "0\n0\n127\n60\n69\n466.16\n0\n"); // a semitone up
    const auto after = tuned.play (1.5, {});
    EXPECT_NEAR (celvane::testing::centsBetween (tuned.keyHz (after, 466.16), 466.16), 0.0, allowedCents);

    left.insert (left.end(), after.begin(), after.end());
    std::vector<double> crossings;
    // A crossing is placed between samples by linear interpolation: from -0.25 to 0.75 it lies
    // 0.25 after the first. The range ends 9600 samples, 0.2 s, after the retuning.
    for (size_t i = retunedAt - 2000; i < retunedAt + 9600; ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + left[i - 1] / (left[i - 1] - left[i]));
    const double oldPeriod = rate / 220.0, newPeriod = rate / 233.08;
    int between = 0;
    for (size_t k = 1; k < crossings.size(); ++k)
    {
        const double period = crossings[k] - crossings[k - 1];
        EXPECT_GT (period, newPeriod - 0.05);
        EXPECT_LT (period, oldPeriod + 0.05);
        // Counts periods more than one sample away from both ends, roughly 206.94 to 217.18. A
        // sudden change could make one such period, where it falls inside a cycle, so three or
        // more show a glide.
        if (period < oldPeriod - 1.0 && period > newPeriod + 1.0)
            ++between;
    }
    EXPECT_GE (between, 3) << "the pitch moved in one step";
}
} // namespace
