// Keys played into a selected step: packing on the audio thread, folding into pitch and octave on apply,
// and the copy written into a saved state.
#include "SequenceRig.h"

using namespace celvane;
using namespace celvane::testing;

TEST (SequenceCapture, PacksOffsetFromRootAndVelocityIntoTheSelectedSlot)
{
    Rig rig; // root 45
    rig.sequence.captureInput (60, 100);
    EXPECT_EQ (rig.capturedSlots(), std::vector<int> (32, 0)) << "capture off: nothing is stored";

    rig.sequence.captureStep = 5;
    rig.sequence.captureInput (60, 100);
    EXPECT_EQ (rig.sequence.captured[5].load(), ((60 - 45 + 127) << 8) | 100);
    rig.sequence.captureInput (0, 1); // replaces the unapplied key
    EXPECT_EQ (rig.sequence.captured[5].load(), ((0 - 45 + 127) << 8) | 1);

    for (int outside : { -1, 32, 1000 })
    {
        rig.sequence.captureStep = outside;
        rig.sequence.captureInput (70, 70);
    }
    auto slots = rig.capturedSlots();
    slots[5] = 0;
    EXPECT_EQ (slots, std::vector<int> (32, 0));
}

TEST (SequenceCapture, ApplyFoldsLargeOffsetsIntoOctaves)
{
    struct Case { int root, key, pitch, octave; };
    const Case cases[] {
        { 40, 76, 0, 3 },    // 36 above
        { 40, 70, 6, 2 },    // 30 above: 2.5 octaves rounds to the even 2
        { 40, 82, -6, 4 },   // 42 above: 3.5 rounds to 4
        { 40, 60, 20, 0 },   // 20 above fits the pitch range
        { 40, 64, 24, 0 },   // 24 above still fits
        { 40, 65, 1, 2 },    // 25 above folds
        { 40, 10, -6, -2 },  // 30 below
        { 40, 16, -24, 0 },  // 24 below
        { 0, 127, 19, 9 },   // 127 above: octave clamps at 9, the rest stays in pitch
        { 127, 0, -19, -9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "root " << c.root << " key " << c.key);
        Rig rig;
        rig.sequence.set ("seqRoot", (float) c.root);
        rig.sequence.set ("step3octave", 5.0f);
        rig.sequence.captureStep = 2;
        rig.sequence.captureInput (c.key, 77);
        rig.sequence.applyCaptured();
        const auto step = rig.sequence.getStep (2);
        EXPECT_EQ (step.pitch, c.pitch);
        EXPECT_EQ (step.octave, c.octave);
        EXPECT_EQ (juce::jlimit (0, 127, step.pitch + c.root + 12 * step.octave), c.key) << "the step plays the captured key";
        EXPECT_EQ (rig.sequence.captured[2].load(), 0) << "applied slots are emptied";
    }
}

TEST (SequenceCapture, RestTakesTheKeysVelocityPlayingStepKeepsItsOwn)
{
    Rig rig; // Telemetry: step 1 plays at 112, step 2 is a rest
    rig.sequence.captureStep = 0;
    rig.sequence.captureInput (50, 30);
    rig.sequence.captureStep = 1;
    rig.sequence.captureInput (52, 90);
    rig.sequence.captureStep = -1;
    rig.sequence.applyCaptured();

    EXPECT_EQ (rig.sequence.getStep (0), hit (5, 112, 63));
    EXPECT_EQ (rig.sequence.getStep (1), hit (7, 90, 42));
    EXPECT_EQ (rig.capturedSlots(), std::vector<int> (32, 0));

    const auto values = rig.sequencerValues();
    rig.sequence.applyCaptured();
    EXPECT_EQ (rig.sequencerValues(), values) << "nothing captured, nothing changes";
}

TEST (SequenceCapture, ClearDropsUnappliedKeys)
{
    Rig rig;
    const auto values = rig.sequencerValues();
    rig.sequence.captureStep = 9;
    rig.sequence.captureInput (80, 80);
    rig.sequence.clearCaptured();
    rig.sequence.applyCaptured();
    EXPECT_EQ (rig.sequencerValues(), values);
}

TEST (SequenceCapture, SnapshotWritesPendingKeysIntoTheStateOnly)
{
    Rig rig; // root 45; step 1 plays at 112, step 2 is a rest
    rig.sequence.captureStep = 0;
    rig.sequence.captureInput (45 + 36, 20);
    rig.sequence.captureStep = 1;
    rig.sequence.captureInput (45 - 5, 64);

    auto tree = rig.parameters.copyState();
    const auto before = rig.sequencerValues();
    const auto slots = rig.capturedSlots();
    rig.sequence.snapshotCaptured (tree);

    EXPECT_EQ (rig.sequencerValues(), before);
    EXPECT_EQ (rig.capturedSlots(), slots);

    const auto valueOf = [&] (const char* id) { return (double) tree.getChildWithProperty ("id", id).getProperty ("value"); };
    EXPECT_EQ (valueOf ("step1pitch"), 0.0);
    EXPECT_EQ (valueOf ("step1octave"), 3.0);
    EXPECT_EQ (valueOf ("step1velocity"), 112.0);
    EXPECT_EQ (valueOf ("step2pitch"), -5.0);
    EXPECT_EQ (valueOf ("step2octave"), 0.0);
    EXPECT_EQ (valueOf ("step2velocity"), 64.0);
    EXPECT_EQ (valueOf ("step3pitch"), 0.0);
    EXPECT_TRUE (rig.sequence.validState (tree));

    // Restoring that state gives what applying the keys gives.
    Rig applied;
    applied.parameters.replaceState (tree);
    rig.sequence.applyCaptured();
    EXPECT_EQ (applied.sequencerValues(), rig.sequencerValues());
}
