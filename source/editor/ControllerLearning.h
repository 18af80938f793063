// MIDI learn on the window's controls: a right-click (or Ctrl+click) on a dial, slider or menu opens a
// small menu to learn or forget the controller that moves it, and to set the session's MPE handling.
// A control shows a learned controller with a small mark, and its tooltip names the control, its value,
// the parameter's one sentence and the controller.
#pragma once

#include <optional>
#include <type_traits>

#include <juce_gui_basics/juce_gui_basics.h>

class CelvaneProcessor;

namespace celvane
{
/** What a learnable control knows: the parameter it moves. The menu finds the processor through the
    window the control sits in, so the panels need no link of their own. Message thread. */
class LearnableControl
{
public:
    virtual ~LearnableControl() = default;

    /** The parameter this control moves (empty: no learn menu). */
    void learnsFor (const juce::String& parameterId) { learnId = parameterId; }
    const juce::String& learnedParameterId() const noexcept { return learnId; }

    /** The parameter's default in its own units; empty without a parameter or outside a window. */
    std::optional<double> defaultValue();

    /** The controller learned to this control's parameter (0..127), or -1 for none or outside a window. */
    int learnedControllerNumber();

    /** The tooltip: the name and value on the first line, then the parameter's sentence (or the control's
        own tooltip when the parameter has none), then the learned controller if any. */
    juce::String describe (const juce::String& name, const juce::String& value, const juce::String& ownTooltip);

    /** The small mark of a learned controller, in the control's top right corner. */
    static void paintLearnedMark (juce::Graphics& g, juce::Rectangle<int> bounds);

    /** The menu as it would open now; empty when the control is not in a Celvane window. */
    juce::PopupMenu learnMenu();
    /** Carries out a pick of the menu (its item id; 0 does nothing). */
    void learnMenuChosen (int itemId);

    enum Item : int
    {
        learnItem = 1,
        forgetItem = 2,
        overviewItem = 3,
        mpeOffItem = 10, mpeOnItem, mpeFollowItem,
        memberRangeItem = 100, // + semitones
        bendRangeItem = 300,   // + semitones
    };

protected:
    /** True when the press opens the menu instead of reaching the control. */
    bool opensLearnMenu (const juce::MouseEvent& e) const;
    /** Opens the menu at the pointer (screen coordinates): a tall dial's own corner can lie far
        from where it was clicked, over the keyboard. */
    void showLearnMenu (juce::Point<int> screenPosition);

public:
    /** Where the menu opens for a press at this screen position: beside the pointer. */
    juce::PopupMenu::Options learnMenuOptions (juce::Point<int> screenPosition);

protected:
    virtual juce::Component& learnComponent() = 0;

private:
    CelvaneProcessor* findProcessor();
    juce::String learnId;
};

/** A framework control that answers the learn menu: presses that open it never reach the control. */
template <typename Base>
class Learnable : public Base, public LearnableControl
{
public:
    using Base::Base;

    void mouseDown (const juce::MouseEvent& e) override
    {
        menuPress = opensLearnMenu (e);
        if (menuPress)
            showLearnMenu (e.getScreenPosition());
        else
            Base::mouseDown (e);
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! menuPress)
            Base::mouseDrag (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! menuPress)
            Base::mouseUp (e);
        menuPress = false;
    }
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (opensLearnMenu (e))
            return;
        if (! returnToDefault())
            Base::mouseDoubleClick (e);
    }

    /** A slider goes back to its parameter's default, as one gesture; false for anything else. */
    bool returnToDefault()
    {
        if constexpr (std::is_base_of_v<juce::Slider, Base>)
        {
            if (const auto value = defaultValue())
            {
                Base::setValue (*value, juce::sendNotificationSync);
                return true;
            }
        }
        return false;
    }

    juce::String getTooltip() override
    {
        if (learnedParameterId().isEmpty())
            return Base::getTooltip();
        juce::String value;
        if constexpr (std::is_base_of_v<juce::Slider, Base>)
            value = Base::getTextFromValue (Base::getValue());
        else
            value = Base::getText();
        return describe (Base::getName(), value, Base::getTooltip());
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        Base::paintOverChildren (g);
        if (learnedControllerNumber() >= 0)
            paintLearnedMark (g, Base::getLocalBounds());
    }

protected:
    juce::Component& learnComponent() override { return *this; }

private:
    bool menuPress = false;
};

using LearnableSlider = Learnable<juce::Slider>;
using LearnableComboBox = Learnable<juce::ComboBox>;
} // namespace celvane
