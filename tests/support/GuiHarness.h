// Helpers for the headless editor tests: a temporary user-data folder, pumping the message loop for
// the framework's asynchronous notifications, and mouse events as a pointer would send them.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

// JUCE installs its tolerant X error handlers only in stand-alone applications (hosts bring their own), so
// a test that puts a window on a bare Xvfb lends the process one for the while: without it, Xlib's
// default handler ends the process at the first property the missing window manager never defined.
class TolerantXErrors
{
public:
    TolerantXErrors()
    {
        if (x11.open ("libX11.so.6"))
            if (auto* set = reinterpret_cast<SetHandler> (x11.getFunction ("XSetErrorHandler")))
                previous = set ([] (void*, void*) { return 0; });
    }

    ~TolerantXErrors()
    {
        if (auto* set = reinterpret_cast<SetHandler> (x11.getFunction ("XSetErrorHandler")))
            set (previous);
    }

private:
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    juce::DynamicLibrary x11;
    Handler previous = nullptr;
};
} // namespace testing_support
