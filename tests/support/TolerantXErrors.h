// A tolerant X error handler for tests that put a window (or a menu) on a bare Xvfb.
#pragma once

#include <juce_core/juce_core.h>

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
