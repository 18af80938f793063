// The session's MIDI settings (MPE mode, bend ranges, learned controllers) as one child of the host
// state. Sounds never carry it; a session without it has the defaults.
#pragma once

#include "ControllerMap.h"

namespace celvane::expression
{
/** The child's type in the host state. */
inline const juce::Identifier type { "EXPRESSION" };

/** The child that stores settings; parameters are named by their ids (map gives them). Message thread. */
juce::ValueTree write (const ExpressionSettings& settings, const ControllerMap& map);

/** Reads a stored child as a whole: every attribute known and in range, every learned entry a known
    parameter (each at most once) with a learnable controller, nothing else inside. False, with result
    untouched, when anything is wrong. */
bool read (const juce::ValueTree& child, const ControllerMap& map, ExpressionSettings& result);
} // namespace celvane::expression
