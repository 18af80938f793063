// Helpers for the headless editor tests: a temporary user-data folder, pumping the message loop for
// the framework's asynchronous notifications, and mouse events as a pointer would send them.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "TolerantXErrors.h"

namespace testing_support
{
/** A temporary folder, removed with the object; every editor test keeps user data here. */
struct TemporaryFolder
{
    juce::TemporaryFile root { "celvane-editor-test" };
    TemporaryFolder() { root.getFile().createDirectory(); }
    ~TemporaryFolder() { root.getFile().deleteRecursively(); }
    juce::File file (const juce::String& path) const { return root.getFile().getChildFile (path); }
};

/** Delivers the pending asynchronous messages (text changes, button clicks, combo-box changes). */
inline void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

/** A plain left-button mouse event at (x, y) in target's coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& target, float x, float y, int clicks = 1, bool dragged = false,
                                 juce::Point<float> downAt = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position { x, y };
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downAt.x < 0.0f ? position : downAt, now, clicks, dragged };
}

/** A click (press and release) at (x, y), delivered straight to the component's handlers. */
inline void click (juce::Component& target, float x, float y)
{
    const auto event = mouseAt (target, x, y);
    target.mouseDown (event);
    target.mouseUp (event);
}

using TolerantXErrors = ::TolerantXErrors;
} // namespace testing_support
