// The sound audit's meters and level rules, and its record of figures: what the bank is levelled and
// judged with has to measure what it says.
#include "Figures.h"
#include "Measure.h"

#include "content/Bank.h"
#include "support/GuiHarness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// The wave is a function of time in seconds, and both channels get the same samples. The length is
// cut to whole frames: 1.0 s gives 48000.
audit::Stereo signal (double seconds, const std::function<double (double)>& wave)
{
    audit::Stereo audio;
    audio.sampleRate = sampleRate;
    for (size_t i = 0; i < (size_t) (seconds * sampleRate); ++i)
    {
        const auto value = (float) wave ((double) i / sampleRate);
        audio.left.push_back (value);
        audio.right.push_back (value);
    }
    return audio;
}

// libebur128's own momentary loudness, read every 10 ms: the reference the audit's meter must match.
double referenceLoudestMomentary (const audit::Stereo& audio)
{
    // The state belongs to this function and is freed before the return; momentary mode is all the
    // reference needs.
    auto* state = ebur128_init (2, (unsigned long) audio.sampleRate, EBUR128_MODE_M);
    const auto step = (size_t) (0.01 * audio.sampleRate);
    double loudest = -HUGE_VAL;
    std::vector<float> frames;
    // Each pass feeds 480 frames at 48 kHz; a remainder shorter than one step is left out.
    for (size_t start = 0; start + step <= audio.left.size(); start += step)
    {
        // libebur128 takes interleaved frames, left then right, so the two channel vectors are
        // woven together for every step.
        frames.clear();
        for (size_t i = start; i < start + step; ++i)
        {
            frames.push_back (audio.left[i]);
            frames.push_back (audio.right[i]);
        }
        ebur128_add_frames_float (state, frames.data(), step);
        double momentary = -HUGE_VAL;
        // A momentary window spans 400 ms, so readings count only once 19200 frames (40 steps) are
        // in; earlier ones would cover a window not yet filled. Audio shorter than that, or
        // silent, leaves the result at minus infinity.
        if (start + step >= (size_t) (0.4 * audio.sampleRate) && ebur128_loudness_momentary (state, &momentary) == EBUR128_SUCCESS)
            loudest = std::max (loudest, momentary);
    }
    ebur128_destroy (&state);
    return loudest;
}

// The position in the vector is the sound's index in the bank, which the helpers and cases below
// rely on.
std::vector<double> evenLevels (double lufs)
{
    return std::vector<double> ((size_t) celvane::numFactorySounds, lufs);
}

// Families are matched by their exact text, so a misspelt name would shift nothing and quietly
// turn the case into an even bank.
void shiftFamily (std::vector<double>& levels, const char* family, double db)
{
    for (size_t i = 0; i < levels.size(); ++i)
        if (std::strcmp (celvane::bank()[i].family, family) == 0)
            levels[i] += db;
}
} // namespace

// Kicks sit where the K-weighting's low cut works hardest, so the drum meter must keep it: a meter that
// left it out would read a 30 Hz sub several dB louder than a listener hears it.
TEST (AuditMeter, LoudestMomentaryIsTheKWeightedMomentaryLoudness)
{
    struct Case
    {
        const char* what;
        audit::Stereo audio;
    };
    // The kick fades by exp(-6t), to about 9 % after 0.4 s, so its loudest window is at the start;
    // a meter averaging the whole clip would read well below the reference.
    const Case cases[] {
        { "steady 1 kHz", signal (1.0, [] (double t) { return 0.1 * std::sin (2.0 * M_PI * 1000.0 * t); }) },
        { "steady 30 Hz", signal (1.0, [] (double t) { return 0.3 * std::sin (2.0 * M_PI * 30.0 * t); }) },
        { "kick: 50 Hz falling away", signal (1.5, [] (double t) {
              return 0.5 * std::exp (-6.0 * t) * std::sin (2.0 * M_PI * 50.0 * t);
          }) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (audit::loudestMomentary (c.audio), referenceLoudestMomentary (c.audio), 0.05) << c.what;
    // Silence has no energy and reads as minus infinity. It needs EXPECT_EQ, since the difference
    // of two infinities that EXPECT_NEAR would take is not a number.
    EXPECT_EQ (audit::loudestMomentary (signal (1.0, [] (double) { return 0.0; })), -HUGE_VAL);
}

// Two phrases gated as one programme weigh by their energy; an average of two readings would credit a
// sound for a quiet phrase as much as for a loud one.
TEST (AuditMeter, PhrasesAreMeasuredAsOneProgramme)
{
    auto tone = [] (double amplitude) {
        return signal (3.0, [amplitude] (double t) { return amplitude * std::sin (2.0 * M_PI * 1000.0 * t); });
    };
    // A tenth of the amplitude is 20 dB less. Were the quiet phrase not gated out, the programme's
    // energy would be about half the loud phrase's, and the reading some 3 dB lower.
    const auto loud = tone (0.1), quiet = tone (0.01);
    const double loudLufs = audit::integratedLoudness (loud), quietLufs = audit::integratedLoudness (quiet);
    ASSERT_NEAR (loudLufs - quietLufs, 20.0, 0.1);
    // Quiet sits 20 LU down, so the relative gate (-10 LU) leaves it out of the programme.
    EXPECT_NEAR (audit::integratedLoudness ({ loud, quiet }), loudLufs, 0.1);
    // Half the amplitude is only 6 dB down, inside the gate, so both phrases count. Their mean
    // energy is (1 + 0.25) / 2 = 0.625 of the loud one, 2.0 dB below it; averaging the two
    // readings would give 3.0 dB, which the 0.1 tolerance tells apart.
    const auto nearly = tone (0.05);
    const double expected = 10.0 * std::log10 (0.5 * (std::pow (10.0, loudLufs / 10.0)
                                                      + std::pow (10.0, audit::integratedLoudness (nearly) / 10.0)));
    EXPECT_NEAR (audit::integratedLoudness ({ loud, nearly }), expected, 0.1);
    // The type is spelled out because a bare pair of braces could stand for a single Stereo as
    // well as for an empty list.
    EXPECT_EQ (audit::integratedLoudness (std::vector<audit::Stereo> {}), -HUGE_VAL);
}

TEST (AuditLevels, EachSoundAgainstItsFamilyAndTheKicksAgainstTheOtherDrums)
{
    const int pluck = 3, lead = 41, hat = 90, kick = 66;
    // The verdict and the count are checked separately because they can disagree: kicks 2 dB off
    // the other drums fail the bank with all 137 sounds within their families, while a sound left
    // out lowers the count without failing it.
    struct Case
    {
        const char* what;
        std::function<void (std::vector<double>&)> change;
        bool holds;
        int within; // of the 137 sounds judged
    };
    // The cases bracket the limits: a sound may stray 0.9 dB from its family but not 1.2, and the
    // kicks may sit 1.4 dB under the other drums but not 2. Minus infinity is a silent sound and
    // fails; NaN marks one that was not measured. The fixed kick is not among those judged, so
    // moving it changes neither result.
    const Case cases[] {
        { "an even bank", [] (std::vector<double>&) {}, true, 137 },
        { "families at different levels", [] (std::vector<double>& l) { shiftFamily (l, "Orbital leads", 4.0); }, true, 137 },
        { "a lead 1.2 dB over its family", [&] (std::vector<double>& l) { l[lead] += 1.2; }, false, 136 },
        { "a pluck 0.9 dB under its family", [&] (std::vector<double>& l) { l[pluck] -= 0.9; }, true, 137 },
        { "a silent hat", [&] (std::vector<double>& l) { l[hat] = -HUGE_VAL; }, false, 136 },
        { "a sound left out of the audit", [&] (std::vector<double>& l) { l[hat] = std::nan (""); }, true, 136 },
        { "First Ignition apart by 4 dB", [] (std::vector<double>& l) { l[audit::fixedKick] -= 4.0; }, true, 137 },
        { "the kicks 1.4 dB under the drums", [] (std::vector<double>& l) { shiftFamily (l, "Deep kicks", -1.4); }, true, 137 },
        { "the kicks 2 dB under the drums", [] (std::vector<double>& l) { shiftFamily (l, "Deep kicks", -2.0); }, false, 137 },
        { "the kicks 2 dB over the drums", [] (std::vector<double>& l) { shiftFamily (l, "Deep kicks", 2.0); }, false, 137 },
        { "a kick 1.5 dB over the other kicks", [&] (std::vector<double>& l) { l[kick] += 1.5; }, false, 136 },
    };
    for (const auto& c : cases)
    {
        // Every case starts from a fresh even bank, so no change carries over to the next.
        auto levels = evenLevels (-24.0);
        c.change (levels);
        const auto summary = audit::summariseLevels (levels);
        EXPECT_EQ (summary.holds, c.holds) << c.what;
        EXPECT_EQ (summary.within, c.within) << c.what;
    }

    auto levels = evenLevels (-24.0);
    shiftFamily (levels, "Deep kicks", -3.0);
    // The lead's deviation must come out as the full 2.5 dB. A family mean would be pulled along
    // by the lead and show less; a median stays put.
    levels[lead] += 2.5;
    const auto summary = audit::summariseLevels (levels);
    EXPECT_NEAR (summary.kickMedian - summary.otherDrumsMedian, -3.0, 1.0e-9);
    EXPECT_NEAR (summary.deviation[(size_t) lead], 2.5, 1.0e-9);
    // The whole kick family moved by 3 dB, more than the lead, yet the lead is farthest: deviation
    // is taken within the family.
    EXPECT_EQ (audit::farthest (summary, 1), std::vector<int> { lead });
}

TEST (AuditRecord, FiguresSurviveTheirFileAndADamagedRecordIsRefused)
{
    const testing_support::TemporaryFolder folder;
    const auto path = folder.file ("figures.txt").getFullPathName().toStdString();

    audit::Figures figures;
    figures.levels = evenLevels (-23.5);
    // A silent sound is a legitimate result, so minus infinity has to survive the text file.
    figures.levels[7] = -HUGE_VAL;
    figures.missed = { "78 Pressure Vessel: \"tight\" wants decay s <= 0.400, measured 0.510" };
    figures.typicalDistanceDb = 10.4;
    figures.closest = { { 130, 135, 4.29 }, { 10, 17, 4.61 } };
    // Sound 0 points to 1 and the others to 0, so none is its own neighbour. The distances differ
    // from sound to sound, which would expose swapped entries: sound 135 gets 5.0 + 1.35 = 6.35.
    for (int i = 0; i < celvane::numFactorySounds; ++i)
        figures.nearest.push_back ({ i, i == 0 ? 1 : 0, 5.0 + 0.01 * i });
    ASSERT_TRUE (audit::writeFigures (figures, path));

    const auto read = audit::readFigures (path, celvane::numFactorySounds);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->levels, figures.levels);
    EXPECT_EQ (read->missed, figures.missed);
    EXPECT_DOUBLE_EQ (read->typicalDistanceDb, 10.4);
    ASSERT_EQ (read->closest.size(), 2u);
    EXPECT_EQ (read->closest[0].a, 130);
    EXPECT_EQ (read->closest[0].b, 135);
    EXPECT_DOUBLE_EQ (read->closest[1].distanceDb, 4.61);
    ASSERT_EQ (read->nearest.size(), figures.nearest.size());
    EXPECT_EQ (read->nearest[135].b, 0);
    EXPECT_DOUBLE_EQ (read->nearest[135].distanceDb, 6.35);

    const auto good = juce::File (path).loadFileAsString();
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Each text is the good record with one thing changed. A replacement that finds nothing
    // returns the text unaltered, and the case then fails because the record still reads, so the
    // patterns must follow the written format, six decimals included. The space after an index
    // keeps "level 12 " from matching sound 120. Index 138 is the first past the end, and a
    // repeated level is refused even with the same value.
    const Case damaged[] {
        { "a sound's level missing", good.replace ("level 12 ", "# level 12 ") },
        { "a level twice", good + "level 3 -23.5\n" },
        { "an index beyond the bank", good + "level 138 -23.5\n" },
        { "a level that is no number", good.replace ("level 12 -23.500000", "level 12 loud") },
        { "an infinitely loud sound", good.replace ("level 12 -23.500000", "level 12 inf") },
        { "a pair without its distance", good + "pair 1 2\n" },
        { "an unknown line", good + "volume 3\n" },
        { "no typical distance", good.replace ("typical ", "# typical ") },
        { "a sound's nearest neighbour missing", good.replace ("nearest 135 ", "# nearest 135 ") },
        { "a sound's nearest neighbour twice", good + "nearest 3 4 5.0\n" },
    };
    for (const auto& c : damaged)
    {
        ASSERT_TRUE (juce::File (path).replaceWithText (c.text)) << c.what;
        EXPECT_FALSE (audit::readFigures (path, celvane::numFactorySounds).has_value()) << c.what;
    }
    // A file that does not exist gives an empty result, just as a damaged one does.
    EXPECT_FALSE (audit::readFigures (path + ".absent", celvane::numFactorySounds).has_value());
}
