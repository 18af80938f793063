// Keys and pixels as the X server delivers them to a hosted plug-in's window: the system's own path,
// which reaches the plug-in's copy of the framework the way a user's keyboard does. Kept apart from the
// framework's headers, whose names the X headers' macros would take.
#pragma once

#include <cstdint>
#include <string>

namespace xkeys
{
/** The deepest window under the host window nativeHandle, following the largest shown child at each
    level (the plug-in's own window), or 0. */
unsigned long deepestChild (void* nativeHandle);

/** Gives window the keyboard focus of the X server. */
bool focus (unsigned long window);

/** Presses and releases one key by its X key name ("Tab", "Up", "space", "Return", "3"), with Control or
    Shift held when asked. */
bool tap (const std::string& keyName, bool control = false, bool shift = false);

/** The colour at (x, y) of window's contents as 0xRRGGBB, or -1 when it cannot be read. */
std::int64_t pixel (unsigned long window, int x, int y);

/** The width and height of window, or 0 x 0. */
std::pair<int, int> size (unsigned long window);
} // namespace xkeys
