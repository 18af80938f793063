// The window's typeface and caption text. The face is embedded, so every machine draws the same
// letters and no layout depends on the fonts a system happens to have.
#include "Palette.h"

#include "CelvaneFonts.h"

namespace celvane::look
{
namespace
{
juce::Typeface::Ptr embeddedFace (bool bold)
{
    // Built once, on first use; Typeface objects are reference counted and shared by every Font.
    static const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (
        CelvaneFonts::OpenSansRegular_ttf, static_cast<size_t> (CelvaneFonts::OpenSansRegular_ttfSize));
    static const juce::Typeface::Ptr heavy = juce::Typeface::createSystemTypefaceFor (
        CelvaneFonts::OpenSansBold_ttf, static_cast<size_t> (CelvaneFonts::OpenSansBold_ttfSize));
    return bold ? heavy : regular;
}
} // namespace

juce::Font type (float size, bool bold)
{
    return juce::Font (embeddedFace (bold)).withHeight (size);
}

void caption (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour colour)
{
    g.setFont (type (12.0f, true).withExtraKerningFactor (0.11f));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (x, y, 345.0f, 20.0f), juce::Justification::centredLeft, true);
}
} // namespace celvane::look
