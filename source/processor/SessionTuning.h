// The tuning a session keeps: the texts of the chosen scale and keyboard-map files with their names,
// stored in the host state as one "TUNING" child and read back as a whole. Sound files never carry it.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "../tuning/Table.h"

namespace celvane
{
struct SessionTuning
{
    static constexpr const char* type = "TUNING";
    static constexpr int longestText = 262144; // characters; a 1024-degree scale with comments fits many times
    static constexpr int longestName = 255;

    juce::String scaleName, scaleText; // empty text: 12-tone equal temperament
    juce::String mapName, mapText;     // empty text: key 60 on degree 0 at middle C, linear

    /** No scale and no map: the instrument's own 12-tone equal tuning. */
    bool isDefault() const noexcept { return scaleText.isEmpty() && mapText.isEmpty(); }

    /** Reads both texts and builds the table; false with a one-line reason (naming the file and the
        line) when either is refused. The default gives the equal table exactly. Message thread. */
    bool build (tuning::Table& table, juce::String& reason) const;

    /** Reads a scale or keyboard-map file's text: a regular, non-empty file of at most longestText bytes, UTF-8
        or else Latin-1 (older Scala files carry accented descriptions in it). False with a one-line
        reason otherwise. Message thread. */
    static bool loadText (const juce::File& file, juce::String& text, juce::String& reason);

    /** The "TUNING" child: only the attributes that are set. */
    juce::ValueTree toTree() const;

    /** Reads a "TUNING" child as a whole: no children, no unknown attributes, names and texts within
        their lengths, a name only beside its text, and both texts readable. False (result untouched)
        otherwise. Message thread. */
    static bool fromTree (const juce::ValueTree& tree, SessionTuning& result);

    bool operator== (const SessionTuning& other) const noexcept
    {
        return scaleName == other.scaleName && scaleText == other.scaleText && mapName == other.mapName
               && mapText == other.mapText;
    }
};
} // namespace celvane
