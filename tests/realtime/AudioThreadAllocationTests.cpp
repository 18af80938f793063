// The audio thread must never touch the heap: every feature is driven through processBlock after
// prepareToPlay while the allocation hook counts.
#include <gtest/gtest.h>

#include <limits>

#include "AllocationHook.h"
#include "engine/EngineTestSupport.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
/** A block of MIDI that exercises notes, controllers, sustain, bend, pressure and voice stealing. */
juce::MidiBuffer busyBlock (juce::Random& random, int numSamples)
{
    // Twelve events drawn from the caller's generator, so one seed gives the same stream on every
    // run. The positions need not come in order: MidiBuffer sorts events by sample position as
    // they are added.
    juce::MidiBuffer midi;
    for (int e = 0; e < 12; ++e)
    {
        const int position = random.nextInt (numSamples);
        const int channel = 1 + random.nextInt (2);
        // Up to the top key, where a hard drive moves the saturation to four times the rate and back.
        const int key = 36 + random.nextInt (92);
        // Three draws in eight are note-ons and one is a note-off, whose key rarely matches a held
        // one. Notes therefore pile up from block to block, which is what drives voice stealing.
        switch (random.nextInt (8))
        {
            // Velocity runs from 1 to 127; 0 is left out because a note-on with velocity 0 counts
            // as a note-off.
            case 0: case 1: case 2: midi.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) (1 + random.nextInt (127))), position); break;
            case 3: midi.addEvent (juce::MidiMessage::noteOff (channel, key), position); break;
            case 4: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0), position); break;
            case 5: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position); break;
            case 6: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position); break;
            default: midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextBool() ? 1 : 11, random.nextInt (128)), position); break;
        }
    }
    return midi;
}

// An aggregate filled by position in the table below: name, parameter ids with their values, then
// the optional parts. An entry that stops early keeps the defaults for the rest.
struct Scenario
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool automated = false; // levels, sends, width and drive move every block, as a host's automation does
    celvane::PlaySettings play {};
    bool playCycles = false; // the voice mode, voice count and glide change every 30 blocks, as from the window
};

// Plays 400 prepared blocks through a fresh processor and adds up what the hook counted inside
// processBlock alone. Parameter changes, pads and play settings happen between the counted calls,
// so what they allocate does not matter.
void playScenario (const Scenario& scenario, int blockSize)
{
    CelvaneProcessor processor;
    for (const auto& [id, value] : scenario.settings)
        setParameter (processor, id, value);
    processor.setPlay (scenario.play);
    processor.prepareToPlay (48000.0, blockSize);

    juce::Random random (42);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<juce::MidiBuffer> blocks;
    for (int b = 0; b < 400; ++b)
    {
        auto midi = busyBlock (random, blockSize);
        // Blocks 49, 99 and so on up to 399 begin by releasing channel 1, so held notes also end
        // in bulk.
        if (b % 50 == 49)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        // Blocks 96, 193, 290 and 387 silence channel 2 halfway through, so the cut falls inside a
        // block and not on its edge.
        if (b % 97 == 96)
            midi.addEvent (juce::MidiMessage::allSoundOff (2), blockSize / 2);
        midi.ensureSize (4096); // the copy handed to processBlock must not grow either
        // Moved and not copied, so the storage reserved on the line above goes with it.
        blocks.push_back (std::move (midi));
    }

    // Warm-up block outside the count: first-use statics are allowed to build once.
    juce::MidiBuffer warm;
    processor.processBlock (buffer, warm);

    // Each Scope sets the shared counter back to zero, so the total over all blocks has to be kept
    // here.
    long allocations = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // Pads are pressed on the "message thread", outside the counted audio callback.
        if (b % 40 == 10)
            processor.padState.noteOn (1, (int) (b / 40) % 8, 0.8f);
        if (b % 40 == 30)
            processor.padState.noteOff (1, (int) (b / 40) % 8, 0.0f);
        if (scenario.playCycles && b % 30 == 0)
        {
            // Each change starts from a copy of the scenario's own settings, so fields not set
            // here keep their values. Block 30 gives mode 1, 19 voices (30 * 7 = 210, 210 % 24 =
            // 18, plus 1) and a glide of 0.1 s; block 120 comes down to a single voice.
            auto play = scenario.play;
            play.voiceMode = (celvane::PlaySettings::VoiceMode) ((b / 30) % 3);
            play.voices = 1 + (int) (b * 7 % 24);
            play.glideSeconds = (float) ((b / 30) % 4) * 0.1f;
            processor.setPlay (play); // on the "message thread", outside the count
        }
        if (scenario.automated)
        {
            // Ramps from 0 to 1 over 20 blocks, reaching exactly 1 at the twentieth, then jumps
            // back to 0. The master level, for one, climbs from -48 to 6 and drops again at once.
            const float at = (float) (b % 20) / 19.0f;
            setParameter (processor, "master", -48.0f + 54.0f * at);
            setParameter (processor, "width", 140.0f * at);
            setParameter (processor, "echo", 100.0f * at);
            setParameter (processor, "satDrive", 30.0f * at);
            // Steps from 0 at the tenth block of the ramp (9 / 19 is below a half) to about 53 at
            // the eleventh, so the saturation is switched in abruptly and not faded up from
            // nothing.
            setParameter (processor, "satMix", at < 0.5f ? 0.0f : 100.0f * at); // on and off again
        }

        // Opened only now, after the changes above, because arming counts the whole process and
        // setParameter or setPlay would otherwise be charged to the audio callback.
        allocation::Scope scope;
        processor.processBlock (buffer, blocks[b]);
        allocations += scope.allocations();
    }
    // Checked after the last Scope has closed, so building a failure message cannot add to the
    // count.
    EXPECT_EQ (allocations, 0) << scenario.name << ", block size " << blockSize;
}
} // namespace

TEST (AudioThread, AllocatesNothingAcrossEveryFeature)
{
    // The entries without a third value play with fixed levels and default play settings. Those
    // that need later fields spell out the earlier ones, such as the false before the play
    // settings.
    const Scenario scenarios[] = {
        { "notes, controllers, sustain and stealing", {} },
        { "all effects", { { "satMix", 60 }, { "chorusMix", 50 }, { "flangerMix", 40 }, { "roomMix", 50 }, { "echo", 60 }, { "space", 60 } } },
        { "all effects, levels automated", { { "chorusMix", 50 }, { "flangerMix", 40 }, { "roomMix", 50 }, { "space", 60 } }, true },
        { "scale chords strummed", { { "playMode", 3 }, { "chordTones", 5 }, { "chordGap2", 0.01f }, { "chordGap3", 0.02f }, { "chordGap8", 0.005f } } },
        { "fixed chords, no gaps", { { "playMode", 2 }, { "chordShape", 10 } } },
        { "scale notes, nearest", { { "playMode", 1 }, { "outsideScale", 2 } } },
        { "pad bank keys, open voicing with bass", { { "playMode", 4 }, { "chordVoicing", 3 }, { "chordInversion", 2 }, { "chordGap2", 0.003f } } },
        { "internal sequencer", { { "seqClock", 1 }, { "seqDivision", 4 }, { "seqTempo", 180 } } },
        { "echo clock", { { "echoSync", 8 }, { "seqTempo", 133 } } },
        { "mono with glide, strummed chords and the sequencer",
          { { "playMode", 3 }, { "chordTones", 3 }, { "chordGap2", 0.01f }, { "seqClock", 1 } }, false,
          { celvane::PlaySettings::VoiceMode::mono, 0.2f } },
        { "legato with legato glide, fixed velocity and A4 at 415 Hz", {}, false,
          { celvane::PlaySettings::VoiceMode::legato, 1.5f, celvane::PlaySettings::GlideMode::legato, 24,
            celvane::PlaySettings::VelocityCurve::fixed, 90, 415.0f } },
        { "voice modes, counts and glides changing while playing", {}, false, { {}, 0.3f }, true },
    };
    // Every scenario runs at each size with a new processor. Small blocks put more events on each
    // sample, while large ones put more rendering behind each call.
    for (const auto& scenario : scenarios)
        for (int blockSize : { 32, 256, 1024 })
            playScenario (scenario, blockSize);
}

TEST (AudioThread, CaptureAllocatesNothing)
{
    CelvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer warm;
    processor.processBlock (buffer, warm);

    // Selected after the warm-up, so capture is active only for the counted blocks. All fifty keys
    // go to the same slot, each replacing the one before.
    processor.sequence.captureStep.store (3);
    std::vector<juce::MidiBuffer> blocks (50);
    // Keys climb from 40 to 69 and start over at 40; the sample position moves on by one per
    // block.
    for (int b = 0; b < 50; ++b)
        blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + b % 30, (juce::uint8) 90), b % 256);

    // A single Scope can span the whole loop here, because the loop does nothing but call
    // processBlock on buffers that already exist.
    allocation::Scope scope;
    for (auto& midi : blocks)
        processor.processBlock (buffer, midi);
    // The count is read as an argument, before gtest can build a failure message, although the
    // hook is still armed at this point.
    EXPECT_EQ (scope.allocations(), 0);
}

TEST (AudioThread, NonFiniteValuesAndTheEnginesRecoveryAllocateNothing)
{
    // Values that are not numbers at the engine's door, and a chunk that comes out non-finite (NaN
    // pushed into the effect memories stands for a fault inside the engine) with the reset after it.
    using namespace celvane::testing;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    auto engine = makeEngine (allEffectsSound(), 48000.0);
    std::vector<float> left (256), right (256);
    // The note is started and rendered once before counting, so a voice is already sounding when
    // the bad values arrive.
    engine->noteOn (0, 48, 1.0f, 48, 1);
    engine->render (left.data(), right.data(), 256);

    auto damaged = allEffectsSound();
    damaged.fill (nan);
    // Vectors allocate, so both poisoned channels are built before the Scope opens. They are
    // exactly maxChunkSamples long, the length passed to effects below.
    std::vector<float> poison (celvane::Engine::maxChunkSamples, nan), poisonRight = poison;

    allocation::Scope scope;
    // First every parameter and the second argument are NaN, then NaN audio goes straight into the
    // effects. The renders that follow have to cope with both.
    engine->parameters (damaged, nan);
    engine->effects (poison.data(), poisonRight.data(), celvane::Engine::maxChunkSamples);
    // 200 blocks of 256 samples are 51200 samples, a little over a second at 48 kHz, which leaves
    // the recovery time to happen inside the count.
    for (int block = 0; block < 200; ++block)
        engine->render (left.data(), right.data(), 256);
    EXPECT_EQ (scope.allocations(), 0);
    // No note-off is sent for key 48, so a voice count of zero is the test's sign that the reset
    // ended the note.
    EXPECT_EQ (engine->voicesInUse(), 0) << "the recovery ran";
}

TEST (AudioThread, ExpressiveMidiAndLearnedControllersAllocateNothing)
{
    // MPE zones set and changed, per-note bend, pressure and slide, bend ranges by parameter number,
    // a learn taken on the audio thread and learned controllers moving parameters.
    for (int blockSize : { 32, 512 })
    {
        CelvaneProcessor processor;
        setParameter (processor, "playMode", 2); // chords, so tones follow their key's channel
        setParameter (processor, "chordGap2", 0.01f);
        processor.prepareToPlay (48000.0, blockSize);
        // Works on a copy and hands it back through apply: controller 22 is bound to cutoff in
        // advance, while spectrum is left waiting for the next controller to claim it.
        auto settings = processor.controllers.settings();
        settings.learned[(size_t) processor.controllers.indexOf ("cutoff")] = 22;
        processor.controllers.apply (settings);
        processor.controllers.learn (processor.controllers.indexOf ("spectrum"));

        juce::Random random (7);
        std::vector<juce::MidiBuffer> blocks;
        for (int b = 0; b < 300; ++b)
        {
            juce::MidiBuffer midi;
            // Block 0 sets a lower zone of 7 member channels, block 100 an upper zone of 5, and
            // block 200 a lower zone of 9 (200 % 9 = 2, plus 7), so zones also change while notes
            // are held.
            if (b % 100 == 0)
                midi.addEvents (b % 200 == 0 ? juce::MPEMessages::setLowerZone (7 + b % 9) : juce::MPEMessages::setUpperZone (5, 24, 7), 0, -1, 0);
            // Parameter number 0 is the pitch bend range. It is sent at block 5 and every 37
            // blocks after that, on a random channel, with 0 to 96 semitones.
            if (b % 37 == 5)
                midi.addEvents (juce::MidiRPNGenerator::generate (1 + random.nextInt (16), 0, random.nextInt (97), false, false), 0, -1, 0);
            for (int e = 0; e < 10; ++e)
            {
                const int position = random.nextInt (blockSize);
                // All sixteen channels are drawn, so events land on channels inside and outside
                // whichever zone is set.
                const int channel = 1 + random.nextInt (16);
                switch (random.nextInt (7))
                {
                    case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (channel, 36 + random.nextInt (48), 0.7f), position); break;
                    case 2: midi.addEvent (juce::MidiMessage::noteOff (channel, 36 + random.nextInt (48)), position); break;
                    case 3: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position); break;
                    case 4: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position); break;
                    case 5: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, random.nextInt (128)), position); break;
                    // 22 moves the cutoff bound above; 21 has no binding from this test and is
                    // free for the waiting learn.
                    default: midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextBool() ? 21 : 22, random.nextInt (128)), position); break;
                }
            }
            midi.ensureSize (4096);
            blocks.push_back (std::move (midi));
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer warm;
        processor.processBlock (buffer, warm);

        long allocations = 0;
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            // Settings change on the "message thread", outside the counted callback.
            if (b == 150)
                processor.controllers.setMpe (celvane::ExpressionSettings::Mpe::on);
            if (b == 200)
                processor.controllers.setBendRanges (12, 7);
            // Run only before every third block, so the audio thread also plays blocks while its
            // changes still wait to be handed over.
            if (b % 3 == 0)
                processor.controllers.handOver(); // what the timer does between blocks
            allocation::Scope scope;
            processor.processBlock (buffer, blocks[b]);
            allocations += scope.allocations();
        }
        EXPECT_EQ (allocations, 0) << "block size " << blockSize;
        // Only asks that some controller was taken. Without this check the test could pass with
        // the learn never having run under the hook.
        EXPECT_GE (processor.controllers.learnedController (processor.controllers.indexOf ("spectrum")), 0) << "the learn was taken";
    }
}

TEST (AudioThread, TuningsAndTuningMessagesAllocateNothing)
{
    // New tables published between blocks, and every kind of MIDI tuning message inside them.
    CelvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer warm;
    processor.processBlock (buffer, warm);

    std::vector<std::uint8_t> singleNote { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 60, 61, 0x10, 0x00, 64, 63, 0x7F, 0x7F, 0xF7 };
    std::vector<std::uint8_t> octave { 0xF0, 0x7E, 0x7F, 0x08, 0x09, 0x03, 0x7F, 0x7F };
    // Appends one two-byte pair for each of the twelve notes, the first byte rising by one each
    // time, so no two notes carry the same value.
    for (int p = 0; p < 12; ++p)
        octave.insert (octave.end(), { (std::uint8_t) (0x38 + p), 0x00 });
    octave.push_back (0xF7);
    std::vector<std::uint8_t> dump { 0xF0, 0x7E, 0x00, 0x08, 0x01, 0x00 };
    // Sixteen filler characters, then a three-byte entry for each of the 128 keys. With header,
    // checksum and end byte the message is 408 bytes, far longer than the other two.
    dump.insert (dump.end(), 16, (std::uint8_t) 'x');
    for (int key = 0; key < 128; ++key)
        dump.insert (dump.end(), { (std::uint8_t) key, 0x20, 0x00 });
    // The checksum is the XOR of everything after the leading 0xF0. Masking with 0x7F keeps it a
    // legal data byte, since a set top bit would mark a status byte inside the message.
    std::uint8_t sum = 0;
    for (size_t i = 1; i < dump.size(); ++i)
        sum ^= dump[i];
    dump.insert (dump.end(), { (std::uint8_t) (sum & 0x7F), 0xF7 });

    std::vector<juce::MidiBuffer> blocks (60);
    for (int b = 0; b < 60; ++b)
    {
        auto& midi = blocks[(size_t) b];
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 90), b % 200);
        // Rotates through the three messages, so each is sent twenty times, and its position
        // wanders through the block: 37 in block 1, 74 in block 2, 3 in block 7.
        const auto& message = b % 3 == 0 ? singleNote : b % 3 == 1 ? octave : dump;
        midi.addEvent (message.data(), (int) message.size(), (b * 37) % 256);
        // Other makers' system-exclusive data passes by without a copy on the heap too.
        const juce::uint8 vendor[] { 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0x00, 0x00, 0xF7 };
        midi.addEvent (vendor, (int) sizeof (vendor), (b * 11) % 256);
        midi.ensureSize (4096);
    }

    celvane::SessionTuning tuning;
    tuning.scaleText = "7 of 12\n7\n200.0\n400.0\n500.0\n700.0\n900.0\n1100.0\n2/1\n";
    long allocations = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // Retunes before blocks 5, 15, 25 and so on to 55, switching between the two map texts
        // each time, so tables published here alternate with tunings that arrive as messages
        // inside the blocks.
        if (b % 10 == 5) // the message thread's part, outside the count
        {
            juce::String reason;
            tuning.mapText = b % 20 == 5 ? "0\n0\n127\n60\n69\n432.0\n0\n" : "";
            // A refused tuning ends the test with its reason; the blocks after it would otherwise
            // run without the new table the test is about.
            ASSERT_TRUE (processor.retune (tuning, reason)) << reason;
        }
        allocation::Scope scope;
        processor.processBlock (buffer, blocks[b]);
        allocations += scope.allocations();
    }
    // Covers all 60 blocks; the six retunings stay outside because each Scope closes at the end of
    // its own pass through the loop.
    EXPECT_EQ (allocations, 0);
}
