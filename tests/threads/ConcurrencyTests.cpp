// The message thread does everything the editor and the host do to the instrument while the audio
// thread renders with chords, strums and the sequencer. Built into the unit tests (no crash, sound
// stays sane) and, alone, into a ThreadSanitizer build (no data race).
#include <gtest/gtest.h>

#include <thread>

#include "content/Bank.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
// juce::TemporaryFile only picks a unique name, so the constructor turns that name into a folder.
// The destructor body runs before root is destroyed, and it has to empty the folder first because
// deleting a non-empty directory as a plain file fails.
struct Scratch
{
    juce::TemporaryFile root { "celvane-threads" };
    Scratch() { root.getFile().createDirectory(); }
    ~Scratch() { root.getFile().deleteRecursively(); }
    juce::File file (const char* name) const { return root.getFile().getChildFile (name); }
};
} // namespace

TEST (Concurrency, MessageThreadWorkWhileAudioRuns)
{
    CelvaneProcessor processor;
    // Everything down to captureStep is set before the audio thread exists, so these writes race
    // with nothing.
    setParameter (processor, "playMode", 3);       // scale chords
    setParameter (processor, "chordGap2", 0.004f); // strummed
    setParameter (processor, "chordGap3", 0.009f);
    setParameter (processor, "seqClock", 1);       // internal sequencer
    setParameter (processor, "seqDivision", 3);
    processor.prepareToPlay (48000.0, 256);
    processor.sequence.captureStep.store (2);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> saneOutput { true };
    // The lambda holds references to the processor and the atomics above, so the thread must be
    // joined before this scope ends.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        // The fixed seed repeats the same stream of events on every run; only its interleaving
        // with the message thread varies.
        juce::Random random (5);
        while (running.load())
        {
            juce::MidiBuffer midi;
            // Note-ons and note-offs draw their keys (40 to 79) independently, so an off may meet
            // no sounding note and a note may ring on across many blocks.
            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), (juce::uint8) 100), random.nextInt (256));
            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + random.nextInt (40)), random.nextInt (256));
            // MPE fingers and a hardware knob that may be learned or mapped meanwhile.
            if (random.nextInt (50) == 0)
                midi.addEvents (juce::MPEMessages::setLowerZone (1 + random.nextInt (15)), 0, -1, 0);
            // Bends go to channels 2 to 4, while the notes and the knob use channel 1.
            if (random.nextInt (2) == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (2 + random.nextInt (3), random.nextInt (16384)), random.nextInt (256));
            if (random.nextInt (2) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, random.nextInt (128)), random.nextInt (256));

            if (random.nextInt (8) == 0)
            {
                // Only one byte changes from message to message; it stays within 40 to 79, the
                // range the notes are drawn from. The elements are single bytes, so sizeof gives
                // the message length.
                const juce::uint8 retune[] { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01,
                                             (juce::uint8) (40 + random.nextInt (40)), 60, 0x10, 0x00, 0xF7 };
                midi.addEvent (retune, (int) sizeof (retune), random.nextInt (256));
            }
            processor.processBlock (buffer, midi);
            // The flag only ever goes from true to false, so one loud block anywhere in the run is
            // still visible after the join.
            for (int c = 0; c < 2; ++c)
                if (buffer.getMagnitude (c, 0, 256) > 0.98f)
                    saneOutput.store (false);
            // Counted after the output check, so a block that shows in the count has been judged
            // too.
            blocks.fetch_add (1);
        }
    });

    Scratch scratch;
    juce::MemoryBlock slot;
    const int numSounds = (int) celvane::bank().size();
    for (int round = 0; round < 12; ++round)
    {
        // Steps of 37 land far apart in the bank and wrap at its end: with 138 sounds, round 4
        // gives 148 % 138 = 10.
        processor.factory ((round * 37) % numSounds);
        processor.inspire();
        processor.evolve();
        // The state saved here is restored by both routes at once, and again after the retune
        // further down.
        processor.getStateInformation (slot);
        processor.restoreSound (slot);
        processor.setStateInformation (slot.getData(), (int) slot.getSize());

        // These checks are EXPECT, not ASSERT: an early return would destroy a thread that is
        // still joinable, which terminates the program.
        EXPECT_TRUE (processor.writePatch (scratch.file ("sound.clv")));
        EXPECT_TRUE (processor.readPatch (scratch.file ("sound.clv")));
        EXPECT_TRUE (processor.harmony.writeBank (scratch.file ("chords.clvbank")));
        EXPECT_TRUE (processor.harmony.readBank (scratch.file ("chords.clvbank")));
        processor.sequence.load (round % 30);
        EXPECT_TRUE (processor.sequence.write (scratch.file ("pattern.clvseq")));
        EXPECT_TRUE (processor.sequence.read (scratch.file ("pattern.clvseq")));
        processor.sequence.applyCaptured();

        auto& map = processor.controllers;
        // Even rounds learn the cutoff and odd ones the spectrum; the cutoff is forgotten in
        // rounds 3, 7 and 11.
        map.learn (map.indexOf (round % 2 == 0 ? "cutoff" : "spectrum"));
        map.setMpe ((celvane::ExpressionSettings::Mpe) (round % 3));
        map.setBendRanges (12 + round, 2 + round % 5);
        juce::ignoreUnused (map.learnedController (map.indexOf ("cutoff")), map.settings());
        map.handOver(); // as its timer does, while the knob keeps moving
        if (round % 4 == 3)
            map.forget (map.indexOf ("cutoff"));

        // A new tuning every round, while the audio thread applies MIDI tuning messages of its own.
        celvane::SessionTuning tuning;
        // The two conditions run through all four combinations: round 0 sets both texts, round 1
        // neither, round 2 the scale alone and round 3 the map alone.
        tuning.scaleText = round % 2 == 0 ? "Fifths\n2\n3/2\n2/1\n" : "";
        tuning.mapText = round % 3 == 0 ? "0\n0\n127\n60\n69\n432.0\n0\n" : "";
        juce::String reason;
        EXPECT_TRUE (processor.retune (tuning, reason)) << reason;
        processor.setStateInformation (slot.getData(), (int) slot.getSize());

        processor.padState.noteOn (1, round % 8, 0.9f);
        processor.keyboardState.noteOn (1, 60 + round, 0.9f);
        // The audio loop is not paced by a device, so this pause leaves room for blocks to render
        // while the pad and the key are held.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        processor.padState.noteOff (1, round % 8, 0.0f);
        processor.keyboardState.noteOff (1, 60 + round, 0.0f);
        processor.peakLeft.exchange (0.0f);
        juce::ignoreUnused (processor.activeVoices.load(), processor.soundRevision.load(), processor.soundName());
    }

    // Let the audio thread see the last changes before it stops.
    const auto seen = blocks.load();
    // Waiting on the count rather than on a fixed time guarantees the blocks even on a slow,
    // instrumented build.
    while (blocks.load() < seen + 20)
        std::this_thread::yield();
    running.store (false);
    audio.join();
    EXPECT_TRUE (saneOutput.load());
    // The wait alone guarantees 20 blocks, so more than 20 shows that some were rendered while the
    // rounds were running.
    EXPECT_GT (blocks.load(), 20);
}
