// The window's palette and its two text helpers, shared by the editor and every panel it holds.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace celvane::look
{
inline const juce::Colour ground { 0xff080f16 }; // window background, combo and text-editor backgrounds
inline const juce::Colour panel { 0xff101d26 };  // header, tab bar, footer, popup menus, tooltips
inline const juce::Colour line { 0xff2c4653 };   // rules, outlines, disabled accents
inline const juce::Colour ivory { 0xfff7f6f1 };  // main text, labels
inline const juce::Colour muted { 0xffb5c1d6 };  // secondary text, inactive button text
inline const juce::Colour copper { 0xffffbc79 }; // first accent
inline const juce::Colour aqua { 0xff79dbd6 };   // second accent

/** The instrument's typeface at a height in design units, plain or bold. Message thread. */
juce::Font type (float size, bool bold);

/** Small spaced capitals in the rectangle (x, y, 345, 20), centred left, with an ellipsis. */
void caption (juce::Graphics& g, const juce::String& text, float x, float y, juce::Colour colour);
} // namespace celvane::look
