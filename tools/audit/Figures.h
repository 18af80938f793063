// The figures the audit judges the bank by, summarised the same way for the bank as it stands and for a
// record of an earlier voicing, so every point can be printed before and after a revoicing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace audit
{
inline constexpr double levelToleranceDb = 1.0;    // each sound around its family's median
inline constexpr double kickToleranceDb = 1.5;     // the kicks' median around the other drums'
inline constexpr int fixedKick = 64;               // First Ignition: its trim is given, so it may sit apart
inline constexpr const char* kickFamily = "Deep kicks";

struct Pair
{
    int a = 0, b = 0;
    double distanceDb = 0.0;
};

struct Figures
{
    std::vector<double> levels;      // LUFS per bank index on the one meter, trimmed; -infinity when silent
    std::vector<std::string> missed; // one line per claim a description makes and its sound misses
    double typicalDistanceDb = 0.0;  // median within-family spectrogram distance
    std::vector<Pair> closest;       // the closest pairs by spectrogram, nearest first
    std::vector<Pair> nearest;       // per bank index: that sound (a), its nearest neighbour (b) and their distance
};

struct LevelSummary
{
    std::vector<double> deviation; // dB from the family's median, per bank index
    int within = 0, count = 0;     // sounds within levelToleranceDb of it, the fixed kick left out
    double kickMedian = 0.0, otherDrumsMedian = 0.0;
    bool holds = false; // every sound but the fixed kick within tolerance, and the kicks beside the drums
};

/** The median of values (0 when there are none). */
double median (std::vector<double> values);

/** Each family's median from the levels of the whole bank (silent sounds left out) and each sound's
    distance from it; the kicks' median against the pooled levels of the other drum families. */
LevelSummary summariseLevels (const std::vector<double>& levels);

/** The indices of the n sounds farthest from their family's median, farthest first. */
std::vector<int> farthest (const LevelSummary& summary, int n);

/** Writes the figures as text through a temporary file beside the target; false when it failed. */
bool writeFigures (const Figures& figures, const std::string& path);

/** Reads figures written by writeFigures for a bank of numSounds sounds; nothing unless the whole file
    is well formed. */
std::optional<Figures> readFigures (const std::string& path, int numSounds);
} // namespace audit
