// A menu that screen readers read as it shows: its value is its text, also when nothing is chosen and
// it shows its placeholder ("Custom").
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace celvane
{
/** A menu whose value, for screen readers, is the text it shows, also when nothing is chosen ("Custom"). */
class MenuBox : public juce::ComboBox
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
} // namespace celvane
