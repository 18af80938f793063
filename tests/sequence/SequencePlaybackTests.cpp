// Playback timing, sample-accurate, under the internal clock and a simulated host transport,
// checked at several block sizes against positions worked out from the musical timing.
#include "SequenceRig.h"

#include <map>

using namespace celvane;
using namespace celvane::testing;

namespace
{
constexpr double rate48k = 48000.0;
// The sizes put events at different places in a block. 480 divides 24000, so loop starts fall on
// block edges; 37 does not divide 3000, so edges drift past the events; 4096 holds a note-on at 0
// and its note-off at 3000 together.
const int blockSizes[] { 1, 64, 480, 4096, 37 };

std::vector<Event> ons (const std::vector<Event>& events)
{
    std::vector<Event> result;
    for (const auto& e : events)
        if (e.on)
            result.push_back (e);
    return result;
}

/** A host that plays at a tempo and, from sample jumpAt on, reports a position jumpTo + elapsed since. */
PositionSource jumpingHost (double bpm, juce::int64 jumpAt, double jumpTo)
{
    // The position is worked out from the block's first sample, so a jump shows only from the
    // first block that starts at or after jumpAt. Tests that need an exact jump sample round it to
    // a multiple of the block size.
    return [=] (juce::int64 blockStart, int) -> std::optional<juce::AudioPlayHead::PositionInfo>
    {
        // At 120 bpm this is 1/24000 beat per sample, the figure behind most positions below.
        const double beatsPerSample = bpm / (60.0 * rate48k);
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setPpqPosition (blockStart < jumpAt ? (double) blockStart * beatsPerSample
                                                 : jumpTo + (double) (blockStart - jumpAt) * beatsPerSample);
        return info;
    };
}

/** Quarter-note steps that each sound almost to the next one, with key root + step index. */
void setLongQuarterSteps (Rig& rig, int count)
{
    std::vector<Step> steps;
    for (int s = 0; s < count; ++s)
        steps.push_back (hit (s, 100, 99));
    // Division 0 is a quarter note, 24000 samples at 120 bpm, and gate 99 holds each note for
    // 23760 of them. A test can therefore stop, jump or switch clocks almost anywhere and find a
    // note sounding.
    rig.setPattern (0, 60, 0, steps);
}
} // namespace

TEST (SequencePlayback, InternalClockStartsAtSampleZeroAndGatesTheNote)
{
    for (int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        // Gate 50 of a 6000-sample step gives the note-off at 3000. The rests only lengthen the
        // loop.
        rig.setPattern (2, 60, 0, { hit (0, 100, 50), rest(), rest(), rest() });
        rig.sequence.set ("seqTempo", 120.0f);
        rig.sequence.set ("seqClock", 1.0f);

        // 1/16 at 120 bpm is 6000 samples; the 4-step loop is one beat, 24000 samples.
        const std::vector<Event> expected { { 0, true, 60, 100 }, { 3000, false, 60, 0 }, { 24000, true, 60, 100 }, { 27000, false, 60, 0 } };
        // The run covers samples 0 to 47999, so the third pass, due at 48000, must not appear.
        EXPECT_EQ (run (rig.sequence, 48000, blockSize, rate48k), expected);
    }
}

TEST (SequencePlayback, FactoryPatternPlaysItsStepsWithSwingAtEveryBlockSize)
{
    // Telemetry: 1/16 (6000 samples at 120 bpm), swing 4 percent = 240 samples on odd steps.
    const auto& pattern = patterns()[0];
    std::vector<Event> expected;
    // Two passes through the pattern, 32 steps. Its length of 16 is even, so odd and even steps
    // keep their roles in the second pass.
    for (int i = 0; i < 2 * pattern.length; ++i)
    {
        const auto& step = pattern.steps[(size_t) (i % pattern.length)];
        if (step.velocity == 0)
            continue;
        const bool odd = i % 2 == 1;
        const juce::int64 on = i * 6000 + (odd ? 240 : 0);
        // Swing moves only the start of odd steps. The even step before gains the 240 samples and
        // the odd step loses them: 6000 + 240 and 6000 - 240.
        const double spanSamples = odd ? 5760.0 : 6240.0;
        expected.push_back ({ on, true, pattern.root + step.pitch, step.velocity });
        // The gate is a percentage of the swung span, rounded to a sample. For step 0 that is 63
        // percent of 6240 = 3931.2, so the note ends at 3931.
        expected.push_back ({ on + (juce::int64) std::round (step.gate * spanSamples * 0.01), false, pattern.root + step.pitch, 0 });
    }

    for (int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        // No pattern is loaded because a fresh instance already holds pattern 0.
        Rig rig;
        rig.sequence.set ("seqTempo", 120.0f);
        rig.sequence.set ("seqClock", 1.0f);
        EXPECT_EQ (run (rig.sequence, 32 * 6000, blockSize, rate48k), expected);
    }
}

TEST (SequencePlayback, SwingStretchesEvenStepsAndShortensOddOnes)
{
    // Swing 50 at 1/16: odd steps start 3000 samples late; the even step spans 9000 samples, the odd one 3000.
    const std::vector<Event> loop {
        { 0, true, 60, 100 },    { 2250, false, 60, 0 },  { 4500, true, 60, 100 },  { 6750, false, 60, 0 },
        { 9000, true, 62, 90 },  { 9750, false, 62, 0 },  { 10500, true, 62, 90 }, { 11250, false, 62, 0 },
    };
    std::vector<Event> expected = loop;
    // Iterates over loop and not expected, since appending to a vector while iterating over it
    // would invalidate the iterators.
    for (auto e : loop)
        expected.push_back ({ e.sample + 12000, e.on, e.key, e.velocity });

    for (int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        rig.setPattern (2, 60, 50, { hit (0, 100, 50, 2), hit (2, 90, 50, 2) });
        rig.sequence.set ("seqTempo", 120.0f);
        rig.sequence.set ("seqClock", 1.0f);
        EXPECT_EQ (run (rig.sequence, 24000, blockSize, rate48k), expected);
    }
}

TEST (SequencePlayback, FourRepeatsAtFullGateEndEachNoteBeforeTheNext)
{
    // 999 bpm at 8 kHz, 1/32: a hit spans 15.015 samples and its 99 percent gate rounds onto the next hit.
    for (int blockSize : { 1, 7, 64, 480 })
    {
        SCOPED_TRACE (blockSize);
        Rig rig;
        rig.setPattern (3, 60, 0, { hit (0, 100, 99, 4) });
        // The host clock is needed here because the internal tempo parameter ends at 240 bpm.
        rig.sequence.set ("seqClock", 2.0f);
        const auto events = run (rig.sequence, 8000, blockSize, 8000.0, steadyHost (8000.0, 999.0));

        expectMonophonic (events);
        // Hit j of step i is due at i x 60.06 + j x 15.015 samples.
        const double stepSamples = 0.125 / (999.0 / (8000.0 * 60.0));
        // Counts hits whose rounded position falls inside the run; each comparison adds 0 or 1.
        // Hits 0 to 532 qualify, the last at 7987.98, which makes 533.
        size_t due = 0;
        for (int i = 0; i * stepSamples < 8000.0; ++i)
            for (int j = 0; j < 4; ++j)
                due += std::round (i * stepSamples + j * stepSamples / 4.0) < 8000.0;
        const auto noteOns = ons (events);
        ASSERT_EQ (noteOns.size(), due);
        const juce::int64 firstHits[] { 0, 15, 30, 45, 60, 75, 90, 105 };
        for (size_t k = 0; k < std::size (firstHits); ++k)
            EXPECT_EQ (noteOns[k].sample, firstHits[k]) << k;

        // A gate of 14.865 samples ends only 0.15 before the next hit at 15.015, so both usually
        // round to the same sample. The note-off has to be sent first there, or it would cut off
        // the new note of the same key.
        int sameSampleHandOvers = 0;
        for (size_t e = 1; e + 1 < events.size(); ++e)
            if (! events[e].on)
                sameSampleHandOvers += events[e + 1].on && events[e + 1].sample == events[e].sample;
        EXPECT_GT (sameSampleHandOvers, 400) << "note-offs land on the next note-on's sample, ahead of it";
    }
}

// A new division changes the step grid but not the position. The sounding note, planned to end at
// 23760, must give way to the next hit instead of overlapping it.
TEST (SequencePlayback, DivisionChangeEndsTheLongNoteAtTheNextHit)
{
    Rig rig;
    rig.setPattern (0, 60, 0, { hit (0, 100, 99) });
    rig.sequence.set ("seqTempo", 120.0f);
    rig.sequence.set ("seqClock", 1.0f);
    auto events = run (rig.sequence, 10000, 500, rate48k);
    ASSERT_EQ (events, (std::vector<Event> { { 0, true, 60, 100 } }));

    // Now 1/32, 3000 samples a step: the next hit is step 4 at sample 12000.
    rig.sequence.set ("seqDivision", 3.0f);
    // The last argument continues the sample count from the first run. Step 4 starts at 4 x 3000 =
    // 12000, and its 99 percent gate ends 2970 samples later.
    events = run (rig.sequence, 6000, 500, rate48k, {}, 10000);
    const std::vector<Event> expected { { 12000, false, 60, 0 }, { 12000, true, 60, 100 }, { 14970, false, 60, 0 }, { 15000, true, 60, 100 } };
    EXPECT_EQ (events, expected);
}

// A boundary at a half sample can be claimed by two neighbouring blocks or by neither. Exactly one
// note-on per step, in key order, rules out both, and the smallest block sizes put block edges at
// such boundaries most often.
TEST (SequencePlayback, EveryHitSoundsOnceWhenStepsFallBetweenSamples)
{
    // At 44.1 kHz and 120 bpm a 1/16 step is 5512.5 samples: odd steps start on half samples.
    for (bool hostClock : { false, true })
        for (int blockSize : { 1, 2, 3, 7, 64, 441, 512, 4410 })
        {
            SCOPED_TRACE (::testing::Message() << (hostClock ? "host" : "internal") << " block " << blockSize);
            Rig rig;
            std::vector<Step> steps;
            for (int s = 0; s < 16; ++s)
                steps.push_back (hit (s, 100, 50));
            rig.setPattern (2, 48, 0, steps);
            rig.sequence.set ("seqTempo", 120.0f);
            rig.sequence.set ("seqClock", hostClock ? 2.0f : 1.0f);

            const auto events = run (rig.sequence, 176400, blockSize, 44100.0, hostClock ? steadyHost (44100.0, 120.0) : PositionSource {});
            expectMonophonic (events);
            const auto noteOns = ons (events);
            // 176400 samples are exactly 32 steps of 5512.5, so step 33 is due at the end of the
            // run and does not count.
            ASSERT_EQ (noteOns.size(), 32u);
            for (size_t i = 0; i < noteOns.size(); ++i)
            {
                EXPECT_EQ (noteOns[i].key, 48 + (int) (i % 16));
                EXPECT_NEAR ((double) noteOns[i].sample, i * 5512.5, 0.5) << i;
            }
        }
}

TEST (SequencePlayback, HostLoopOrJumpEndsTheSoundingNoteAtSampleZero)
{
    struct Case { const char* what; double jumpTo; juce::int64 nextOnAfterJump; int nextKey; };
    const Case cases[] {
        { "loop to 0", 0.0, 0, 60 },
        { "relocate to 20.3", 20.3, 16800, 65 }, // next quarter is beat 21, step 21 mod 8 = 5
    };
    for (const auto& c : cases)
        for (int blockSize : { 64, 480, 4096 })
        {
            SCOPED_TRACE (::testing::Message() << c.what << " block " << blockSize);
            Rig rig;
            setLongQuarterSteps (rig, 8);
            rig.sequence.set ("seqClock", 2.0f);

            // The jump happens at a block start between beats 7 and 7.5, while step 7 (key 67) sounds.
            const juce::int64 jumpAt = (180000 / blockSize) * blockSize;
            const auto events = run (rig.sequence, jumpAt + 30000, blockSize, rate48k, jumpingHost (120.0, jumpAt, c.jumpTo));
            expectMonophonic (events);

            auto first = std::find_if (events.begin(), events.end(), [&] (const Event& e) { return e.sample >= jumpAt; });
            // Makes sure that both the first event after the jump and the one following it exist
            // before they are read.
            ASSERT_GE (std::distance (first, events.end()), 2);
            EXPECT_EQ (*first, (Event { jumpAt, false, 67, 0 }));
            EXPECT_EQ (*(first - 1), (Event { 168000, true, 67, 100 }));
            // From beat 20.3 the next quarter is 0.7 beats away, 0.7 x 24000 = 16800 samples.
            // After a jump to beat 0 the first step is due at once, on the same sample as the
            // note-off.
            EXPECT_EQ (*(first + 1), (Event { jumpAt + c.nextOnAfterJump, true, c.nextKey, 100 }));
        }
}

TEST (SequencePlayback, HostStopSendsOneNoteOffAndClearsTheDisplay)
{
    Rig rig;
    setLongQuarterSteps (rig, 4);
    rig.sequence.set ("seqClock", 2.0f);
    // 30000 samples are 1.25 beats, so step 1, key 61, has been sounding since 24000 when the
    // transport stops.
    auto events = run (rig.sequence, 30000, 480, rate48k, steadyHost (rate48k, 120.0));
    ASSERT_EQ (events.back(), (Event { 24000, true, 61, 100 }));
    EXPECT_EQ (rig.sequence.playingStep.load(), 1);

    // Stopped transport: beat stays where it stopped.
    const auto stopped = steadyHost (rate48k, 120.0, 30000.0 / 24000.0, false);
    // The wrapper passes sample 0 whatever the block, which keeps the reported beat at 1.25 while
    // the run's own sample count goes on.
    events = run (rig.sequence, 480, 480, rate48k, [&] (juce::int64, int n) { return stopped (0, n); }, 30000);
    EXPECT_EQ (events, (std::vector<Event> { { 30000, false, 61, 0 } }));
    EXPECT_EQ (rig.sequence.playingStep.load(), -1);

    // The note-off has been sent, so further stopped blocks must not repeat it.
    events = run (rig.sequence, 4800, 480, rate48k, [&] (juce::int64, int n) { return stopped (0, n); }, 30480);
    EXPECT_TRUE (events.empty());

    // A null position under the host clock is a stop as well; it sends nothing now.
    events = run (rig.sequence, 960, 480, rate48k, {}, 35280);
    EXPECT_TRUE (events.empty());
    EXPECT_EQ (rig.sequence.playingStep.load(), -1);
}

// The step comes from the song position and not from where playback starts. With 12 steps of a
// sixteenth the loop is 3 beats long, and starting at beat 1.7 must lead into step 7 instead of
// step 0.
TEST (SequencePlayback, HostPatternIsAnchoredToSongBeatZero)
{
    Rig rig;
    std::vector<Step> steps;
    for (int s = 0; s < 12; ++s)
        steps.push_back (hit (s, 100, 50));
    rig.setPattern (2, 60, 0, steps);
    rig.sequence.set ("seqClock", 2.0f);

    const double startBeat = 1.7;
    const auto events = run (rig.sequence, 12 * 24000, 480, rate48k, steadyHost (rate48k, 120.0, startBeat));
    expectMonophonic (events);
    const auto noteOns = ons (events);
    ASSERT_EQ (noteOns.size(), 48u); // steps 7 (beat 1.75) to 54 (beat 13.5)
    // Step 7 is at beat 1.75, 0.05 beats after the start: 0.05 x 24000 = 1200 samples.
    EXPECT_EQ (noteOns.front().sample, 1200);
    for (const auto& e : noteOns)
    {
        const double beat = startBeat + e.sample / 24000.0;
        const double stepNumber = beat / 0.25;
        // One sample is about 0.00017 of a step, so this tolerance does not let a note be even one
        // sample off the grid.
        EXPECT_NEAR (stepNumber, std::round (stepNumber), 1e-6) << e;
        EXPECT_EQ (e.key, 60 + (int) std::llround (stepNumber) % 12) << e;
    }
}

TEST (SequencePlayback, TempoFallbacks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; std::optional<double> hostBpm; float internalTempo; double expectedTempo; };
    // A finite host tempo is limited to 1 to 999. Without a host tempo the internal one is used,
    // but a non-finite tempo gives 96, the value hostTempo starts with, and not the internal 120.
    const Case cases[] {
        { "tempo not finite", nan, 120.0f, 96.0 },
        { "no tempo", std::nullopt, 150.0f, 150.0 },
        { "too fast", 5000.0, 120.0f, 999.0 },
        { "too slow", 0.25, 120.0f, 1.0 },
        { "negative infinity", -std::numeric_limits<double>::infinity(), 120.0f, 96.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        std::vector<Step> steps (4, hit (0, 100, 50));
        rig.setPattern (2, 60, 0, steps);
        rig.sequence.set ("seqTempo", c.internalTempo);
        rig.sequence.set ("seqClock", 2.0f);

        // Without a position in beats the host clock runs on from its own last position.
        const auto host = [&] (juce::int64, int) -> std::optional<juce::AudioPlayHead::PositionInfo>
        {
            juce::AudioPlayHead::PositionInfo info;
            if (c.hostBpm)
                info.setBpm (*c.hostBpm);
            info.setIsPlaying (true);
            return info;
        };
        const double stepSamples = 0.25 * 60.0 / c.expectedTempo * rate48k;
        // At 1 bpm a step lasts 720000 samples, so the cap keeps the run short. It then holds only
        // the first note-on, which is why the spacing is checked only if there is a second.
        const auto total = (juce::int64) std::min (4.0 * stepSamples, 200000.0);
        const auto noteOns = ons (run (rig.sequence, total, 480, rate48k, host));
        EXPECT_EQ (rig.sequence.hostTempo.load(), c.expectedTempo);
        ASSERT_FALSE (noteOns.empty());
        EXPECT_EQ (noteOns.front().sample, 0);
        if (noteOns.size() > 1)
        {
            EXPECT_NEAR ((double) noteOns[1].sample, stepSamples, 0.5);
        }
    }

    // The internal clock never touches the host tempo.
    Rig rig;
    rig.sequence.set ("seqTempo", 200.0f);
    rig.sequence.set ("seqClock", 1.0f);
    run (rig.sequence, 4800, 480, rate48k, steadyHost (rate48k, 133.0));
    EXPECT_EQ (rig.sequence.hostTempo.load(), 96.0);

    // A stopped host still reports its tempo.
    rig.sequence.set ("seqClock", 2.0f);
    // Tempo is taken from the position before the stopped transport ends the block's work, so a
    // display of the host tempo stays current while nothing plays.
    run (rig.sequence, 480, 480, rate48k, steadyHost (rate48k, 133.0, 0.0, false));
    EXPECT_EQ (rig.sequence.hostTempo.load(), 133.0);
}

// A beat too far from zero in either direction counts as a stop even though the host reports that
// it is playing: one note-off at the first sample of the block, then silence.
TEST (SequencePlayback, PositionBeyondReachStopsPlayback)
{
    for (double beat : { 2.0e11, -2.0e11 })
    {
        Rig rig;
        setLongQuarterSteps (rig, 4);
        rig.sequence.set ("seqClock", 2.0f);
        run (rig.sequence, 4800, 480, rate48k, steadyHost (rate48k, 120.0));
        ASSERT_EQ (rig.sequence.playingStep.load(), 0);

        const auto far = steadyHost (rate48k, 120.0, beat);
        EXPECT_EQ (run (rig.sequence, 480, 480, rate48k, far, 4800), (std::vector<Event> { { 4800, false, 60, 0 } }));
        EXPECT_EQ (rig.sequence.playingStep.load(), -1);
        EXPECT_TRUE (run (rig.sequence, 480, 480, rate48k, far, 5280).empty());
    }
}

TEST (SequencePlayback, SwitchingClocksRestartsThePosition)
{
    Rig rig;
    setLongQuarterSteps (rig, 8);
    rig.sequence.set ("seqTempo", 120.0f);
    rig.sequence.set ("seqClock", 1.0f);
    auto events = run (rig.sequence, 4800, 480, rate48k);
    ASSERT_EQ (events, (std::vector<Event> { { 0, true, 60, 100 } }));

    // To the host at beat 5.3: the note ends at once; the next quarter (beat 6, key 66) is 16800 samples on.
    rig.sequence.set ("seqClock", 2.0f);
    // The host source counts from sample 0 but this run starts at 4800, so 0.2 beats are
    // subtracted to make the position there exactly 5.3.
    events = run (rig.sequence, 19200, 480, rate48k, steadyHost (rate48k, 120.0, 5.3 - 4800.0 / 24000.0), 4800);
    EXPECT_EQ (events, (std::vector<Event> { { 4800, false, 60, 0 }, { 21600, true, 66, 100 } }));

    // Back to the internal clock: beat 0 again, at once.
    rig.sequence.set ("seqClock", 1.0f);
    // The internal clock does not resume where it left off or take over the host's position. The
    // old note's end comes before the new step 0 on the same sample.
    events = run (rig.sequence, 480, 480, rate48k, {}, 24000);
    EXPECT_EQ (events, (std::vector<Event> { { 24000, false, 66, 0 }, { 24000, true, 60, 100 } }));

    // Off: the note ends at sample 0, then silence.
    rig.sequence.set ("seqClock", 0.0f);
    EXPECT_EQ (run (rig.sequence, 960, 480, rate48k, {}, 24480), (std::vector<Event> { { 24480, false, 60, 0 } }));
    EXPECT_EQ (rig.sequence.playingStep.load(), -1);
}

TEST (SequencePlayback, DisplayStepFollowsTheSwungSteps)
{
    Rig rig;
    rig.setPattern (2, 60, 50, { hit (0, 100, 50), hit (0, 100, 50), hit (0, 100, 50), hit (0, 100, 50) });
    rig.sequence.set ("seqTempo", 120.0f);
    rig.sequence.set ("seqClock", 1.0f);

    // Steps at 1/16 with swing 50: 0 from sample 0, 1 from 9000, 2 from 12000, 3 from 21000, 0 again from 24000.
    std::map<juce::int64, int> expected { { 480, 0 }, { 8640, 0 }, { 9120, 1 }, { 12000, 1 }, { 12480, 2 }, { 21120, 3 }, { 24000, 3 }, { 24480, 0 } };
    juce::MidiBuffer out;
    for (juce::int64 end = 480; end <= 24480; end += 480)
    {
        // The internal clock needs no host position, so null is passed. Every block is generated
        // to advance the clock, though only those listed in the map are checked.
        rig.sequence.generate (out, 480, rate48k, nullptr);
        if (auto it = expected.find (end); it != expected.end())
        {
            EXPECT_EQ (rig.sequence.playingStep.load(), it->second) << "after sample " << end;
        }
    }
}

TEST (SequencePlayback, OutOfRangeKeysAreClampedAndRestsAreSilent)
{
    Rig rig;
    // The key is root + pitch + 12 x octave, clamped to 0 to 127 at the end: 120 + 24 + 108 = 252
    // becomes 127, and 120 - 24 - 108 = -12 becomes 0. The last step has four repeats but velocity
    // 0, so none of them sounds.
    rig.setPattern (2, 120, 0, { hit (24, 100, 50, 1, 9), rest(), hit (-24, 80, 50, 1, -9), hit (0, 0, 50, 4) });
    rig.sequence.set ("seqClock", 1.0f);
    rig.sequence.set ("seqTempo", 120.0f);
    const auto noteOns = ons (run (rig.sequence, 24000, 480, rate48k));
    EXPECT_EQ (noteOns, (std::vector<Event> { { 0, true, 127, 100 }, { 12000, true, 0, 80 } }));
}
