// The keys of sliders, buttons and menus, and the titles that name them to screen readers.
#include "KeyboardOperation.h"

#include "ControllerLearning.h"

#include <cmath>

namespace celvane
{
KeyboardOperation& KeyboardOperation::shared()
{
    static KeyboardOperation operation;
    return operation;
}

void KeyboardOperation::install (juce::Component& root)
{
    auto* button = dynamic_cast<juce::Button*> (&root);
    auto* box = dynamic_cast<juce::ComboBox*> (&root);
    auto* slider = dynamic_cast<juce::Slider*> (&root);

    if (button != nullptr || box != nullptr || slider != nullptr)
    {
        root.removeKeyListener (&shared()); // never twice
        root.addKeyListener (&shared());
        if (root.getTitle().isEmpty())
            root.setTitle (button != nullptr && button->getButtonText().isNotEmpty() ? button->getButtonText()
                                                                                     : root.getName());
        if (slider != nullptr)
            slider->setWantsKeyboardFocus (true);
        return; // their children (value boxes, menu labels) belong to them
    }

    // Text fields and lists take their own keys; they need only their names read out.
    const bool named = dynamic_cast<juce::TextEditor*> (&root) != nullptr || dynamic_cast<juce::ListBox*> (&root) != nullptr;
    if (named && root.getTitle().isEmpty())
        root.setTitle (root.getName());

    for (auto* child : root.getChildren())
        install (*child);
}

double KeyboardOperation::stepped (juce::Slider& slider, double steps, double fraction)
{
    const auto current = slider.getValue();
    const auto proportion = juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (current) + steps * fraction);
    auto target = slider.proportionOfLengthToValue (proportion);

    const auto low = slider.getMinimum(), high = slider.getMaximum();
    const auto interval = slider.getInterval();
    if (interval > 0.0)
    {
        const auto snap = [&] (double x) { return juce::jlimit (low, high, low + interval * std::round ((x - low) / interval)); };
        target = snap (target);
        if (target == snap (current) && steps != 0.0)
            target = snap (current + (steps > 0.0 ? interval : -interval));
    }
    return juce::jlimit (low, high, target);
}

bool KeyboardOperation::keyStateChanged (bool, juce::Component* origin)
{
    auto* button = dynamic_cast<juce::Button*> (origin);
    if (button == nullptr || button->getState() != juce::Button::buttonDown || ! button->getTriggeredOnMouseDown()
        || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey)
        || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey))
        return false;
    // The key that held it is up: the pad ends as it would at the mouse's release.
    if (! button->isMouseButtonDown())
        button->setState (button->isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
    return false;
}

bool KeyboardOperation::slider (juce::Slider& slider, const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false; // the window's shortcuts (pages, undo)
    const auto fraction = modifiers.isShiftDown() ? fineStep : step;
    const int code = key.getKeyCode();

    double target = slider.getValue();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = stepped (slider, 1.0, fraction);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = stepped (slider, -1.0, fraction);
    else if (code == juce::KeyPress::pageUpKey)
        target = stepped (slider, pageSteps, fraction);
    else if (code == juce::KeyPress::pageDownKey)
        target = stepped (slider, -pageSteps, fraction);
    else if (code == juce::KeyPress::homeKey)
        target = slider.getMinimum();
    else if (code == juce::KeyPress::endKey)
        target = slider.getMaximum();
    else if (code == juce::KeyPress::returnKey)
    {
        if (slider.isTextBoxEditable() && slider.getTextBoxPosition() != juce::Slider::NoTextBox)
            slider.showTextBox();
        return true;
    }
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (auto* learnable = dynamic_cast<LearnableSlider*> (&slider); learnable != nullptr && learnable->returnToDefault())
            return true;
        if (slider.isDoubleClickReturnEnabled())
            target = slider.getDoubleClickReturnValue();
    }
    else
        return false;

    if (target != slider.getValue())
    {
        // One gesture, as a click and release would be, so the host and the edit history see one change.
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (target, juce::sendNotificationSync);
    }
    return true;
}

bool KeyboardOperation::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Only the focused control itself: a value box or text field inside it keeps its own keys.
    if (origin == nullptr || ! origin->hasKeyboardFocus (false) || ! origin->isEnabled())
        return false;

    if (auto* s = dynamic_cast<juce::Slider*> (origin))
        return slider (*s, key);

    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (auto* button = dynamic_cast<juce::Button*> (origin))
    {
        if (plain && (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey)))
        {
            // A button that acts on its press (a chord pad) is held down while the key is.
            if (button->getTriggeredOnMouseDown())
                button->setState (juce::Button::buttonDown);
            else
                button->triggerClick();
            return true;
        }
        return false;
    }

    if (auto* box = dynamic_cast<juce::ComboBox*> (origin))
    {
        const bool opens = key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey)
                           || key.isKeyCode (juce::KeyPress::downKey);
        if (plain && opens)
        {
            box->showPopup();
            return true;
        }
    }
    return false;
}
} // namespace celvane
