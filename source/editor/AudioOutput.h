// What the window knows of the application's audio output. Only the Standalone application provides
// it (it owns the audio device); inside a host there is nothing to ask, and the window says nothing.
#pragma once

#include <functional>

namespace celvane::audioOutput
{
struct Access
{
    /** True while an output device is open and playing; message thread. */
    std::function<bool()> isOpen;
    /** Shows the application's audio settings; message thread. */
    std::function<void()> showSettings;
};

/** Installs the application's access (an empty one removes it). Message thread, or before main. */
void provide (Access access);
/** The installed access; its functions are empty when none was provided. */
const Access& current();
} // namespace celvane::audioOutput
