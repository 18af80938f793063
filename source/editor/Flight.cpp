// The banner's XY pad for Spectrum and Drift.
#include "Editor.h"

#include "Palette.h"

#include "../processor/CelvaneProcessor.h"

CelvaneEditor::Flight::Flight (CelvaneProcessor& owner) : processor (owner)
{
    spectrum = processor.parameters.getParameter ("spectrum");
    drift = processor.parameters.getParameter ("drift");
    orbitDepth = processor.parameters.getRawParameterValue ("orbitDepth");
    setName ("Flight path");
}

// Not built yet: the plot, the orbit and the dragging. Until then the pad shows only its card and caption.
void CelvaneEditor::Flight::refresh() {}

void CelvaneEditor::Flight::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.8f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xce122738), r.getTopLeft(), juce::Colour (0xee09171e),
                                             r.getBottomRight(), false));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (juce::Colour (0x885d769b));
    g.drawRoundedRectangle (r, 9.0f, 1.0f);
    celvane::look::caption (g, "FLIGHT PATH", 15.0f, 8.0f, celvane::look::ivory);
}

void CelvaneEditor::Flight::mouseDown (const juce::MouseEvent&) {}
void CelvaneEditor::Flight::mouseDrag (const juce::MouseEvent&) {}
void CelvaneEditor::Flight::mouseUp (const juce::MouseEvent&) {}
bool CelvaneEditor::Flight::keyPressed (const juce::KeyPress&)
{
    return false;
}
