// The flight pad: presses in its caption and value bands are ignored, drags pin at the plot's edges
// and make one gesture each, arrow keys nudge by one percent, and the orbit stays inside the plot.
#include <gtest/gtest.h>

#include "editor/Editor.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
/** Counts the change gestures a host would record on one parameter. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};

struct Pad : testing::Test
{
    CelvaneProcessor processor;
    CelvaneEditor::Flight pad { processor };
    juce::RangedAudioParameter& spectrum = *processor.parameters.getParameter ("spectrum");
    juce::RangedAudioParameter& drift = *processor.parameters.getParameter ("drift");
    GestureCount spectrumGestures, driftGestures;

    // The banner's pad: the plot spans x 15..273 and y 36..124.
    static constexpr float width = 288.0f, height = 154.0f;

    Pad()
    {
        pad.setSize ((int) width, (int) height);
        spectrum.addListener (&spectrumGestures);
        drift.addListener (&driftGestures);
        spectrum.setValueNotifyingHost (0.5f);
        drift.setValueNotifyingHost (0.5f);
    }
    ~Pad() override
    {
        spectrum.removeListener (&spectrumGestures);
        drift.removeListener (&driftGestures);
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        pad.mouseDown (mouseAt (pad, from.x, from.y));
        pad.mouseDrag (mouseAt (pad, to.x, to.y, 1, true, from));
        pad.mouseUp (mouseAt (pad, to.x, to.y, 1, true, from));
    }
    bool key (int code) { return pad.keyPressed (juce::KeyPress (code)); }
};
} // namespace

TEST_F (Pad, PressesInTheCaptionOrValueBandsChangeNothingAndOpenNoGesture)
{
    for (const float y : { 20.0f, 29.0f, height - 10.0f, height - 23.0f })
    {
        drag ({ 100.0f, y }, { 250.0f, 60.0f });
        EXPECT_FLOAT_EQ (spectrum.getValue(), 0.5f) << y;
        EXPECT_FLOAT_EQ (drift.getValue(), 0.5f) << y;
    }
    EXPECT_EQ (spectrumGestures.begun + spectrumGestures.ended + driftGestures.begun + driftGestures.ended, 0);
}

TEST_F (Pad, DragsSetBothAxesPinAtTheEdgesAndMakeOneGestureEach)
{
    struct Case
    {
        juce::Point<float> to;
        float spectrum, drift;
    };
    const Case cases[] = {
        { { 15.0f + 0.25f * 258.0f, 36.0f + 0.75f * 88.0f }, 0.25f, 0.25f },
        { { -40.0f, -40.0f }, 0.0f, 1.0f },            // beyond the top-left corner
        { { width + 50.0f, height + 50.0f }, 1.0f, 0.0f }, // beyond the bottom-right corner
    };
    for (const auto& c : cases)
    {
        drag ({ 144.0f, 80.0f }, c.to);
        EXPECT_NEAR (spectrum.getValue(), c.spectrum, 0.01f);
        EXPECT_NEAR (drift.getValue(), c.drift, 0.01f);
    }
    EXPECT_EQ (spectrumGestures.begun, 3);
    EXPECT_EQ (spectrumGestures.ended, 3);
    EXPECT_EQ (driftGestures.begun, 3);
    EXPECT_EQ (driftGestures.ended, 3);

    // A drag without an accepted press does nothing.
    pad.mouseDrag (mouseAt (pad, 20.0f, 40.0f, 1, true));
    EXPECT_NEAR (spectrum.getValue(), 1.0f, 0.01f);
}

TEST_F (Pad, ArrowKeysNudgeOnePercentClampAndAreTheOnlyKeysTaken)
{
    spectrum.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (key (juce::KeyPress::rightKey)); // pinned at 1, still consumed
    EXPECT_FLOAT_EQ (spectrum.getValue(), 1.0f);
    EXPECT_TRUE (key (juce::KeyPress::leftKey));
    EXPECT_NEAR (spectrum.getValue(), 0.99f, 0.002f);
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_NEAR (drift.getValue(), 0.51f, 0.002f);
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_NEAR (drift.getValue(), 0.49f, 0.002f);
    EXPECT_EQ (spectrumGestures.begun, 2);
    EXPECT_EQ (driftGestures.ended, 3);

    EXPECT_FALSE (key (juce::KeyPress::pageUpKey));
    EXPECT_FALSE (key ('x'));
}

TEST (FlightOrbit, EachHalfAxisIsTheDepthTimesTheRoomTowardItsEdge)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    struct Case
    {
        float s, d, k, angle, x, y;
    };
    const Case cases[] = {
        { 0.25f, 0.5f, 1.0f, pi / 2.0f, 1.0f, 0.5f },        // reaches the right edge
        { 0.25f, 0.5f, 1.0f, 3.0f * pi / 2.0f, 0.0f, 0.5f }, // and the left one
        { 0.25f, 0.8f, 1.0f, 0.0f, 0.25f, 1.0f },           // the top
        { 0.25f, 0.8f, 1.0f, pi, 0.25f, 0.0f },             // the bottom
        { 0.25f, 0.8f, 0.5f, pi / 2.0f, 0.625f, 0.8f },
        { 0.6f, 0.3f, 0.0f, 1.0f, 0.6f, 0.3f },             // no depth: the set point
    };
    for (const auto& c : cases)
    {
        const auto p = CelvaneEditor::Flight::orbitPoint (c.s, c.d, c.k, c.angle);
        EXPECT_NEAR (p.x, c.x, 1.0e-5f);
        EXPECT_NEAR (p.y, c.y, 1.0e-5f);
    }
    for (int j = 0; j <= 96; ++j)
    {
        const auto p = CelvaneEditor::Flight::orbitPoint (0.9f, 0.05f, 1.0f, (float) j * 2.0f * pi / 96.0f);
        EXPECT_TRUE (p.x >= -1.0e-6f && p.x <= 1.0f + 1.0e-6f && p.y >= -1.0e-6f && p.y <= 1.0f + 1.0e-6f) << j;
    }
}
