// The session's play settings (voice mode, glide, voice count, velocity curve, A4) as one "PLAY" child
// of the host state. Sounds never carry it; a session without it has the defaults.
#pragma once

#include "../engine/PlaySettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace celvane::playstate
{
/** The child's type in the host state. */
inline const juce::Identifier type { "PLAY" };

/** The names the child (and the renderer's options) give the choices, in their enumerations' order. */
inline const char* const voiceModeNames[] { "poly", "mono", "legato" };
inline const char* const glideModeNames[] { "always", "legato" };
inline const char* const velocityCurveNames[] { "soft", "linear", "hard", "fixed" };

/** The child holding the settings that differ from the defaults. Message thread. */
juce::ValueTree write (const PlaySettings& settings);

/** Reads a stored child as a whole: only known attributes, each a known name or a number inside its
    range, nothing inside. False, with result untouched, when anything is wrong. Any thread. */
bool read (const juce::ValueTree& child, PlaySettings& result);
} // namespace celvane::playstate
