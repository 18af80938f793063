// Host-facing behaviour of the processor: parameter list, key counting, event order, buses, meters.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

// GoogleTest builds a new fixture for each test, so every one starts with a freshly prepared
// processor and no held notes.
struct PreparedProcessor : ::testing::Test
{
    CelvaneProcessor processor;
    void SetUp() override { processor.prepareToPlay (rate, 512); }

    // Puts the message on the first sample and renders at once, so the voice count and sounding
    // keys read afterwards already include it. The block may be longer than the 512 prepared for.
    void send (const juce::MidiMessage& message, int numSamples = 64)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        renderBlock (processor, numSamples, midi);
    }
};
} // namespace

// Pins the position of parameters in the host's list, since hosts may address them by index and an
// insertion in the middle would shift the later ones. The sections add up as 49 sound, 33 harmony,
// 166 sequencer from index 82 to 247, then the two at 248 and 249.
TEST (ProcessorLayout, HostOrderIsSoundThenHarmonyThenSequencerThenEchoClockThenOrbit)
{
    CelvaneProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 250);

    // The list holds base class pointers, which don't offer the parameter ID, hence the cast.
    auto idAt = [&] (int index) {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (list[index])->getParameterID();
    };
    // Only the first 49 rows of the table match the host's order; orbitDepth is also in the table
    // but comes last for the host, at 249.
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ (idAt (i), celvane::specs[(size_t) i].id) << i;
    EXPECT_EQ (idAt (49 + 33), "seqClock"); // the harmony section's 33 sit between
    EXPECT_EQ (idAt (248), "echoSync");
    EXPECT_EQ (list[248]->getName (100), "Echo clock division");
    EXPECT_EQ (idAt (249), "orbitDepth");
    EXPECT_EQ (list[249]->getName (100), "Orbit depth");
}

TEST (ProcessorLayout, VersionHintsUnitsAndRangesFollowTheTable)
{
    CelvaneProcessor processor;
    for (const auto& spec : celvane::specs)
    {
        // The cast gives access to the range, and the check right after it stops the test before a
        // null pointer is used.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (spec.id));
        ASSERT_NE (parameter, nullptr) << spec.id;
        EXPECT_EQ (parameter->getVersionHint(), juce::String (spec.id) == "orbitDepth" ? 4 : 1) << spec.id;
        EXPECT_EQ (parameter->getLabel(), spec.unit) << spec.id;
        EXPECT_EQ (parameter->range.start, spec.minimum) << spec.id;
        EXPECT_EQ (parameter->range.end, spec.maximum) << spec.id;
        EXPECT_TRUE (parameter->isAutomatable());
    }
    EXPECT_EQ (processor.parameters.getParameter ("echoSync")->getVersionHint(), 1);
}

// The cases round both ways: 530.4 goes down to 530 and 530.6 up to 531, while 3.337 becomes 3.34,
// so cutting off the decimals would fail.
TEST (ProcessorLayout, AutomationSnapsToTheInterval)
{
    struct Case { const char* id; float raw; float expected; };
    const Case cases[] = {
        { "echoTime", 530.4f, 530.0f },
        { "echoTime", 530.6f, 531.0f },
        { "haloTune", 2.004f, 2.0f },
        { "haloTune", 3.337f, 3.34f },
        { "master", -6.04f, -6.0f },
    };
    CelvaneProcessor processor;
    for (const auto& c : cases)
    {
        auto* parameter = processor.parameters.getParameter (c.id);
        // The unrounded value is sent in normalised form, as a host's automation would send it,
        // and the result is read from the raw value that the sound uses.
        parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (c.raw));
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expected, 1.0e-4f) << c.id << " " << c.raw;
    }
}

// Indices here are those of the table, not the host's: orbitDepth is value 49 although the host
// lists it at 249.
TEST (ProcessorLayout, ReadValuesFollowsTableOrderAndEchoClockStartsFree)
{
    CelvaneProcessor processor;
    setParameter (processor, "orbitDepth", 37.0f);
    setParameter (processor, "master", -12.0f);
    const auto values = processor.readValues();
    EXPECT_FLOAT_EQ (values[49], 37.0f);
    EXPECT_FLOAT_EQ (values[24], -12.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("echoSync")->load(), 0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 150.0);
}

TEST (ProcessorIdentity, NameBusesAndPrograms)
{
    CelvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Celvane");
    EXPECT_EQ (processor.getProgramName (0), "Session");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    // Stereo output with no input is the processor's own default layout, so the refusal that
    // follows is due to the added input bus.
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}

// A stray note-off must not be remembered: counted as minus one, it would cancel the note-on that
// comes after it. The later two note-offs miss the held note by key and by channel, so both must
// match to end it.
TEST_F (PreparedProcessor, NoteOffWithoutNoteOnChangesNothing)
{
    send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (processor.activeVoices.load(), 0);
    send (juce::MidiMessage::noteOn (1, 60, 0.8f));
    send (juce::MidiMessage::noteOff (1, 61));
    send (juce::MidiMessage::noteOff (2, 60));
    EXPECT_TRUE (soundingKeys (processor).has (60));
}

// Two note-ons of one key start two voices. The first note-off brings the held count from 2 to 1
// and the key still sounds; the second brings it to 0.
TEST_F (PreparedProcessor, EachNoteOffEndsItsOwnNoteOn)
{
    send (juce::MidiMessage::noteOn (1, 60, 0.8f));
    send (juce::MidiMessage::noteOn (1, 60, 0.8f));
    EXPECT_EQ (processor.activeVoices.load(), 2);

    send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (soundingKeys (processor).has (60)) << "the second note still sounds";
    send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_FALSE (soundingKeys (processor).has (60));
    send (juce::MidiMessage::noteOff (1, 60)); // a third note-off is ignored
    EXPECT_EQ (soundingKeys (processor).size(), 0);
}

TEST_F (PreparedProcessor, AllNotesOffClearsOnlyThatChannelsCounters)
{
    // In the MIDI standard 123 is all notes off and 120 is all sound off; both must restart the
    // counters in the same way.
    for (int number : { 123, 120 })
    {
        // Clears the notes of the previous round, so the second controller is judged from silence.
        processor.reset();
        send (juce::MidiMessage::noteOn (1, 60, 0.8f));
        send (juce::MidiMessage::noteOn (2, 60, 0.8f));
        send (juce::MidiMessage::controllerEvent (1, number, 0));

        // Counters of channel 1 restart: the next note-off there ends the new note.
        send (juce::MidiMessage::noteOn (1, 60, 0.8f));
        // Had the controller left the old count of 1 in place, the new note would have made it 2
        // and this note-off would leave 1. The key would then still be held after channel 2 lets
        // go, and the final check would fail.
        send (juce::MidiMessage::noteOff (1, 60));
        EXPECT_TRUE (soundingKeys (processor).has (60)) << "channel 2 keeps its note, controller " << number;
        send (juce::MidiMessage::noteOff (2, 60));
        EXPECT_EQ (soundingKeys (processor).size(), 0) << "controller " << number;
    }
}

// The block splits into three stretches: exact silence before sample 300, near silence for the
// length of the latency, then sound.
TEST_F (PreparedProcessor, NoteStartsOnItsSampleWithinTheBlockDelayedByTheReportedLatency)
{
    const int latency = processor.getLatencySamples();
    EXPECT_EQ (latency, celvane::Engine::latencySamples);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 300);
    const auto buffer = renderBlock (processor, 512, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 300), 0.0f);
    // Within the latency only the saturation's linear-phase filters ring ahead of the onset, far down.
    EXPECT_LT (buffer.getMagnitude (0, 300, latency), 1.0e-6f);
    // From sample 300 to the end of the block there are 212 samples; the latency uses up the first
    // of them and the note must be heard in the rest.
    EXPECT_GT (buffer.getMagnitude (0, 300 + latency, 212 - latency), 0.0f);
}

// A block of no samples has no time in which to play its events, so the note must neither start a
// voice nor vanish from the buffer.
TEST_F (PreparedProcessor, ZeroSampleBlockRendersNothingAndKeepsTheMidi)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.renderedSamples(), 0u);
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (processor.activeVoices.load(), 0);

    renderBlock (processor, 100);
    // The total is exactly 100, so the empty block before it added nothing to the count.
    EXPECT_EQ (processor.renderedSamples(), 100u);
}

TEST (ProcessorEvents, SysExIsSkippedWithoutSplittingTheRender)
{
    // A parameter change keeps the per-chunk smoother moving, so an extra split would show.
    CelvaneProcessor withSysex, without;
    // Both instances go through the same note and the same parameter change, so the SysEx message
    // is the only difference between the blocks compared below.
    for (auto* p : { &withSysex, &without })
    {
        p->prepareToPlay (rate, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
        renderBlock (*p, 64, midi);
        setParameter (*p, "cutoff", 9000.0f);
    }

    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x01, 0x02, 0x03, 0xf7 };
    juce::MidiBuffer midi;
    // Treated as an event, a message at sample 17 would cut the 256 samples into 17 and 239, and
    // the smoother would take its steps at other places.
    midi.addEvent (sysex, (int) sizeof (sysex), 17);
    const auto a = renderBlock (withSysex, 256, midi);
    const auto b = renderBlock (without, 256);
    // The samples are compared exactly, without tolerance, because two identical renders must
    // agree to the last bit.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

// Renders the same note through both layouts and compares sample by sample. Left at 0.4 and right
// at 0.2 must give 0.3 in mono, which a plain sum or a copy of one side would miss.
TEST (ProcessorBuses, MonoOutputIsTheAverageOfLeftAndRight)
{
    CelvaneProcessor stereo, mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout is chosen before prepareToPlay, since JUCE expects buses to change only while the
    // processor isn't prepared for playing.
    ASSERT_TRUE (mono.setBusesLayout (layout));
    setParameter (stereo, "width", 140.0f);
    setParameter (mono, "width", 140.0f);
    stereo.prepareToPlay (rate, 700);
    mono.prepareToPlay (rate, 700);

    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.9f), 10);
        // Each render gets a buffer of its own, so whatever the first does to its events can't
        // change what the second plays.
        auto midiCopy = midi;
        const auto s = renderBlock (stereo, 700, midi, 2);
        const auto m = renderBlock (mono, 700, midiCopy, 1);
        for (int i = 0; i < 700; ++i)
            ASSERT_NEAR (m.getSample (0, i), 0.5f * (s.getSample (0, i) + s.getSample (1, i)), 1.0e-6f) << block << ":" << i;
    }
    // A level above zero shows that the comparison wasn't made between two silences; with a single
    // channel both meters must show the same peak.
    EXPECT_GT (mono.peakLeft.load(), 0.0f);
    EXPECT_EQ (mono.peakLeft.load(), mono.peakRight.load());
}

TEST_F (PreparedProcessor, MetersOnlyRiseUntilTaken)
{
    send (juce::MidiMessage::noteOn (1, 48, 1.0f), 4096);
    // Reading and clearing happen in one atomic step, so a peak stored by the audio thread in
    // between can't be lost.
    const auto first = processor.peakLeft.exchange (0.0f);
    EXPECT_GT (first, 0.0f);
    EXPECT_LE (first, 1.0f);
    // After the meter was cleared, only this short block can have raised it. The factor of 1.5
    // leaves room for a voice that is still swelling.
    send (juce::MidiMessage::noteOff (1, 48), 64);
    EXPECT_LE (processor.peakLeft.load(), first * 1.5f);
}

// The first half plays without any preparation; the second prepares twice at different rates and
// then goes through block sizes from 1 to 8192, well past the announced 64.
TEST (ProcessorRobustness, HostsThatSkipPrepareOrChangeBlockSizesStillGetSound)
{
    CelvaneProcessor processor; // never prepared
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    auto first = renderBlock (processor, 1024, midi);
    EXPECT_GT (first.getMagnitude (0, 0, 1024), 0.0f);

    processor.prepareToPlay (44100.0, 64);
    processor.prepareToPlay (96000.0, 64); // twice, new rate, no release in between
    const int sizes[] = { 1, 7, 32, 256, 4096, 3, 8192 };
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 72, 0.8f), 0);
    renderBlock (processor, 16, on);
    for (int size : sizes)
    {
        auto buffer = renderBlock (processor, size);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    // No note-off was sent, so the note must have outlived all the changes of block size.
    EXPECT_GT (processor.activeVoices.load(), 0);
}

TEST (ProcessorRobustness, TruncatedMessagesAreSkipped)
{
    CelvaneProcessor processor;
    processor.prepareToPlay (rate, 256);
    // A note-on status alone, a note-on with a key but no velocity, and a data byte without a
    // status. The lengths below tell how many bytes of each row are sent, so the zeros that fill
    // the rows are not part of the messages.
    const juce::uint8 truncated[][2] = { { 0x90, 0 }, { 0x91, 60 }, { 0x3c, 0 } };
    const int lengths[] = { 1, 2, 1 };
    for (int round = 0; round < 20; ++round)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 3; ++i)
            midi.addEvent (truncated[i], lengths[i], i * 10);
        renderBlock (processor, 256, midi);
    }
    EXPECT_EQ (processor.activeVoices.load(), 0) << "a note-on without its data bytes starts nothing";
}

// Mixes random bytes with valid notes for 200 blocks, and after each block holds the processor to
// at most 24 voices and to finite output.
TEST (ProcessorRobustness, HostileMidiNeverBreaksTheVoicePool)
{
    CelvaneProcessor processor;
    processor.prepareToPlay (rate, 256);
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    juce::Random random (7);
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        for (int e = 0; e < 40; ++e)
        {
            juce::uint8 bytes[3] = { (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256) };
            // Lengths run from 1 to 3 bytes and positions from -20 to 279, so some events fall
            // before the block and some after its last sample, 255.
            midi.addEvent (bytes, 1 + random.nextInt (3), random.nextInt (300) - 20);
        }
        // One valid note-on per block keeps pushing the pool against its limit. The velocity
        // starts at 1 because a note-on with velocity 0 counts as a note-off.
        midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), random.nextInt (128), (juce::uint8) (1 + random.nextInt (127))), random.nextInt (256));
        const juce::uint8 longSysex[] = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xf7 };
        midi.addEvent (longSysex, (int) sizeof (longSysex), random.nextInt (256));
        auto buffer = renderBlock (processor, 256, midi);
        ASSERT_LE (processor.activeVoices.load(), 24);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

// Damages one parameter at a time and puts its value back before the next, so a failure points to
// the parameter named in the message. Three values for each of the 250 parameters make 750 blocks.
TEST (ProcessorRobustness, AutomationThatIsNotANumberNeverReachesTheOutput)
{
    // A broken host or automation lane may hand any parameter NaN or infinity; chords, the sequencer
    // on its own clock and a synchronised echo keep playing finite audio through all of it.
    const float damaged[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    CelvaneProcessor processor;
    processor.prepareToPlay (rate, 512);
    // These settings bring the chord, sequencer and echo paths into use, so damaged values reach
    // code that would otherwise stand idle.
    setParameter (processor, "playMode", 2.0f);
    setParameter (processor, "chordGap3", 0.05f);
    setParameter (processor, "seqClock", 1.0f);
    setParameter (processor, "echoSync", 8.0f);
    // Copies the list of pointers, not the parameters; their good values are kept separately in
    // the same order.
    const auto good = processor.getParameters();
    std::vector<float> before;
    for (auto* parameter : good)
        before.push_back (parameter->getValue());

    for (int index = 0; index < good.size(); ++index)
    {
        for (float value : damaged)
        {
            good[index]->setValueNotifyingHost (value);
            juce::MidiBuffer midi;
            // The note starts and ends inside each block, so every damaged value meets a fresh
            // note-on and held notes don't pile up.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 400);
            const auto buffer = renderBlock (processor, 512, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << good[index]->getName (64) << " = " << value;
        }
        good[index]->setValueNotifyingHost (before[(size_t) index]);
    }
}

TEST (ProcessorState, RoundTripGivesIdenticalBytesAndValues)
{
    CelvaneProcessor source;
    setParameter (source, "cutoff", 5000.0f);
    setParameter (source, "echoSync", 11.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    CelvaneProcessor target; // restored before prepareToPlay, as hosts do
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    target.getStateInformation (again);
    EXPECT_EQ (saved, again);
    EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("cutoff")->load(), 5000.0f);
    EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("echoSync")->load(), 11.0f);

    const char garbage[] = "not a state";
    // The 12 bytes, counting the closing zero, are no valid state; the call must leave the
    // restored values as they are.
    target.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("cutoff")->load(), 5000.0f);
}

TEST (ProcessorState, RestoresFromAThreadOtherThanTheMessageThread)
{
    CelvaneProcessor source;
    setParameter (source, "decay", 21.5f);
    setParameter (source, "seqTempo", 133.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    CelvaneProcessor target; // sample rate still 0, as hosts restore before preparing
    // This thread is blocked in join while the other restores, so a restore that had to wait for
    // this thread would never finish. Once joined, the values can be read here without a race.
    std::thread host ([&] { target.setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();
    EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("decay")->load(), 21.5f);
    EXPECT_FLOAT_EQ (target.parameters.getRawParameterValue ("seqTempo")->load(), 133.0f);
    target.prepareToPlay (48000.0, 128);
    juce::MemoryBlock again;
    target.getStateInformation (again);
    // Preparing for playback afterwards must not reset or alter anything that was restored.
    EXPECT_EQ (again, saved);
}
