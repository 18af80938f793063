// The processor's chord routing: every key goes through the harmony section, chord tones start at
// their strum times on their exact sample (across blocks), and waiting tones leave with their note.
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
// Gaps are given in seconds, so at this rate 0.05 s is 2400 samples and 0.001 s is 48.
constexpr double rate = 48000.0;

// GoogleTest builds a fresh fixture for each test, so gaps and held notes from one test never
// reach the next.
struct StrummedProcessor : ::testing::Test
{
    CelvaneProcessor processor;

    void SetUp() override
    {
        setParameter (processor, "playMode", celvane::Harmony::fixedChord);
        setParameter (processor, "chordTones", 2); // three tones
        processor.prepareToPlay (rate, 4096);
    }

    /** Renders numSamples in blocks of at most blockSize, with the MIDI at the front of the first. */
    void render (int numSamples, int blockSize = 700, juce::MidiBuffer midi = {})
    {
        // Event positions count from the start of the first block, so they must lie below both
        // blockSize and numSamples. Later blocks get an empty buffer, or the same events would
        // fire again.
        for (int done = 0; done < numSamples;)
        {
            const int length = juce::jmin (blockSize, numSamples - done);
            renderBlock (processor, length, done == 0 ? midi : juce::MidiBuffer {});
            done += length;
        }
    }

    static juce::MidiBuffer at (const juce::MidiMessage& message, int position)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, position);
        return midi;
    }
};
} // namespace

// Each gap counts from the tone before it: 0.05 s and then 0.1 s put tone 3 at 0.15 s, which is
// 7200 samples after the note.
TEST_F (StrummedProcessor, TonesStartOnTheirGapSamplesAcrossBlocks)
{
    setParameter (processor, "chordGap2", 0.05f);
    setParameter (processor, "chordGap3", 0.1f);
    ASSERT_EQ (processor.harmony.notes (60, -1).size(), 3);

    // The note arrives at sample 100; tone 2 is due 2400 samples later, tone 3 7200 samples later.
    renderBlock (processor, 333, at (juce::MidiMessage::noteOn (1, 60, 0.8f), 100));
    EXPECT_EQ (processor.activeVoices.load(), 1);
    // 333 samples are already done, so these 2167 end just before sample 2500, where tone 2 is
    // due. The single sample after them must bring it in.
    render (100 + 2400 - 333);
    EXPECT_EQ (processor.activeVoices.load(), 1) << "tone 2 is not due before its sample";
    render (1);
    EXPECT_EQ (processor.activeVoices.load(), 2);
    // Covers samples 2501 to 7299 in blocks of 997, so the wait for tone 3 at sample 7300 runs
    // across several block ends.
    render (4800 - 1, 997);
    EXPECT_EQ (processor.activeVoices.load(), 2);
    render (1);
    EXPECT_EQ (processor.activeVoices.load(), 3);
    EXPECT_EQ (soundingKeys (processor), processor.harmony.notes (60, -1));
}

TEST_F (StrummedProcessor, ZeroGapsStartTheWholeChordOnTheEventSample)
{
    juce::MidiBuffer midi = at (juce::MidiMessage::noteOn (1, 62, 0.8f), 17);
    const auto buffer = renderBlock (processor, 64, midi);
    EXPECT_EQ (processor.activeVoices.load(), 3);
    // Samples 0 to 16 come before the event, so a chord started at the front of the block would
    // show here.
    EXPECT_EQ (buffer.getMagnitude (0, 0, 17), 0.0f);
}

TEST_F (StrummedProcessor, NoteOffBeforeItsTonesStartDropsThem)
{
    setParameter (processor, "chordGap2", 0.02f);
    setParameter (processor, "chordGap3", 0.02f);
    // Tones 2 and 3 are due at samples 960 and 1920. The note-off at sample 64 comes before both,
    // and the final 4800 samples run past both times.
    render (64, 64, at (juce::MidiMessage::noteOn (1, 60, 0.8f), 0));
    render (64, 64, at (juce::MidiMessage::noteOff (1, 60), 0));
    render (4800);
    EXPECT_LE (processor.activeVoices.load(), 1) << "only the first tone ever sounded";
    EXPECT_EQ (soundingKeys (processor).size(), 0);
}

TEST_F (StrummedProcessor, ChannelWideControllersDropOnlyThatChannelsWaitingTones)
{
    setParameter (processor, "chordGap2", 0.01f);
    setParameter (processor, "chordGap3", 0.01f);
    for (int number : { 123, 120 })
    {
        processor.reset();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, 64, 0.8f), 0);
        // In MIDI, 123 is all notes off and 120 is all sound off. At sample 10 both chords still
        // have tones waiting for samples 480 and 960, so only the chord on channel 2 may be
        // complete after 2400 samples.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, 0), 10);
        render (2400, 256, midi);
        const auto keys = soundingKeys (processor);
        EXPECT_EQ (keys, processor.harmony.notes (64, -1)) << "controller " << number;
    }
}

TEST_F (StrummedProcessor, PadsPlayTheirPadChordWhateverThePlayMode)
{
    setParameter (processor, "playMode", celvane::Harmony::singleNotes);
    processor.padState.noteOn (1, 3, 0.9f);
    render (64);
    // The second argument of notes is the pad, with -1 for a plain key, so key 3 and pad 3 can
    // give different chords.
    EXPECT_EQ (soundingKeys (processor), processor.harmony.notes (3, 3));
    EXPECT_GT (soundingKeys (processor).size(), 1);
    processor.padState.noteOff (1, 3, 0.0f);
    render (64);
    EXPECT_EQ (soundingKeys (processor).size(), 0);

    // A host key 3 is just key 3 in this play mode.
    render (64, 64, at (juce::MidiMessage::noteOn (1, 3, 0.9f), 0));
    EXPECT_EQ (soundingKeys (processor), processor.harmony.notes (3, -1));
}

TEST (ChordQueue, KeepsSevenWaitingTonesAndDisplacesTheOldestChord)
{
    celvane::Engine engine;
    celvane::ChordQueue queue;
    const float gaps[celvane::ChordQueue::numGaps] { 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f };

    theory::KeySet tenKeys;
    for (int key = 40; key < 50; ++key)
        tenKeys.set (key, true);
    // The lowest count that matters is ten keys: one starts at once, seven wait and two are lost.
    // The waiting times add up gap by gap, from 48 to 7 * 48 = 336.
    queue.strum (tenKeys, gaps, rate, 0, { 0, 40, 1, 0.8f }, engine);
    ASSERT_EQ (queue.size(), 1);
    EXPECT_EQ (queue[0].count, 7) << "tones 2 to 8 wait; the ninth and tenth are dropped";
    EXPECT_EQ (queue[0].times[0], 48);
    EXPECT_EQ (queue[0].times[6], 7 * 48);
    queue.startDue (100000, engine);
    EXPECT_EQ (engine.voicesInUse(), 8);
    EXPECT_EQ (queue.size(), 0);

    theory::KeySet pair;
    pair.set (60, true);
    pair.set (67, true);
    // Each pair starts one tone and leaves one waiting, so every strum adds one chord to the queue
    // until it is full.
    for (unsigned long long id = 1; id <= 129; ++id)
        queue.strum (pair, gaps, rate, 0, { 0, 60, id, 0.8f }, engine);
    ASSERT_EQ (queue.size(), celvane::ChordQueue::capacity);
    bool firstStillWaits = false, lastWaits = false;
    for (int i = 0; i < queue.size(); ++i)
    {
        firstStillWaits = firstStillWaits || queue[i].noteId == 1;
        lastWaits = lastWaits || queue[i].noteId == 129;
    }
    EXPECT_FALSE (firstStillWaits);
    EXPECT_TRUE (lastWaits);

    // Every waiting tone is due at sample 48, so the wait is 48 from position 0 and nothing from
    // position 48.
    EXPECT_EQ (queue.samplesUntilDue (0, 1000), 48);
    EXPECT_EQ (queue.samplesUntilDue (48, 1000), 0);
    // All the queued chords share channel 0 and key 60, so only the note id can single out the one
    // to remove.
    queue.removeNote (0, 60, 129);
    EXPECT_EQ (queue.size(), celvane::ChordQueue::capacity - 1);
}
