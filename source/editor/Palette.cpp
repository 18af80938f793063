// The window's typeface and caption text.
#include "Palette.h"

namespace celvane::look
{
// Provisional: the platform's default sans face until the instrument's own face is embedded.
juce::Font type (float size, bool bold)
{
    return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain);
}

void caption (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour colour)
{
    g.setFont (type (12.0f, true).withExtraKerningFactor (0.11f));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (x, y, 345.0f, 20.0f), juce::Justification::centredLeft, true);
}
} // namespace celvane::look
