// The echo clock: synchronised echo times and tail lengths, and which tempo the echo follows.
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
/** A host transport that reports what the test tells it. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Left empty, the reported position carries no tempo at all, which is a different case from a
    // tempo that is present but unusable.
    juce::Optional<double> bpm;
    bool playing = true;
    // In quarter notes. Nothing here advances it: a test that needs a moving transport adds each
    // block's length itself.
    double beats = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.hasValue())
            info.setBpm (*bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (beats);
        return info;
    }
};
} // namespace

TEST (EchoClock, DivisionsBecomeEchoTimesWithinTheEnginesLimits)
{
    using celvane::echoClock::synchronisedMs;
    struct Case { int sync; double bpm; float ms; };
    // A quarter lasts 60000 / bpm ms and the division scales it. Row 10 at 96 gives 625 * 0.5 *
    // 1.5 = 468.75; row 1 at 999 gives 60.06 / 8 * 2 / 3 = 5.005. Row 99 lands on four quarters of
    // 1000 ms.
    const Case cases[] = {
        { 11, 120.0, 500.0f },   // 1/4
        { 17, 10.0, 12000.0f },  // 1/1 would be 24 s
        { 1, 999.0, 5.005005f }, // 1/32 T, far below echoTime's own range
        { 10, 96.0, 468.75f },   // 1/8 D
        { 99, 60.0, 4000.0f },   // beyond the table: the last row
    };
    for (const auto& c : cases)
        EXPECT_NEAR (synchronisedMs (c.sync, c.bpm), c.ms, 1.0e-3f) << c.sync << " at " << c.bpm;
}

TEST (EchoClock, TailLengthFollowsLongSynchronisedEchoes)
{
    using celvane::echoClock::tailSeconds;
    // Synchronised tails come to 75 times the echo time: 4 s gives 300 and 12 s gives 900. The
    // free figure of 150 also serves as the floor.
    EXPECT_DOUBLE_EQ (tailSeconds (0, 60.0), 150.0);
    EXPECT_DOUBLE_EQ (tailSeconds (17, 60.0), 300.0); // 4000 ms
    EXPECT_DOUBLE_EQ (tailSeconds (17, 10.0), 900.0); // limited to 12000 ms
    EXPECT_DOUBLE_EQ (tailSeconds (2, 120.0), 150.0); // never shorter than free

    CelvaneProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 150.0);
    setParameter (processor, "echoSync", 17.0f);
    setParameter (processor, "seqTempo", 60.0f);
    renderBlock (processor, 32);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 300.0);
}

TEST (EchoClock, FollowsTheHostUnlessTheInternalClockRuns)
{
    // The internal tempo stays at 96 in these cases, so an expected 96 means that the host's tempo
    // was not taken.
    struct Case { const char* what; int sequencerClock; juce::Optional<double> hostBpm; double expected; };
    const Case cases[] = {
        { "host tempo with the sequencer off", 0, 140.0, 140.0 },
        { "internal sequencer clock ignores the host", 1, 140.0, 96.0 },
        { "host without a tempo", 0, {}, 96.0 },
        { "host tempo that is no number", 0, std::numeric_limits<double>::quiet_NaN(), 96.0 },
        { "host clock for the sequencer", 2, 133.0, 133.0 },
    };
    for (const auto& c : cases)
    {
        CelvaneProcessor processor;
        FakePlayHead host;
        host.bpm = c.hostBpm;
        processor.setPlayHead (&host);
        processor.prepareToPlay (48000.0, 256);
        setParameter (processor, "seqClock", (float) c.sequencerClock);
        // The tempo is followed only with a synchronised echo here; left free, it would stay at
        // 96, as TempoStaysWhileTheEchoRunsFree shows, and the host cases would fail.
        setParameter (processor, "echoSync", 11.0f);
        renderBlock (processor, 256);
        EXPECT_DOUBLE_EQ (processor.tempoBpm.load(), c.expected) << c.what;
        // host is declared after processor and so destroyed first; detaching it keeps the
        // processor from holding a dangling pointer.
        processor.setPlayHead (nullptr);
    }
}

TEST (EchoClock, TempoStaysWhileTheEchoRunsFree)
{
    CelvaneProcessor processor;
    FakePlayHead host;
    host.bpm = 150.0;
    processor.setPlayHead (&host);
    renderBlock (processor, 256);
    EXPECT_DOUBLE_EQ (processor.tempoBpm.load(), 96.0);
    processor.setPlayHead (nullptr);
}

TEST (SequencerInProcessor, HostTransportPlaysThePatternAndStopEndsIt)
{
    CelvaneProcessor processor;
    FakePlayHead host;
    host.bpm = 120.0;
    processor.setPlayHead (&host);
    processor.prepareToPlay (48000.0, 480);
    setParameter (processor, "seqClock", 2.0f);

    int blocksWithVoices = 0;
    for (int block = 0; block < 200; ++block)
    {
        renderBlock (processor, 480);
        // One block is 10 ms, or 0.02 of a beat at 120, so the 200 blocks cover four beats. Adding
        // after the render makes the first block start at beat 0.
        host.beats += 480.0 * 120.0 / (60.0 * 48000.0);
        blocksWithVoices += processor.activeVoices.load() > 0 ? 1 : 0;
        EXPECT_LE (soundingKeys (processor).size(), 1) << "the sequencer is monophonic";
    }
    EXPECT_GT (blocksWithVoices, 0) << "the factory pattern sounds under the host clock";
    EXPECT_GE (processor.sequence.playingStep.load(), 0);

    // Only the playing flag changes; the position stays where it was, so the stop itself has to
    // end the note within one block.
    host.playing = false;
    renderBlock (processor, 480);
    EXPECT_EQ (processor.sequence.playingStep.load(), -1);
    EXPECT_EQ (soundingKeys (processor).size(), 0) << "stopping ends the sequencer's note";
    processor.setPlayHead (nullptr);
}
