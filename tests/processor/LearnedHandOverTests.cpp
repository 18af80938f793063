// A learned controller on the audio thread moves only the raw value the sound reads; the message loop
// hands the value to the parameter afterwards, so the host, the window and saved sessions see it. These
// tests hold the audio thread to taking no lock and to losing no value in that hand-over.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
constexpr int knob = 21;

/** A processor with one parameter learned by the knob and the knob already driving it. */
struct LearnedControl
{
    CelvaneProcessor processor;
    juce::RangedAudioParameter& control;
    std::atomic<float>& raw;

    explicit LearnedControl (const juce::String& id = "cutoff")
        : control (*processor.parameters.getParameter (id)), raw (*processor.parameters.getRawParameterValue (id))
    {
        processor.prepareToPlay (48000.0, 64);
        auto settings = processor.controllers.settings();
        settings.learned[(size_t) processor.controllers.indexOf (id)] = knob;
        processor.controllers.apply (settings);
        send (0);
        send (127); // passed the control wherever it stood: picked up
        processor.controllers.handOver();
        saved(); // the state's tree has caught up with everything so far
    }

    void send (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, knob, value), 0);
        renderBlock (processor, 64, midi);
    }

    float plainOf (int value) const { return control.convertFrom0to1 ((float) value / 127.0f); }

    /** The value the session would save for the control. */
    float saved()
    {
        return (float) processor.snapshot().getChildWithProperty ("id", control.getParameterID()).getProperty ("value");
    }
};

/** Counts what a host learns of parameter changes. */
struct HostSide : juce::AudioProcessorListener
{
    std::vector<float> values;
    int gestures = 0;
    int index;
    explicit HostSide (int parameterIndex) : index (parameterIndex) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override
    {
        if (i == index)
            values.push_back (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

TEST (LearnedHandOver, TheSoundMovesAtOnceAndTheHostWhenTheMessageLoopRuns)
{
    // A continuous dial and a menu, whose raw value is the whole choice index.
    for (const char* id : { "cutoff", "echoSync" })
    {
        SCOPED_TRACE (id);
        LearnedControl fixture (id);
        HostSide host (fixture.control.getParameterIndex());
        fixture.processor.addListener (&host);

        fixture.send (100);
        EXPECT_EQ (fixture.raw.load(), fixture.plainOf (100)) << "the sound follows in the same block";
        EXPECT_TRUE (host.values.empty()) << "nothing reaches the host from the audio thread";

        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        ASSERT_FALSE (host.values.empty()) << "the timer handed the value over";
        const float expected = fixture.control.convertTo0to1 (fixture.plainOf (100));
        EXPECT_NEAR (host.values.back(), expected, 1.0e-4f);
        EXPECT_NEAR (fixture.control.getValue(), expected, 1.0e-4f);
        EXPECT_EQ (host.gestures, 0) << "not a gesture, so no undo step";
        EXPECT_EQ (fixture.saved(), fixture.plainOf (100)) << "a saved session holds the moved value";
        fixture.processor.removeListener (&host);
    }
}

TEST (LearnedHandOver, AValueWrittenDuringAHandOverIsHandedOverToo)
{
    // The audio thread moves the knob again each time the message thread is telling the parameter an
    // older value, which puts that older value back into the raw value for a moment; the second move
    // sees the raw value at the older value and must not take it for someone else's.
    LearnedControl fixture;
    struct MovesAgain : juce::AudioProcessorParameter::Listener
    {
        LearnedControl& fixture;
        std::vector<int> moves { 110, 111 };
        explicit MovesAgain (LearnedControl& f) : fixture (f) {}
        void parameterValueChanged (int, float) override
        {
            if (! moves.empty())
            {
                const int next = moves.front();
                moves.erase (moves.begin());
                fixture.send (next);
            }
        }
        void parameterGestureChanged (int, bool) override {}
    } movesAgain { fixture };

    fixture.send (100);
    fixture.control.addListener (&movesAgain);
    fixture.processor.controllers.handOver();
    fixture.control.removeListener (&movesAgain);
    ASSERT_TRUE (movesAgain.moves.empty());

    EXPECT_EQ (fixture.raw.load(), fixture.plainOf (111));
    EXPECT_NEAR (fixture.control.getValue(), 111.0f / 127.0f, 1.0e-4f);
    EXPECT_EQ (fixture.saved(), fixture.plainOf (111));

    // After the hand-over the knob still drives the control.
    fixture.send (40);
    EXPECT_EQ (fixture.raw.load(), fixture.plainOf (40));
}

TEST (LearnedHandOver, TheAudioThreadTakesNoLockOfTheParameter)
{
    // Another thread sits inside the parameter's listener callback, holding the parameter's listener lock
    // (as the window or the host does while a value changes); the audio block must still finish.
    LearnedControl fixture;
    struct Holds : juce::AudioProcessorParameter::Listener
    {
        std::atomic<bool> inside { false }, release { false };
        void parameterValueChanged (int, float) override
        {
            inside.store (true);
            while (! release.load())
                std::this_thread::yield();
        }
        void parameterGestureChanged (int, bool) override {}
    } holds;
    fixture.control.addListener (&holds);
    const float standing = fixture.control.getValue();
    std::thread other ([&] { fixture.control.setValueNotifyingHost (standing); });
    while (! holds.inside.load())
        std::this_thread::yield();

    std::atomic<bool> finished { false };
    std::thread audio ([&] {
        fixture.send (90);
        finished.store (true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const bool finishedWhileHeld = finished.load();
    const float written = fixture.raw.load();

    holds.release.store (true);
    other.join();
    audio.join();
    fixture.control.removeListener (&holds);
    EXPECT_TRUE (finishedWhileHeld) << "the learned controller waited for the listener lock";
    EXPECT_EQ (written, fixture.plainOf (90));
}
