// The menu's accessibility: a combo box whose value is the text it shows.
#include "MenuBox.h"

namespace celvane
{
namespace
{
    // Reads its text from the menu at each request and keeps only a reference to it, so the menu
    // must outlive this object. It does, because a JUCE component owns its accessibility handler,
    // which owns this interface.
    struct ShownText : public juce::AccessibilityTextValueInterface
    {
        explicit ShownText (juce::ComboBox& menu) : box (menu) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            // Id 0 means that no item is chosen; the placeholder is then reported in place of the
            // text.
            return box.getSelectedId() != 0 ? box.getText() : box.getTextWhenNothingSelected();
        }
        void setValueAsString (const juce::String&) override {}

        juce::ComboBox& box;
    };
} // namespace

std::unique_ptr<juce::AccessibilityHandler> MenuBox::createAccessibilityHandler()
{
    const auto open = [this] { showPopup(); };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, open)
            .addAction (juce::AccessibilityActionType::showMenu, open),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ShownText> (*this) });
}
} // namespace celvane
