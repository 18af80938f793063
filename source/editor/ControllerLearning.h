// MIDI learn on the window's controls: a right-click (or Ctrl+click) on a dial, slider or menu opens a
// small menu to learn or forget the controller that moves it, and to set the session's MPE handling.
#pragma once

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

    /** The menu as it would open now; empty when the control is not in a Celvane window. */
    juce::PopupMenu learnMenu();
    /** Carries out a pick of the menu (its item id; 0 does nothing). */
    void learnMenuChosen (int itemId);

    enum Item : int
    {
        learnItem = 1,
        forgetItem = 2,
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
        if (! opensLearnMenu (e))
            Base::mouseDoubleClick (e);
    }

protected:
    juce::Component& learnComponent() override { return *this; }

private:
    bool menuPress = false;
};

using LearnableSlider = Learnable<juce::Slider>;
using LearnableComboBox = Learnable<juce::ComboBox>;
} // namespace celvane
