// Driving editor panels the way a user does, headless: finding controls by name or text, clicks
// delivered through the message loop, mouse gestures, and a temporary folder for user data.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace panel_driving
{
/** Runs the message loop for a while, so posted clicks and timers are delivered. */
inline void pump (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The first descendant of type T whose name, or button text, is key; null when there is none. */
template <typename T>
T* find (juce::Component& root, const juce::String& key)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
        {
            if (child->getName() == key)
                return typed;
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == key)
                return typed;
        }
        if (auto* deeper = find<T> (*child, key))
            return deeper;
    }
    return nullptr;
}

/** A click as the button's own click handling sees it (toggling included). */
inline void click (juce::Button& button)
{
    button.triggerClick();
    pump();
}

/** A pick from a combo box's menu. */
inline void choose (juce::ComboBox& box, int itemId)
{
    box.setSelectedId (itemId, juce::sendNotificationSync);
}

/** A left-button mouse event on component at position, for a press that began at downAt. */
inline juce::MouseEvent mouse (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
                               int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downAt, now, clicks, position != downAt);
}

/** A fresh folder under the system's temporary directory, removed with the object. */
struct TemporaryFolder
{
    TemporaryFolder()
        // A unique name: ctest runs many test processes side by side.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("celvane-panels-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace panel_driving
