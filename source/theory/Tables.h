// The constant rows from which the scale and chord catalogues are built, kept apart so that they can be
// compared line by line with the published lists. Text is UTF-8; the catalogues decode it once.
#pragma once

#include <array>

namespace theory::tables
{
struct ScaleRow
{
    const char* name;
    const char* semitones; // ascending, separated by single spaces
};

struct ChordRow
{
    const char* symbol;
    const char* name;
    const char* formula; // degree tokens separated by single spaces
};

constexpr int numScales = 52;
constexpr int numChords = 77;

extern const std::array<ScaleRow, numScales> scaleRows;
extern const std::array<ChordRow, numChords> chordRows;

/** Pitch classes of the letters C D E F G A B, the degrees 1 to 7 of a major scale. */
constexpr std::array<int, 7> natural { 0, 2, 4, 5, 7, 9, 11 };

extern const std::array<const char*, 12> sharps;
extern const std::array<const char*, 12> flats;
} // namespace theory::tables
