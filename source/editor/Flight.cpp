// The banner's XY pad: Spectrum across, Drift upwards, the orbit the engine moves the point along,
// and the satellite at the engine's published orbit phase.
#include "Editor.h"

#include "Palette.h"

#include "../processor/CelvaneProcessor.h"

#include <cmath>

using namespace celvane::look;

namespace
{
// The plot inside the card: a caption band above it, a band of value texts below.
constexpr float plotLeft = 15.0f;
constexpr float plotTop = 36.0f;
constexpr float plotSideMargins = 30.0f;   // plotLeft on either side
constexpr float plotHeightMargins = 66.0f; // caption band above, value band below
constexpr float captionBand = 30.0f;       // presses above this are on the caption
constexpr float valueBand = 24.0f;         // presses this close to the bottom are on the value texts
constexpr float keyStep = 0.01f;           // one percent of the normalised range per arrow press
constexpr int orbitSegments = 96;

// Maps normalised values to pixels inside the pad; x0, y0 is the plot's top left corner. The
// extents stop at zero, so a pad smaller than its margins collapses the plot instead of mirroring
// it.
struct Plot
{
    float x0, y0, pw, ph;

    static Plot of (const juce::Component& pad)
    {
        return { plotLeft, plotTop, juce::jmax ((float) pad.getWidth() - plotSideMargins, 0.0f),
                 juce::jmax ((float) pad.getHeight() - plotHeightMargins, 0.0f) };
    }

    // Normalised y grows upwards while pixel y grows downwards, hence the subtraction. On a 330 by
    // 166 pad the plot is 300 by 100, so (0.5, 0.25) lands at x = 15 + 150 = 165 and y = 36 + 100
    // - 25 = 111.
    juce::Point<float> at (juce::Point<float> normalised) const
    {
        return { x0 + normalised.x * pw, y0 + ph - normalised.y * ph };
    }
};

// Clamping here lets callers pass drag positions outside the plot or a key step past either end.
// The value is the 0 to 1 position the host works with, not the parameter's own units.
void setNormalised (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

juce::String percent (float normalised) { return juce::String (juce::roundToInt (normalised * 100.0f)) + "%"; }
} // namespace

// Spectrum and Drift are kept as parameter objects because the pad edits them with gestures; the
// orbit depth is read but not edited here, so its raw atomic value is enough.
CelvaneEditor::Flight::Flight (CelvaneProcessor& owner) : processor (owner)
{
    spectrum = processor.parameters.getParameter ("spectrum");
    drift = processor.parameters.getParameter ("drift");
    orbitDepth = processor.parameters.getRawParameterValue ("orbitDepth");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setName ("Flight path");
    setTooltip ("Drag horizontally for Spectrum and vertically for Drift. Arrow keys move in one-percent steps.");
}

std::unique_ptr<juce::AccessibilityHandler> CelvaneEditor::Flight::createAccessibilityHandler()
{
    // Reads the parameters afresh on each query, so a screen reader hears the current position
    // without the pad having to push updates.
    struct Coordinates : public juce::AccessibilityTextValueInterface
    {
        explicit Coordinates (Flight& pad) : flight (pad) {}
        bool isReadOnly() const override { return true; } // the arrow keys move it
        juce::String getCurrentValueAsString() const override
        {
            return "Spectrum " + percent (flight.spectrum->getValue()) + ", Drift " + percent (flight.drift->getValue());
        }
        void setValueAsString (const juce::String&) override {}
        Flight& flight;
    };
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<Coordinates> (*this) });
}

// Angle 0 is the top of the orbit and growing angles run clockwise. With s = 0.8 and k = 0.5 the
// right extreme is 0.8 + 0.5 * 0.2 = 0.9 and the left one 0.8 - 0.5 * 0.8 = 0.4. Staying inside
// relies on s, d and k lying between 0 and 1.
juce::Point<float> CelvaneEditor::Flight::orbitPoint (float s, float d, float k, float angle)
{
    // Each half-axis is k times the room left toward that edge, so the orbit never leaves the plot.
    const auto sine = std::sin (angle), cosine = std::cos (angle);
    return { s + k * sine * (sine < 0.0f ? s : 1.0f - s), d + k * cosine * (cosine < 0.0f ? d : 1.0f - d) };
}

// Repaints when something visible has moved since the last call. The exact float comparison is
// fine because the shown values are plain copies of earlier readings. A phase of zero at zero
// depth keeps an undrawn orbit from causing repaints.
void CelvaneEditor::Flight::refresh()
{
    const float depth = orbitDepth->load();
    const float phase = depth > 0.0f ? processor.orbitPhase() : 0.0f;
    const float s = spectrum->getValue(), d = drift->getValue();
    if (s == shownSpectrum && d == shownDrift && depth == shownDepth && phase == shownPhase)
        return;
    shownDepth = depth;
    shownPhase = phase;
    shownSpectrum = s;
    shownDrift = d;
    repaint();
}

// Reads Spectrum, Drift and depth live, but takes the satellite's phase from shownPhase, so
// refresh() has to run for the satellite to advance.
void CelvaneEditor::Flight::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto r = getLocalBounds().toFloat().reduced (0.8f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xce122738), r.getTopLeft(), juce::Colour (0xee09171e),
                                             r.getBottomRight(), false));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (hasKeyboardFocus (false) ? aqua : juce::Colour (0x885d769b));
    g.drawRoundedRectangle (r, 9.0f, 1.0f);
    caption (g, "FLIGHT PATH", 15.0f, 8.0f, ivory);

    const float s = spectrum->getValue(), d = drift->getValue();
    const auto plot = Plot::of (*this);
    const auto [x0, y0, pw, ph] = plot;

    g.setColour (juce::Colour (0x907492bb));
    // Gives 21 by 9 dots with the outer ones on the plot's border. Subtracting 0.65, half the dot
    // size, centres each dot on its grid position.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 8; ++j)
            g.fillEllipse (x0 + (float) i * pw / 20.0f - 0.65f, y0 + (float) j * ph / 8.0f - 0.65f, 1.3f, 1.3f);

    g.setColour (juce::Colour (0x50496692));
    g.drawRect (juce::Rectangle<float> (x0, y0, pw, ph), 0.8f);
    for (int quarter = 1; quarter <= 3; ++quarter)
    {
        const float f = (float) quarter / 4.0f;
        g.drawLine (x0 + f * pw, y0, x0 + f * pw, y0 + ph, 0.9f);
        g.drawLine (x0, y0 + f * ph, x0 + pw, y0 + f * ph, 0.9f);
    }

    // Depth is stored as a percentage, so 40 becomes k = 0.4. At zero the orbit would shrink onto
    // the point itself, so nothing is drawn.
    const float k = orbitDepth->load() * 0.01f;
    if (k > 0.0f)
    {
        juce::Path orbit;
        orbit.startNewSubPath (plot.at (orbitPoint (s, d, k, 0.0f)));
        // Running up to and including the last segment brings the angle to a full turn, which
        // closes the curve on its start point.
        for (int j = 1; j <= orbitSegments; ++j)
            orbit.lineTo (plot.at (orbitPoint (s, d, k, (float) j * juce::MathConstants<float>::twoPi / (float) orbitSegments)));
        g.setColour (aqua.withAlpha (0.76f));
        g.strokePath (orbit, juce::PathStrokeType (1.45f));

        // The phase counts turns: 0.25 puts the satellite at the orbit's right extreme.
        const auto satellite = plot.at (orbitPoint (s, d, k, juce::MathConstants<float>::twoPi * shownPhase));
        g.setColour (aqua.withAlpha (0.36f));
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (satellite));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (satellite));
    }

    const auto p = plot.at ({ s, d });
    g.setColour (copper.withAlpha (0.66f));
    g.drawLine (p.x, y0, p.x, y0 + ph, 1.0f);
    g.setColour (aqua.withAlpha (0.66f));
    g.drawLine (x0, p.y, x0 + pw, p.y, 1.0f);

    // The gradient's radius of 21 is half the 42 pixel circle, so the glow fades out exactly at
    // its rim.
    g.setGradientFill (juce::ColourGradient (copper.withAlpha (0.6f), p, copper.withAlpha (0.0f), p.translated (21.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (42.0f, 42.0f).withCentre (p));
    g.setColour (copper);
    g.drawEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (p), 1.1f);
    g.setColour (ivory);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));

    g.setFont (type (14.0f, false));
    g.setColour (copper);
    g.drawText ("X   Spectrum   " + percent (s), juce::Rectangle<float> (15.0f, h - 26.0f, 139.0f, 20.0f),
                juce::Justification::centredLeft, true);
    g.setColour (aqua);
    g.drawText ("Y   Drift   " + percent (d), juce::Rectangle<float> (w - 132.0f, h - 26.0f, 117.0f, 20.0f),
                juce::Justification::centredRight, true);
}

// Starts a drag unless the press is on the caption or value texts. At height 166 it accepts y from
// 30 to 142, slightly more than the plot's 36 to 136; the extra pixels clamp to the nearest edge.
// Both parameters open a gesture here, which mouseUp() closes, so the host sees one continuous
// edit.
void CelvaneEditor::Flight::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.y < captionBand || e.position.y > (float) getHeight() - valueBand)
        return;
    dragging = true;
    spectrum->beginChangeGesture();
    drift->beginChangeGesture();
    // Makes a plain click move the point at once. It has to follow dragging = true, or mouseDrag()
    // would return early.
    mouseDrag (e);
}

void CelvaneEditor::Flight::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // A pad too small for a plot still pins the values instead of dividing by zero.
    const float pw = juce::jmax ((float) getWidth() - plotSideMargins, 1.0f);
    const float ph = juce::jmax ((float) getHeight() - plotHeightMargins, 1.0f);
    // The inverse of Plot::at: on a 330 by 166 pad, (165, 111) gives 150 / 300 = 0.5 and 1 - 75 /
    // 100 = 0.25.
    setNormalised (*spectrum, (e.position.x - plotLeft) / pw);
    setNormalised (*drift, 1.0f - (e.position.y - plotTop) / ph);
    refresh();
}

void CelvaneEditor::Flight::mouseUp (const juce::MouseEvent&)
{
    // A press that mouseDown() ignored opened no gestures, so there are none to end.
    if (! dragging)
        return;
    dragging = false;
    spectrum->endChangeGesture();
    drift->endChangeGesture();
}

// Other keys return false so that they can travel on to the parent. Each arrow press is a complete
// gesture of its own, and stepping right from 0.995 ends at 1 through the clamp in
// setNormalised().
bool CelvaneEditor::Flight::keyPressed (const juce::KeyPress& key)
{
    juce::RangedAudioParameter* target = nullptr;
    float change = 0.0f;
    if (key.isKeyCode (juce::KeyPress::leftKey))
        target = spectrum, change = -keyStep;
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        target = spectrum, change = keyStep;
    else if (key.isKeyCode (juce::KeyPress::upKey))
        target = drift, change = keyStep;
    else if (key.isKeyCode (juce::KeyPress::downKey))
        target = drift, change = -keyStep;
    else
        return false;

    target->beginChangeGesture();
    setNormalised (*target, target->getValue() + change);
    target->endChangeGesture();
    refresh();
    return true;
}
