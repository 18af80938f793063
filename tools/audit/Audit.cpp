// celvane-audit: renders every factory sound through the engine as a player uses its family and checks
// what the bank promises:
//  - level, on one K-weighted meter for every family: drums by the loudest momentary loudness of a
//    single hit on their drum keys, every other family by the integrated loudness of its phrases; each
//    sound, after its trim, lies within 1 dB of its family's median, and the kicks' median within 1.5 dB
//    of the other drums' (First Ignition, whose trim is given, may sit apart and is reported);
//  - descriptions: each claim a description makes ("slow attack", "bright", "short echo" ...) is
//    measured against the threshold in the claims table;
//  - drums: hats and ticks are bright on the hat keys, noise percussion carries real energy above 2 kHz;
//  - variety: no two sounds are closer, on level-matched spectra over time, than half the bank's
//    typical distance within a family, nor near copies by parameters;
//  - orbit: the "Perijove" sounds move their brightness clearly more with their orbit than without.
// With --trims it prints the trim each sound needs to reach its family's median (kicks: the other drums')
// instead, or --target, or the mean of the --anchor sounds, whose own trims are fixed; --claims lists
// every claim checked, not only the missed ones; with --wav it also writes each family phrase render to a
// folder for listening; --pairs A,B,... prints the spectrogram distance of those pairs. --record FILE
// writes the figures each point is judged by; --previous FILE prints each point as that record had it
// beside the bank as it stands, so a revoicing shows what it changed.
#include "Claims.h"
#include "Figures.h"
#include "Measure.h"
#include "Phrases.h"

#include "content/Bank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using audit::median;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double loudnessToleranceDb = audit::levelToleranceDb;
// How many of the farthest sounds and closest pairs the summary names.
constexpr int numNamed = 5;
// Below this RMS distance over normalised parameters (0..1 each) two sounds are near copies whatever
// they measure: about one dial moved by a seventh of its travel.
constexpr double parameterDuplicateDistance = 0.02;
// Two sounds whose level-matched spectrograms lie closer than this share of the bank's median distance
// within a family are copies an ear cannot tell apart in use.
constexpr double spectrogramDuplicateShare = 0.5;
// Hats and ticks on the hat keys, and the share of noise-percussion energy above 2 kHz.
constexpr double hatCentroidHz = 7000.0;
constexpr double snareShareAbove2k = 0.2;
constexpr int hatKeys[] { 42, 44, 46 };
// The orbit must move brightness at least this many times as much as the same sound without it.
constexpr double orbitMargin = 1.5;
constexpr double orbitHoldSeconds = 20.0;

struct Result
{
    double level = 0.0;                 // LUFS on the one meter, trimmed
    double common = 0.0;                // LUFS on the common phrase
    double truePeak = 0.0;              // dBTP, loudest of the family phrases
    audit::Measured note;               // the single note the claims are measured on
    double hatCentroid = 0.0;           // lowest centroid on keys 42 to 46 (hats and ticks)
    double snareShare = 1.0;            // lowest share above 2 kHz on its keys (noise percussion)
    double orbitMove = 0.0, stillMove = 0.0; // octaves of centroid travel with and without the orbit
    std::vector<float> spectrogram;     // common phrase, level-matched
};

struct Options
{
    bool trims = false;
    bool listClaims = false; // print every claim checked, not only those missed
    bool hasTarget = false;
    double target = 0.0;
    int jobs = 8;
    int first = 0, last = celvane::numFactorySounds - 1;
    std::vector<int> anchors; // sounds whose trims are fixed: the target is their mean trimmed loudness
    std::vector<int> pairs;   // pairs of sounds whose spectrogram distance is printed, two indices each
    std::string wavFolder; // when set, each phrase render is also written there for listening
    std::string recordFile, previousFile;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto next = [&] () -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--trims")
            options.trims = true;
        else if (arg == "--claims")
            options.listClaims = true;
        else if (arg == "--target")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            options.hasTarget = true;
            options.target = std::atof (value);
        }
        else if (arg == "--jobs")
        {
            const char* value = next();
            if (value == nullptr || std::atoi (value) < 1)
                return false;
            options.jobs = std::atoi (value);
        }
        else if (arg == "--anchor" || arg == "--pairs")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            auto& indices = arg == "--anchor" ? options.anchors : options.pairs;
            for (const char* p = value; *p != 0;)
            {
                char* end = nullptr;
                const long index = std::strtol (p, &end, 10);
                if (end == p || index < 0 || index >= celvane::numFactorySounds)
                    return false;
                indices.push_back ((int) index);
                p = *end == ',' ? end + 1 : end;
                if (*end != ',' && *end != 0)
                    return false;
            }
        }
        else if (arg == "--wav" || arg == "--record" || arg == "--previous")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            (arg == "--wav" ? options.wavFolder : arg == "--record" ? options.recordFile : options.previousFile) = value;
        }
        else if (arg == "--only")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            const char* dash = std::strchr (value, '-');
            options.first = std::atoi (value);
            options.last = dash != nullptr ? std::atoi (dash + 1) : options.first;
            if (options.first < 0 || options.last >= celvane::numFactorySounds || options.first > options.last)
                return false;
        }
        else
            return false;
    }
    return options.pairs.size() % 2 == 0;
}

// 24-bit stereo WAV through a temporary file beside the target; false when it could not be written.
bool writeWav (const audit::Stereo& audio, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), audio.sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        const float* channels[] { audio.left.data(), audio.right.data() };
        if (! writer->writeFromFloatArrays (channels, 2, (int) audio.left.size()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// Loudness of the family phrases only: what levelling needs. The same K-weighting for every family, kicks
// included: below 40 Hz hearing falls off faster still, so a meter that kept the sub would credit a kick
// with energy a listener hardly hears.
void measureLevel (const celvane::Sound& sound, double trim, Result& result, const std::string& wavFolder = {},
                   int index = 0)
{
    result.truePeak = -1.0e9;
    // A single hit is as loud as its loudest moment: integrated loudness would average it with as much
    // of its own tail as passes the gate. Pitched phrases are gated as one programme, so a sound is not
    // credited for a quiet phrase the way an average of two readings would.
    const bool drums = audit::isDrumFamily (sound.family);
    std::vector<audit::Stereo> programme;
    double sum = 0.0;
    int n = 0;
    for (const auto& phrase : audit::familyPhrases (sound.family, sound.name))
    {
        auto audio = audit::render (sound.values, (float) trim, phrase, sampleRate);
        result.truePeak = std::max (result.truePeak, audit::truePeakDb (audio));
        if (drums)
            sum += audit::loudestMomentary (audio);
        ++n;
        if (! wavFolder.empty())
        {
            const auto name = juce::String (index).paddedLeft ('0', 3) + " " + sound.name + " " + phrase.label + " "
                              + juce::String (n) + ".wav";
            if (! writeWav (audio, juce::File::getCurrentWorkingDirectory().getChildFile (wavFolder).getChildFile (name)))
                std::fprintf (stderr, "celvane-audit: could not write %s\n", name.toRawUTF8());
        }
        if (! drums)
            programme.push_back (std::move (audio));
    }
    if (n == 0)
        result.level = -HUGE_VAL;
    else
        result.level = drums ? sum / n : audit::integratedLoudness (programme);
}

// Octaves the brightness travels (5 to 95 %) over a held note, the first second left out. Measured in
// one-second frames, so echoes flickering across a frame do not count as travel, and on C3, where the
// low-pass leaves the carriers' changing shape in view.
double brightnessTravel (const celvane::SoundValues& values, double trim)
{
    constexpr int key = 48;
    const auto audio = audit::render (values, (float) trim, audit::singleNote (key, orbitHoldSeconds, 0.0), sampleRate);
    auto track = audit::centroidTrack (audio, 1.0);
    std::vector<double> octaves;
    for (size_t i = 1; i < track.size(); ++i)
        if (track[i] > 0.0)
            octaves.push_back (std::log2 (track[i]));
    if (octaves.size() < 4)
        return 0.0;
    std::sort (octaves.begin(), octaves.end());
    return octaves[octaves.size() * 95 / 100] - octaves[octaves.size() * 5 / 100];
}

Result measure (const celvane::Sound& sound, const std::string& wavFolder, int index)
{
    Result result;
    const double trim = sound.trimDb;
    measureLevel (sound, trim, result, wavFolder, index);

    const auto common = audit::render (sound.values, (float) trim, audit::commonPhrase(), sampleRate);
    result.common = audit::integratedLoudness (common);
    result.spectrogram = audit::levelMatchedSpectrogram (common);

    result.note = audit::measureNote (sound, sampleRate);

    const std::string_view family = sound.family;
    // Drums must be bright in stereo and in a mono sum alike: the noise strike lies mostly on the side,
    // so a mono sum is where a dull hit shows first.
    if (family == "Hats and ticks")
    {
        result.hatCentroid = 1.0e9;
        for (int key : hatKeys)
        {
            const auto hit = audit::render (sound.values, (float) trim, audit::singleNote (key, 0.1, 0.4), sampleRate);
            for (bool mono : { false, true })
                result.hatCentroid = std::min (result.hatCentroid, audit::spectralCentroidHz (hit, mono));
        }
    }
    if (family == "Noise percussion")
        for (int key : audit::drumKeys (family, sound.name))
        {
            const auto hit = audit::render (sound.values, (float) trim, audit::singleNote (key, 0.1, 0.4), sampleRate);
            for (bool mono : { false, true })
                result.snareShare = std::min (result.snareShare, audit::energyShareAbove (hit, 2000.0, mono));
        }
    if (family == "Perijove")
    {
        result.orbitMove = brightnessTravel (sound.values, trim);
        auto still = sound.values;
        still[celvane::sound::orbitDepth] = 0.0f;
        result.stillMove = brightnessTravel (still, trim);
    }
    return result;
}

template <typename Work>
void parallel (int first, int last, int jobs, Work work)
{
    std::atomic<int> next { first };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back ([&] {
            for (int i = next++; i <= last; i = next++)
                work (i);
        });
    for (auto& thread : threads)
        thread.join();
}

// Each parameter mapped to 0..1 as the host's dial sees it (skewed range), master left out.
std::vector<double> normalised (const celvane::SoundValues& values)
{
    std::vector<double> result;
    for (int i = 0; i < celvane::numSoundValues; ++i)
    {
        if (i == celvane::sound::master)
            continue;
        const auto& spec = celvane::specs[(size_t) i];
        const double proportion = ((double) values[(size_t) i] - spec.minimum) / (spec.maximum - spec.minimum);
        result.push_back (std::pow (std::clamp (proportion, 0.0, 1.0), (double) spec.skew));
    }
    return result;
}

double rmsDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt (sum / (double) a.size());
}

struct Spread
{
    double median = 0.0, lowest = 0.0, highest = 0.0;
    int within = 0, count = 0;
};

Spread spreadOf (const std::vector<double>& values)
{
    Spread spread;
    spread.median = median (values);
    spread.count = (int) values.size();
    if (values.empty())
        return spread;
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    spread.lowest = *low - spread.median;
    spread.highest = *high - spread.median;
    for (double v : values)
        spread.within += std::abs (v - spread.median) <= loudnessToleranceDb ? 1 : 0;
    return spread;
}

// One point's figures as a record holds them: the same lines for the record of an earlier voicing
// ("before") and for the bank as it stands ("now").
void printLevelPoint (const char* label, const audit::Figures& figures)
{
    const auto& bank = celvane::bank();
    const auto summary = audit::summariseLevels (figures.levels);
    std::printf ("  %-7s %d of %d within %.0f dB of their family's median; farthest", label, summary.within,
                 summary.count, audit::levelToleranceDb);
    const char* separator = " ";
    int named = 0;
    for (int i : audit::farthest (summary, numNamed + 1))
        if (i != audit::fixedKick && named++ < numNamed)
        {
            std::printf ("%s%s %+.2f", separator, bank[(size_t) i].name, summary.deviation[(size_t) i]);
            separator = ", ";
        }
    std::printf ("\n          kicks' median %.2f LUFS against the other drums' %.2f: %+.2f dB (at most %.1f); %s %+.2f dB "
                 "from the kicks' median\n",
                 summary.kickMedian, summary.otherDrumsMedian, summary.kickMedian - summary.otherDrumsMedian,
                 audit::kickToleranceDb, bank[(size_t) audit::fixedKick].name,
                 summary.deviation[(size_t) audit::fixedKick]);
}

void printClaimPoint (const char* label, const audit::Figures& figures)
{
    std::printf ("  %-7s %d missed\n", label, (int) figures.missed.size());
    for (const auto& line : figures.missed)
        std::printf ("          %s\n", line.c_str());
}

void printVarietyPoint (const char* label, const audit::Figures& figures)
{
    const auto& bank = celvane::bank();
    std::printf ("  %-7s median within-family distance %.2f dB, flagged below %.2f; closest", label,
                 figures.typicalDistanceDb, spectrogramDuplicateShare * figures.typicalDistanceDb);
    const char* separator = " ";
    for (const auto& pair : figures.closest)
    {
        std::printf ("%s%s / %s %.2f", separator, bank[(size_t) pair.a].name, bank[(size_t) pair.b].name, pair.distanceDb);
        separator = ", ";
    }
    std::printf ("\n");
}

// The sounds a revoicing moved: those whose nearest neighbour now lies clearly nearer or farther.
void printMoved (const audit::Figures& before, const audit::Figures& now)
{
    constexpr double movedDb = 0.5;
    const auto& bank = celvane::bank();
    for (size_t i = 0; i < now.nearest.size() && i < before.nearest.size(); ++i)
    {
        const auto& was = before.nearest[i];
        const auto& is = now.nearest[i];
        if (std::abs (is.distanceDb - was.distanceDb) >= movedDb)
            std::printf ("  moved   %s: nearest %s %.2f dB before, %s %.2f dB now\n", bank[i].name, bank[(size_t) was.b].name,
                         was.distanceDb, bank[(size_t) is.b].name, is.distanceDb);
    }
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: celvane-audit [--trims [--target LUFS | --anchor I,J,...]] [--claims] [--jobs N] "
                              "[--only FIRST[-LAST]] [--wav FOLDER] [--record FILE] [--previous FILE] [--pairs A,B,...]\n");
        return 2;
    }
    const auto& bank = celvane::bank();
    std::vector<Result> results (bank.size());

    if (! options.wavFolder.empty() && ! juce::File::getCurrentWorkingDirectory().getChildFile (options.wavFolder).createDirectory())
    {
        std::fprintf (stderr, "celvane-audit: could not create %s\n", options.wavFolder.c_str());
        return 2;
    }
    // Read before the renders, so a damaged record fails at once.
    std::optional<audit::Figures> previous;
    if (! options.previousFile.empty())
    {
        previous = audit::readFigures (options.previousFile, celvane::numFactorySounds);
        if (! previous)
        {
            std::fprintf (stderr, "celvane-audit: %s is not a record of this bank's figures\n", options.previousFile.c_str());
            return 2;
        }
    }

    // Sounds outside --only stay out of every median.
    auto levelsOf = [&] {
        std::vector<double> levels (bank.size(), std::nan (""));
        for (int i = options.first; i <= options.last; ++i)
            levels[(size_t) i] = results[(size_t) i].level;
        return levels;
    };

    if (options.trims)
    {
        parallel (options.first, options.last, options.jobs, [&] (int i) {
            measureLevel (bank[(size_t) i], bank[(size_t) i].trimDb, results[(size_t) i]);
        });
        const auto summary = audit::summariseLevels (levelsOf());
        // Each sound to its family's median, the kicks to the other drums'.
        std::vector<double> target (bank.size());
        for (int i = options.first; i <= options.last; ++i)
            target[(size_t) i] = options.hasTarget ? options.target
                                 : std::strcmp (bank[(size_t) i].family, audit::kickFamily) == 0
                                     ? summary.otherDrumsMedian
                                     : results[(size_t) i].level - summary.deviation[(size_t) i];
        if (! options.anchors.empty())
        {
            double sum = 0.0;
            for (int anchor : options.anchors)
            {
                Result anchored;
                measureLevel (bank[(size_t) anchor], bank[(size_t) anchor].trimDb, anchored);
                sum += anchored.level;
            }
            std::fill (target.begin(), target.end(), sum / (double) options.anchors.size());
        }
        std::printf ("# trims that bring each sound to %s (index, suggested trim dB, current, target LUFS, name)\n",
                     options.hasTarget || ! options.anchors.empty() ? "the target"
                                                                    : "its family's median (kicks: the other drums')");
        std::vector<double> suggested (bank.size());
        parallel (options.first, options.last, options.jobs, [&] (int i) {
            // A second pass corrects for the output limiter.
            double trim = bank[(size_t) i].trimDb + (target[(size_t) i] - results[(size_t) i].level);
            Result again;
            measureLevel (bank[(size_t) i], trim, again);
            suggested[(size_t) i] = trim + (target[(size_t) i] - again.level);
        });
        for (int i = options.first; i <= options.last; ++i)
            std::printf ("%3d %9.4f %9.4f %7.2f  %s\n", i, suggested[(size_t) i], (double) bank[(size_t) i].trimDb,
                         target[(size_t) i], bank[(size_t) i].name);
        return 0;
    }

    parallel (options.first, options.last, options.jobs, [&] (int i) {
        results[(size_t) i] = measure (bank[(size_t) i], options.wavFolder, i);
    });
    audit::Figures now;
    now.levels = levelsOf();

    // ---- Level (a silent sound is flagged below and left out of the medians) ----
    const auto levelSummary = audit::summariseLevels (now.levels);
    std::vector<double> commons;
    for (int i = options.first; i <= options.last; ++i)
        if (std::isfinite (results[(size_t) i].common))
            commons.push_back (results[(size_t) i].common);
    const auto common = spreadOf (commons);

    // ---- Descriptions ----
    std::map<std::string, std::vector<const audit::Measured*>> familyNotes;
    for (int i = options.first; i <= options.last; ++i)
        familyNotes[bank[(size_t) i].family].push_back (&results[(size_t) i].note);

    int levelFlags = 0, claimFlags = 0, claimsChecked = 0, drumFlags = 0, orbitFlags = 0;
    std::printf ("%3s  %-17s %-22s %8s %7s %6s %7s %6s %6s %7s %8s  %s\n", "#", "family", "name", "trim dB", "LUFS",
                 "dev", "common", "dBTP", "rise", "decay s", "centroid", "flags");
    std::vector<std::string> claimLines;
    for (int i = options.first; i <= options.last; ++i)
    {
        const auto& sound = bank[(size_t) i];
        const auto& result = results[(size_t) i];
        const double deviation = levelSummary.deviation[(size_t) i];
        std::string flags;
        if (! std::isfinite (result.level) || (i != audit::fixedKick && std::abs (deviation) > loudnessToleranceDb))
        {
            flags += std::isfinite (result.level) ? "level " : "silent ";
            ++levelFlags;
        }
        const auto checks = audit::checkClaims (sound.description, result.note, familyNotes[sound.family]);
        for (const auto& check : checks)
        {
            ++claimsChecked;
            const auto line = std::to_string (i) + " " + sound.name + ": \"" + check.claim->words + "\" wants "
                              + check.claim->property + " " + (check.claim->atLeast ? ">= " : "<= ")
                              + juce::String (check.threshold, 3).toStdString() + ", measured "
                              + juce::String (check.measured, 3).toStdString();
            if (! check.holds)
            {
                ++claimFlags;
                flags += "claim ";
                claimLines.push_back (line);
            }
            else if (options.listClaims)
                std::printf ("claim holds: %s\n", line.c_str());
        }
        if (std::strcmp (sound.family, "Hats and ticks") == 0 && result.hatCentroid < hatCentroidHz)
        {
            flags += "dull ";
            ++drumFlags;
            claimLines.push_back (std::to_string (i) + " " + sound.name + ": centroid on keys 42 to 46 down to "
                                  + std::to_string ((int) result.hatCentroid) + " Hz");
        }
        if (std::strcmp (sound.family, "Noise percussion") == 0 && result.snareShare < snareShareAbove2k)
        {
            flags += "dull ";
            ++drumFlags;
            claimLines.push_back (std::to_string (i) + " " + sound.name + ": share above 2 kHz down to "
                                  + std::to_string ((int) std::lround (100.0 * result.snareShare)) + " %");
        }
        if (std::strcmp (sound.family, "Perijove") == 0 && result.orbitMove < orbitMargin * result.stillMove)
        {
            flags += "orbit ";
            ++orbitFlags;
        }
        std::printf ("%3d  %-17s %-22s %8.3f %7.2f %+6.2f %7.2f %6.2f %6.3f %7.2f %8.0f  %s\n", i, sound.family,
                     sound.name, (double) sound.trimDb, result.level, deviation, result.common, result.truePeak,
                     result.note.rise, result.note.decay, result.note.centroid, flags.c_str());
    }
    for (const auto& line : claimLines)
        std::printf ("missed: %s\n", line.c_str());
    now.missed = claimLines;
    if (std::abs (levelSummary.kickMedian - levelSummary.otherDrumsMedian) > audit::kickToleranceDb)
        ++levelFlags;

    // ---- Variety ----
    std::vector<double> withinFamily;
    std::vector<audit::Pair> pairs;
    for (int a = options.first; a <= options.last; ++a)
        for (int b = a + 1; b <= options.last; ++b)
        {
            const double distance = audit::spectrogramDistance (results[(size_t) a].spectrogram, results[(size_t) b].spectrogram);
            pairs.push_back ({ a, b, distance });
            if (std::strcmp (bank[(size_t) a].family, bank[(size_t) b].family) == 0)
                withinFamily.push_back (distance);
        }
    const double typical = median (withinFamily);
    const double duplicateBelow = spectrogramDuplicateShare * typical;
    now.typicalDistanceDb = typical;
    std::sort (pairs.begin(), pairs.end(), [] (const audit::Pair& x, const audit::Pair& y) { return x.distanceDb < y.distanceDb; });
    now.closest.assign (pairs.begin(), pairs.begin() + (long) std::min (pairs.size(), (size_t) numNamed));
    now.nearest.assign (bank.size(), { 0, 0, HUGE_VAL });
    for (int i = 0; i < (int) bank.size(); ++i)
        now.nearest[(size_t) i].a = i;
    for (const auto& pair : pairs) // nearest first, so the first pair a sound appears in is its nearest
        for (const auto& [self, other] : { std::pair { pair.a, pair.b }, std::pair { pair.b, pair.a } })
            if (now.nearest[(size_t) self].distanceDb == HUGE_VAL)
                now.nearest[(size_t) self] = { self, other, pair.distanceDb };

    for (size_t p = 0; p + 1 < options.pairs.size(); p += 2)
    {
        const int a = options.pairs[p], b = options.pairs[p + 1];
        if (a >= options.first && a <= options.last && b >= options.first && b <= options.last)
            std::printf ("distance: %d %s / %d %s %.2f dB\n", a, bank[(size_t) a].name, b, bank[(size_t) b].name,
                         audit::spectrogramDistance (results[(size_t) a].spectrogram, results[(size_t) b].spectrogram));
    }

    int duplicates = 0;
    double closestParameters = 1.0e9;
    int parametersA = -1, parametersB = -1;
    for (const auto& pair : pairs)
    {
        const auto& soundA = bank[(size_t) pair.a];
        const auto& soundB = bank[(size_t) pair.b];
        const double parameters = rmsDistance (normalised (soundA.values), normalised (soundB.values));
        if (parameters < closestParameters)
        {
            closestParameters = parameters;
            parametersA = pair.a;
            parametersB = pair.b;
        }
        if (parameters < parameterDuplicateDistance || pair.distanceDb < duplicateBelow)
        {
            ++duplicates;
            std::printf ("near duplicate: %d %s / %d %s (parameter distance %.3f, spectrogram distance %.2f dB)\n",
                         pair.a, soundA.name, pair.b, soundB.name, parameters, pair.distanceDb);
        }
    }

    // ---- Summary ----
    std::printf ("\nlevel on the common phrase: median %.2f LUFS, spread %+.2f to %+.2f dB, %d of %d within %.0f dB\n",
                 common.median, common.lowest, common.highest, common.within, common.count, loudnessToleranceDb);
    std::printf ("family medians (LUFS):");
    {
        std::map<std::string, double> familyMedian;
        for (int i = options.first; i <= options.last; ++i)
            if (std::isfinite (now.levels[(size_t) i]))
                familyMedian[bank[(size_t) i].family] = now.levels[(size_t) i] - levelSummary.deviation[(size_t) i];
        for (const auto& [family, value] : familyMedian)
            std::printf (" %s %.2f;", family.c_str(), value);
    }
    std::printf ("\n");

    std::printf ("descriptions: %d claims checked, %d missed\n", claimsChecked, claimFlags);

    double dullestHat = 1.0e9, dullestSnare = 1.0;
    for (int i = options.first; i <= options.last; ++i)
    {
        if (std::strcmp (bank[(size_t) i].family, "Hats and ticks") == 0)
            dullestHat = std::min (dullestHat, results[(size_t) i].hatCentroid);
        if (std::strcmp (bank[(size_t) i].family, "Noise percussion") == 0)
            dullestSnare = std::min (dullestSnare, results[(size_t) i].snareShare);
    }
    std::printf ("drums: lowest hat centroid on keys 42-46 %.0f Hz (at least %.0f), lowest noise-percussion share "
                 "above 2 kHz %.0f %% (at least %.0f %%), %d flagged\n",
                 dullestHat < 1.0e9 ? dullestHat : 0.0, hatCentroidHz, 100.0 * dullestSnare, 100.0 * snareShareAbove2k,
                 drumFlags);

    std::printf ("variety: median within-family spectrogram distance %.2f dB, pairs below %.2f dB flagged\n", typical,
                 duplicateBelow);
    // How far envelopes and effects spread inside each family, beside the tones.
    for (const auto& [family, notes] : familyNotes)
    {
        auto range = [&notes = notes] (double (*get) (const audit::Measured&)) {
            double low = 1.0e9, high = -1.0e9;
            for (const auto* note : notes)
            {
                low = std::min (low, get (*note));
                high = std::max (high, get (*note));
            }
            return std::pair { low, high };
        };
        const auto rise = range ([] (const audit::Measured& m) { return m.rise; });
        const auto decay = range ([] (const audit::Measured& m) { return m.decay; });
        const auto echo = range ([] (const audit::Measured& m) { return std::max (m.echoDb, -60.0); });
        std::printf ("  %-17s rise %.3f-%.3f s, decay %.2f-%.2f s, echo %.0f to %.0f dB\n", family.c_str(), rise.first,
                     rise.second, decay.first, decay.second, echo.first, echo.second);
    }
    if (! now.closest.empty())
        std::printf ("closest pair by spectrogram: %d %s / %d %s (%.2f dB); by parameters: %d %s / %d %s (%.3f)\n",
                     now.closest.front().a, bank[(size_t) now.closest.front().a].name, now.closest.front().b,
                     bank[(size_t) now.closest.front().b].name, now.closest.front().distanceDb, parametersA,
                     bank[(size_t) parametersA].name, parametersB, bank[(size_t) parametersB].name, closestParameters);

    bool anyOrbit = false;
    for (int i = options.first; i <= options.last; ++i)
        if (std::strcmp (bank[(size_t) i].family, "Perijove") == 0)
        {
            if (! anyOrbit)
                std::printf ("orbit: octaves of brightness travel over a held %.0f s note, with the orbit / without "
                             "(at least %.1f times):\n",
                             orbitHoldSeconds, orbitMargin);
            anyOrbit = true;
            const auto& result = results[(size_t) i];
            std::printf ("  %3d %-22s %.2f / %.2f (x%.1f)\n", i, bank[(size_t) i].name, result.orbitMove,
                         result.stillMove, result.orbitMove / std::max (result.stillMove, 1.0e-3));
        }

    // ---- Each point, as the previous record had it and now ----
    const bool wholeBank = options.first == 0 && options.last == celvane::numFactorySounds - 1;
    if (wholeBank)
    {
        std::printf ("\nlevel: one K-weighted meter, drums by the loudest momentary of a hit on their keys, the rest "
                     "integrated over their phrases\n");
        if (previous)
            printLevelPoint ("before", *previous);
        printLevelPoint ("now", now);
        std::printf ("descriptions and drum brightness:\n");
        if (previous)
            printClaimPoint ("before", *previous);
        printClaimPoint ("now", now);
        std::printf ("variety on level-matched spectrograms of the common phrase:\n");
        if (previous)
            printVarietyPoint ("before", *previous);
        printVarietyPoint ("now", now);
        if (previous)
            printMoved (*previous, now);
    }
    if (! options.recordFile.empty() && (! wholeBank || ! audit::writeFigures (now, options.recordFile)))
    {
        std::fprintf (stderr, "celvane-audit: could not record the figures of the whole bank in %s\n",
                      options.recordFile.c_str());
        return 2;
    }

    std::printf ("\n%d level flags, %d claims missed, %d dull drums, %d still orbits, %d near-duplicate pairs\n",
                 levelFlags, claimFlags, drumFlags, orbitFlags, duplicates);
    return levelFlags + claimFlags + drumFlags + orbitFlags + duplicates == 0 ? 0 : 1;
}
