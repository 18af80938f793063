// celvane-audit: renders every factory sound through the engine on a phrase suited to its family and
// prints loudness (LUFS), true peak, decay and spectral centroid; flags sounds whose trimmed loudness
// strays more than 1 dB from the bank's median, and pairs of sounds too alike to tell apart.
// With --trims it prints the trim each sound needs to reach the median instead (or --target, or the mean
// of the --anchor sounds, whose own trims are fixed); with
// --wav it also writes each phrase render to a folder for listening.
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
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double loudnessToleranceDb = 1.0;
// Below this RMS distance over normalised parameters (0..1 each) two sounds are near copies whatever
// they measure: about one dial moved by a seventh of its travel.
constexpr double parameterDuplicateDistance = 0.02;
// Sounds built alike (RMS parameter distance below the second figure) must also measure apart: a
// quarter octave of centroid, decay or attack, or 1.5 dB of level or width, is the least an ear needs.
constexpr double featureDuplicateDistance = 0.25;
constexpr double featureCheckParameterDistance = 0.10;

struct Result
{
    double loudness = 0.0;  // LUFS with the trim applied
    double truePeak = 0.0;  // dBTP with the trim applied
    double decay = 0.0;     // seconds, one note
    double centroid = 0.0;  // Hz
    double attack = 0.0;    // seconds to the loudest millisecond of one note
    double width = 0.0;     // side to mid energy, dB
    double trim = 0.0;      // dB used for the figures above
};

struct Options
{
    bool trims = false;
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

Result measure (const celvane::Sound& sound, double trim, const std::string& wavFolder = {}, int index = 0)
{
    const auto phrase = audit::phraseFor (sound.family);
    const auto audio = audit::render (sound.values, (float) trim, phrase, sampleRate);
    if (! wavFolder.empty())
    {
        const auto name = juce::String (index).paddedLeft ('0', 3) + " " + sound.name + ".wav";
        if (! writeWav (audio, juce::File::getCurrentWorkingDirectory().getChildFile (wavFolder).getChildFile (name)))
            std::fprintf (stderr, "celvane-audit: could not write %s\n", name.toRawUTF8());
    }
    Result result;
    result.trim = trim;
    result.loudness = audit::integratedLoudness (audio);
    result.truePeak = audit::truePeakDb (audio);
    result.centroid = audit::spectralCentroidHz (audio);
    result.width = std::max (audit::sideToMidDb (audio), -60.0);

    audit::Phrase single { { phrase.notes.front() }, phrase.tailSeconds + 2.0 };
    const auto note = audit::render (sound.values, (float) trim, single, sampleRate);
    result.decay = audit::decaySeconds (note);
    result.attack = audit::attackSeconds (note);
    return result;
}

// The trim that brings the sound to the target; a second pass corrects for the output limiter.
Result trimTo (const celvane::Sound& sound, double target)
{
    auto result = measure (sound, sound.trimDb);
    for (int pass = 0; pass < 2 && std::isfinite (result.loudness); ++pass)
        result = measure (sound, result.trim + (target - result.loudness));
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

// What an ear compares first: octaves of centroid, decay and attack time, and loudness before trim and
// stereo width in 6 dB steps.
double featureDistance (const Result& a, const Result& b)
{
    const double centroid = std::log2 (std::max (a.centroid, 1.0) / std::max (b.centroid, 1.0));
    const double decay = std::log2 ((a.decay + 0.05) / (b.decay + 0.05));
    const double attack = std::log2 ((a.attack + 0.005) / (b.attack + 0.005));
    const double level = ((a.loudness - a.trim) - (b.loudness - b.trim)) / 6.0;
    const double width = (a.width - b.width) / 6.0;
    return std::sqrt (centroid * centroid + decay * decay + attack * attack + level * level + width * width);
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: celvane-audit [--trims [--target LUFS | --anchor I,J,...]] [--jobs N] [--only FIRST[-LAST]] [--wav FOLDER]\n");
        return 2;
    }
    const auto& bank = celvane::bank();
    std::vector<Result> results (bank.size());

    if (! options.wavFolder.empty() && ! juce::File::getCurrentWorkingDirectory().getChildFile (options.wavFolder).createDirectory())
    {
        std::fprintf (stderr, "celvane-audit: could not create %s\n", options.wavFolder.c_str());
        return 2;
    }
    parallel (options.first, options.last, options.jobs, [&] (int i) {
        results[(size_t) i] = measure (bank[(size_t) i], bank[(size_t) i].trimDb, options.wavFolder, i);
    });

    std::vector<double> loudness;
    for (int i = options.first; i <= options.last; ++i)
        if (std::isfinite (results[(size_t) i].loudness))
            loudness.push_back (results[(size_t) i].loudness);
    const double middle = loudness.empty() ? 0.0 : median (loudness);

    if (options.trims)
    {
        double target = options.hasTarget ? options.target : middle;
        if (! options.anchors.empty())
        {
            double sum = 0.0;
            for (int anchor : options.anchors)
                sum += measure (bank[(size_t) anchor], bank[(size_t) anchor].trimDb).loudness;
            target = sum / (double) options.anchors.size();
        }
        std::printf ("# trims that bring each sound to %.2f LUFS (index, suggested trim dB, current, name)\n", target);
        std::vector<Result> trimmed (bank.size());
        parallel (options.first, options.last, options.jobs, [&] (int i) { trimmed[(size_t) i] = trimTo (bank[(size_t) i], target); });
        for (int i = options.first; i <= options.last; ++i)
            std::printf ("%3d %9.4f %9.4f  %s\n", i, trimmed[(size_t) i].trim, (double) bank[(size_t) i].trimDb,
                         bank[(size_t) i].name);
        return 0;
    }

    int flagged = 0;
    std::printf ("%3s  %-17s %-22s %8s %8s %7s %7s %7s %8s %6s  %s\n", "#", "family", "name", "trim dB", "LUFS",
                 "dBTP", "attack", "decay s", "centroid", "S/M dB", "flags");
    for (int i = options.first; i <= options.last; ++i)
    {
        const auto& sound = bank[(size_t) i];
        const auto& result = results[(size_t) i];
        std::string flags;
        if (! std::isfinite (result.loudness))
            flags += "silent ";
        else if (std::abs (result.loudness - middle) > loudnessToleranceDb)
            flags += "loudness ";
        if (! flags.empty())
            ++flagged;
        std::printf ("%3d  %-17s %-22s %8.3f %8.2f %7.2f %7.3f %7.2f %8.0f %6.1f  %s\n", i, sound.family,
                     sound.name, (double) sound.trimDb, result.loudness, result.truePeak, result.attack, result.decay,
                     result.centroid, result.width, flags.c_str());
    }

    int duplicates = 0;
    double closest = 1.0e9;
    int closestA = -1, closestB = -1;
    for (int a = options.first; a <= options.last; ++a)
        for (int b = a + 1; b <= options.last; ++b)
        {
            const auto& soundA = bank[(size_t) a];
            const auto& soundB = bank[(size_t) b];
            const double parameters = rmsDistance (normalised (soundA.values), normalised (soundB.values));
            const double features = featureDistance (results[(size_t) a], results[(size_t) b]);
            if (parameters < closest)
            {
                closest = parameters;
                closestA = a;
                closestB = b;
            }
            if (parameters < parameterDuplicateDistance
                || (features < featureDuplicateDistance && parameters < featureCheckParameterDistance))
            {
                ++duplicates;
                std::printf ("near duplicate: %d %s / %d %s (parameter distance %.3f, feature distance %.3f)\n", a,
                             soundA.name, b, soundB.name, parameters, features);
            }
        }

    const auto [lowest, highest] = std::minmax_element (loudness.begin(), loudness.end());
    std::printf ("\nmedian %.2f LUFS, spread %.2f to %+.2f dB around it\n", middle,
                 loudness.empty() ? 0.0 : *lowest - middle, loudness.empty() ? 0.0 : *highest - middle);
    if (closestA >= 0)
        std::printf ("closest pair by parameters: %d %s / %d %s (%.3f)\n", closestA, bank[(size_t) closestA].name,
                     closestB, bank[(size_t) closestB].name, closest);
    std::printf ("%d sounds flagged for level, %d near-duplicate pairs\n", flagged, duplicates);
    return flagged + duplicates == 0 ? 0 : 1;
}
