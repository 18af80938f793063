// Scala keyboard maps (".kbm"): which MIDI key plays which scale degree, and the one key whose frequency
// anchors the whole tuning. Only the reading; the frequency table combines it with a scale.
#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace tuning
{
/** A keyboard map as read. The default is what a scale plays without one: every key retuned, key 60
    on degree 0 at middle C (440 Hz x 2^(-9/12)), one degree per key up and down. */
struct KeyboardMap
{
    static constexpr int unmapped = -1;
    static constexpr int mostEntries = 1024;
    static constexpr double middleCHz = 261.62556530059862;

    /** Keys per repetition of the mapping; 0 maps linearly (key k on degree k - middleKey). */
    int size = 0;
    int firstKey = 0, lastKey = 127;
    int middleKey = 60;
    int referenceKey = 60;
    double referenceHz = middleCHz;
    /** The degree whose pitch one repetition of the mapping spans; 0 takes the scale's period (a
        linear map ignores it). */
    int octaveDegree = 0;
    /** Degrees of keys middleKey, middleKey + 1, ...; unmapped for a silent key. Entries missing at the
        end are silent too. */
    std::vector<int> mapping;

    /** Where key falls: the mapping entry's degree and how many repetitions (negative below the
        middle key) lie between it and the middle key; false when the key is silent. A linear map
        gives degree key - middleKey and no repetition. */
    bool locate (int key, int& degree, int& repetition) const noexcept;
};

/** Reads a whole ".kbm" text, strictly: seven header numbers (size, first, last, middle, reference key,
    reference frequency in Hz, octave degree) then at most size entries, each a degree or "x". True and
    map replaced on success; otherwise false, map untouched and reason one line naming the line. A
    reference key that falls on a silent entry is refused: nothing would anchor the tuning. Any thread. */
bool readKeyboardMap (const juce::String& text, KeyboardMap& map, juce::String& reason);
} // namespace tuning
