// celvane-audit: renders every factory sound through the engine as a player uses its family and checks
// what the bank promises:
//  - level: the mean loudness (LUFS) of each sound's family phrases, after its trim, lies within 1 dB of
//    the bank's median (the common phrase's spread is printed beside it);
//  - descriptions: each claim a description makes ("slow attack", "bright", "short echo" ...) is
//    measured against the threshold in the claims table;
//  - drums: hats and ticks are bright on the hat keys, noise percussion carries real energy above 2 kHz;
//  - variety: no two sounds are closer, on level-matched spectra over time, than half the bank's
//    typical distance within a family, nor near copies by parameters;
//  - orbit: the "Perijove" sounds move their brightness clearly more with their orbit than without.
// With --trims it prints the trim each sound needs to reach the median instead (or --target, or the mean
// of the --anchor sounds, whose own trims are fixed); --claims lists every claim checked, not only the
// missed ones; with --wav it also writes each family phrase render to a folder for listening.
#include "Claims.h"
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
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double loudnessToleranceDb = 1.0;
// Kicks are levelled without the K-weighting's 38 Hz high-pass. It takes 4 to 7 dB off a kick's body
// on keys 36 and 43, so LUFS ranks a sub boom far under a click kick that sounds no louder on monitors.
// The bank's voiced reference kick, First Ignition, measures 3 dB under the voiced pluck and orbit
// sounds with the high-pass and within 1 dB of them without it.
constexpr const char* levelledWithoutLowCut = "Deep kicks";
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
    double level = 0.0;                 // mean LUFS of the family phrases, trimmed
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
    std::string wavFolder; // when set, each phrase render is also written there for listening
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
        else if (arg == "--anchor")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            for (const char* p = value; *p != 0;)
            {
                char* end = nullptr;
                const long index = std::strtol (p, &end, 10);
                if (end == p || index < 0 || index >= celvane::numFactorySounds)
                    return false;
                options.anchors.push_back ((int) index);
                p = *end == ',' ? end + 1 : end;
                if (*end != ',' && *end != 0)
                    return false;
            }
        }
        else if (arg == "--wav")
        {
            const char* value = next();
            if (value == nullptr)
                return false;
            options.wavFolder = value;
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
    return true;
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

// Loudness of the family phrases only: what levelling needs.
void measureLevel (const celvane::Sound& sound, double trim, Result& result, const std::string& wavFolder = {},
                   int index = 0)
{
    result.truePeak = -1.0e9;
    // A single hit is as loud as its loudest moment: integrated loudness would average it with as much
    // of its own tail as passes the gate. Kicks keep their sub: see levelledWithoutLowCut.
    const bool drums = audit::isDrumFamily (sound.family);
    const bool kicks = std::strcmp (sound.family, levelledWithoutLowCut) == 0;
    double sum = 0.0;
    int n = 0;
    for (const auto& phrase : audit::familyPhrases (sound.family, sound.name))
    {
        const auto audio = audit::render (sound.values, (float) trim, phrase, sampleRate);
        const double loudness = drums ? audit::loudestMomentary (audio, ! kicks) : audit::integratedLoudness (audio);
        result.truePeak = std::max (result.truePeak, audit::truePeakDb (audio));
        sum += loudness;
        ++n;
        if (! wavFolder.empty())
        {
            const auto name = juce::String (index).paddedLeft ('0', 3) + " " + sound.name + " " + phrase.label + " "
                              + juce::String (n) + ".wav";
            if (! writeWav (audio, juce::File::getCurrentWorkingDirectory().getChildFile (wavFolder).getChildFile (name)))
                std::fprintf (stderr, "celvane-audit: could not write %s\n", name.toRawUTF8());
        }
    }
    result.level = n > 0 ? sum / n : -1.0e9;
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

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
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
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: celvane-audit [--trims [--target LUFS | --anchor I,J,...]] [--claims] [--jobs N] [--only FIRST[-LAST]] [--wav FOLDER]\n");
        return 2;
    }
    const auto& bank = celvane::bank();
    std::vector<Result> results (bank.size());

    if (! options.wavFolder.empty() && ! juce::File::getCurrentWorkingDirectory().getChildFile (options.wavFolder).createDirectory())
    {
        std::fprintf (stderr, "celvane-audit: could not create %s\n", options.wavFolder.c_str());
        return 2;
    }

    if (options.trims)
    {
        parallel (options.first, options.last, options.jobs, [&] (int i) {
            measureLevel (bank[(size_t) i], bank[(size_t) i].trimDb, results[(size_t) i]);
        });
        std::vector<double> levels;
        for (int i = options.first; i <= options.last; ++i)
            if (std::isfinite (results[(size_t) i].level))
                levels.push_back (results[(size_t) i].level);
        double target = options.hasTarget ? options.target : median (levels);
        if (! options.anchors.empty())
        {
            double sum = 0.0;
            for (int anchor : options.anchors)
            {
                Result anchored;
                measureLevel (bank[(size_t) anchor], bank[(size_t) anchor].trimDb, anchored);
                sum += anchored.level;
            }
            target = sum / (double) options.anchors.size();
        }
        std::printf ("# trims that bring each sound to %.2f LUFS (index, suggested trim dB, current, name)\n", target);
        std::vector<double> suggested (bank.size());
        parallel (options.first, options.last, options.jobs, [&] (int i) {
            // A second pass corrects for the output limiter.
            double trim = bank[(size_t) i].trimDb + (target - results[(size_t) i].level);
            Result again;
            measureLevel (bank[(size_t) i], trim, again);
            suggested[(size_t) i] = trim + (target - again.level);
        });
        for (int i = options.first; i <= options.last; ++i)
            std::printf ("%3d %9.4f %9.4f  %s\n", i, suggested[(size_t) i], (double) bank[(size_t) i].trimDb,
                         bank[(size_t) i].name);
        return 0;
    }

    parallel (options.first, options.last, options.jobs, [&] (int i) {
        results[(size_t) i] = measure (bank[(size_t) i], options.wavFolder, i);
    });

    // ---- Level (a silent sound is flagged below and left out of the medians) ----
    std::vector<double> levels, commons;
    std::map<std::string, std::vector<double>> familyLevels;
    for (int i = options.first; i <= options.last; ++i)
    {
        if (std::isfinite (results[(size_t) i].level))
        {
            levels.push_back (results[(size_t) i].level);
            familyLevels[bank[(size_t) i].family].push_back (results[(size_t) i].level);
        }
        if (std::isfinite (results[(size_t) i].common))
            commons.push_back (results[(size_t) i].common);
    }
    const auto level = spreadOf (levels);
    const auto common = spreadOf (commons);

    // ---- Descriptions ----
    std::map<std::string, std::vector<double>> familyCentroids;
    for (int i = options.first; i <= options.last; ++i)
        familyCentroids[bank[(size_t) i].family].push_back (results[(size_t) i].note.centroid);
    std::map<std::string, double> familyCentroid;
    for (const auto& [family, centroids] : familyCentroids)
        familyCentroid[family] = median (centroids);

    int levelFlags = 0, claimFlags = 0, claimsChecked = 0, drumFlags = 0, orbitFlags = 0;
    std::printf ("%3s  %-17s %-22s %8s %7s %6s %7s %6s %6s %7s %8s  %s\n", "#", "family", "name", "trim dB", "LUFS",
                 "dev", "common", "dBTP", "rise", "decay s", "centroid", "flags");
    std::vector<std::string> claimLines;
    for (int i = options.first; i <= options.last; ++i)
    {
        const auto& sound = bank[(size_t) i];
        const auto& result = results[(size_t) i];
        std::string flags;
        if (! std::isfinite (result.level) || std::abs (result.level - level.median) > loudnessToleranceDb)
        {
            flags += std::isfinite (result.level) ? "level " : "silent ";
            ++levelFlags;
        }
        const auto checks = audit::checkClaims (sound.description, result.note, familyCentroid[sound.family]);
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
                     sound.name, (double) sound.trimDb, result.level, result.level - level.median, result.common,
                     result.truePeak, result.note.rise, result.note.decay, result.note.centroid, flags.c_str());
    }
    for (const auto& line : claimLines)
        std::printf ("missed: %s\n", line.c_str());

    // ---- Variety ----
    std::vector<double> withinFamily;
    for (int a = options.first; a <= options.last; ++a)
        for (int b = a + 1; b <= options.last; ++b)
            if (std::strcmp (bank[(size_t) a].family, bank[(size_t) b].family) == 0)
                withinFamily.push_back (audit::spectrogramDistance (results[(size_t) a].spectrogram, results[(size_t) b].spectrogram));
    const double typical = median (withinFamily);
    const double duplicateBelow = spectrogramDuplicateShare * typical;

    int duplicates = 0;
    double closestParameters = 1.0e9, closestSpectra = 1.0e9;
    int parametersA = -1, parametersB = -1, spectraA = -1, spectraB = -1;
    for (int a = options.first; a <= options.last; ++a)
        for (int b = a + 1; b <= options.last; ++b)
        {
            const auto& soundA = bank[(size_t) a];
            const auto& soundB = bank[(size_t) b];
            const double parameters = rmsDistance (normalised (soundA.values), normalised (soundB.values));
            const double spectra = audit::spectrogramDistance (results[(size_t) a].spectrogram, results[(size_t) b].spectrogram);
            if (parameters < closestParameters)
            {
                closestParameters = parameters;
                parametersA = a;
                parametersB = b;
            }
            if (spectra < closestSpectra)
            {
                closestSpectra = spectra;
                spectraA = a;
                spectraB = b;
            }
            if (parameters < parameterDuplicateDistance || spectra < duplicateBelow)
            {
                ++duplicates;
                std::printf ("near duplicate: %d %s / %d %s (parameter distance %.3f, spectrogram distance %.2f dB)\n",
                             a, soundA.name, b, soundB.name, parameters, spectra);
            }
        }

    // ---- Summary ----
    std::printf ("\nlevel on family phrases: median %.2f LUFS, spread %+.2f to %+.2f dB, %d of %d within %.0f dB\n",
                 level.median, level.lowest, level.highest, level.within, level.count, loudnessToleranceDb);
    std::printf ("level on the common phrase: median %.2f LUFS, spread %+.2f to %+.2f dB, %d of %d within %.0f dB\n",
                 common.median, common.lowest, common.highest, common.within, common.count, loudnessToleranceDb);
    std::printf ("family medians against the bank's:");
    for (const auto& [family, values] : familyLevels)
        std::printf (" %s %+.1f;", family.c_str(), median (values) - level.median);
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
    std::map<std::string, std::vector<const audit::Measured*>> familyNotes;
    for (int i = options.first; i <= options.last; ++i)
        familyNotes[bank[(size_t) i].family].push_back (&results[(size_t) i].note);
    for (const auto& [family, notes] : familyNotes)
    {
        auto range = [&notes] (double (*get) (const audit::Measured&)) {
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
    if (spectraA >= 0)
        std::printf ("closest pair by spectrogram: %d %s / %d %s (%.2f dB); by parameters: %d %s / %d %s (%.3f)\n",
                     spectraA, bank[(size_t) spectraA].name, spectraB, bank[(size_t) spectraB].name, closestSpectra,
                     parametersA, bank[(size_t) parametersA].name, parametersB, bank[(size_t) parametersB].name,
                     closestParameters);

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

    std::printf ("%d sounds flagged for level, %d claims missed, %d dull drums, %d still orbits, %d near-duplicate pairs\n",
                 levelFlags, claimFlags, drumFlags, orbitFlags, duplicates);
    return levelFlags + claimFlags + drumFlags + orbitFlags + duplicates == 0 ? 0 : 1;
}
