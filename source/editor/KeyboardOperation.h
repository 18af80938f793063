// The window by keyboard: the keys of the framework's sliders, buttons and menus as this instrument
// wants them, their titles for screen readers, and the rule for one key step. The order of focus is the
// window's own (Editor.cpp); the keys of the performance keyboard strip stay its own.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace celvane
{
class KeyboardOperation : public juce::KeyListener
{
public:
    /** One key step: a hundredth of a slider's travel; Shift steps a thousandth, Page Up/Down ten steps. */
    static constexpr double step = 0.01;
    static constexpr double fineStep = 0.001;
    static constexpr double pageSteps = 10.0;

    /** Gives every slider, button and menu under root (root included) these keys, a title where it has
        none (its name or text; text fields and lists their name too), and makes sliders take the
        keyboard focus. Calling it again changes nothing twice. Message thread. */
    static void install (juce::Component& root);

    /** The value that steps key steps of size fraction (of the travel, skew included) move slider to;
        a move smaller than the slider's interval still moves it one interval, so a choice moves one
        choice per key. Stays within the range. */
    static double stepped (juce::Slider& slider, double steps, double fraction);

    /** Keys of the focused control origin: Up/Right and Down/Left step a slider, Page Up/Down ten steps,
        Shift finely, Home/End to its ends, Return types a value, Delete/Backspace return it to its default;
        Space or Return presses a button (one that acts on its press, like a chord pad, stays down while
        the key does); Return, Space or Down opens a menu. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    /** Lets go of a button held down by Space or Return (a chord pad) when that key comes up. */
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

private:
    static KeyboardOperation& shared();
    static bool slider (juce::Slider& slider, const juce::KeyPress& key);
};
} // namespace celvane
