// The constant parameter tables, laid out to compare line by line with the sound-parameter list. The
// description column is each sound parameter's one plain sentence, which sentence() hands out.
#include "Specs.h"

#include <cstddef>

namespace celvane
{
// clang-format off
const std::array<Spec, numSoundValues> specs {{
    { "foundation",      "Foundation",          "%",   "Level of a soft sine with a gentle second harmonic one octave below the played note, which gives the sound its weight.",           0.0f,   100.0f,    34.0f, 0.1f,   1.0f  },
    { "cloud",           "Carrier",             "%",   "Level of the two slowly drifting carrier oscillators that make the body of the sound.",                                            0.0f,   100.0f,    76.0f, 0.1f,   1.0f  },
    { "halo",            "Overtone",            "%",   "Level of the glassy overtone layer that rings above the carrier.",                                                                 0.0f,   100.0f,    33.0f, 0.1f,   1.0f  },
    { "spectrum",        "Spectrum",            "%",   "Colour of the carrier, from soft silk through strings and reeds to a hollow choir.",                                               0.0f,   100.0f,    39.0f, 0.1f,   1.0f  },
    { "detune",          "Separation",          "ct",  "Distance in cents between the two carrier oscillators, from one pure tone to a wide, beating pair.",                               0.0f,    32.0f,     8.0f, 0.1f,   1.0f  },
    { "cutoff",          "Low-pass",            "Hz",  "Low-pass filter of the carrier and overtone: lower values make them darker while the foundation keeps the bass clear.",            90.0f, 16000.0f,  2200.0f, 1.0f,   0.34f },
    { "haloTune",        "Overtone ratio",      "x",   "Pitch of the overtone as a multiple of the played note, where whole numbers sound harmonic and others sound like bells.",          1.0f, 5.0f,  2.0f, 0.01f,  1.0f  },
    { "air",             "Noise strike",        "%",   "Level of a short pitched noise burst at the start of each note, like the strike of a percussion instrument.",                      0.0f,   100.0f,    12.0f, 0.1f,   1.0f  },
    { "rise",            "Attack",              "s",   "Time a held note takes to swell to full level, from a hard attack to a slow fade-in.",                                             0.001f,   8.0f,     0.006f, 0.001f, 0.43f },
    { "fall",            "Release",             "s",   "Time a note takes to die away by 60 dB after its key is released.",                                                                0.012f,  16.0f,     0.37f, 0.001f, 0.53f },
    { "period",          "Orbit period",        "s",   "Time for one full cycle of the slow orbit that moves the filter and the flight-path point.",                                       1.0f,   150.0f,    43.0f, 0.1f,   0.65f },
    { "drift",           "Drift",               "%",   "Amount of slow pitch wavering and spectral travel, to which the modulation wheel adds more motion.",                               0.0f,   100.0f,    42.0f, 0.1f,   1.0f  },
    { "sweep",           "Filter travel",       "oct", "How many octaves up or down the orbit moves the low-pass filter, so the tone opens and closes with each cycle.",                   -3.0f,    3.0f,     1.1f, 0.01f,  1.0f  },
    { "tide",            "Amplitude tide",      "%",   "Depth of a slow swell and fade in level that moves on its own, apart from the orbit.",                                             0.0f,   100.0f,    26.0f, 0.1f,   1.0f  },
    { "bloom",           "Overtone rise",       "s",   "Time the upper harmonics take to grow in after a key is pressed, so notes start dark and brighten.",                               0.001f,   8.0f,     0.012f, 0.001f, 0.5f  },
    { "wander",          "Stereo travel",       "%",   "How far the carrier and overtone layers travel from side to side in the stereo field.",                                            0.0f,   100.0f,    45.0f, 0.1f,   1.0f  },
    { "echo",            "Echo send",           "%",   "Amount of the sound sent into the stereo echo, whose repeats cross between left and right.",                                       0.0f,   100.0f,    22.0f, 0.1f,   1.0f  },
    { "echoTime",        "Echo time",           "ms",  "Delay of the left echo in milliseconds, with the right echo at three quarters of it, while the clock division is Free.",           60.0f,  1400.0f,   530.0f, 1.0f,   0.7f  },
    { "feedback",        "Repeats",             "%",   "How much of each echo returns into the other channel, from a single repeat to a long trail.",                                      0.0f,    82.0f,    39.0f, 0.1f,   1.0f  },
    { "width",           "Field width",         "%",   "Stereo width of the whole instrument, from mono at zero to wider than recorded above 100 %.",                                      0.0f,   140.0f,    96.0f, 0.1f,   1.0f  },
    { "space",           "Diffuse send",        "%",   "Amount of the voices and their echoes sent into the diffuse space, the instrument's own wide reverberation.",                      0.0f,   100.0f,    48.0f, 0.1f,   1.0f  },
    { "decay",           "Afterglow",           "s",   "Roughly how long the low frequencies of the diffuse space ring on before they fade away.",                                         0.5f,    30.0f,    10.0f, 0.01f,  0.55f },
    { "damping",         "Absorption",          "%",   "How quickly high frequencies fade inside the diffuse space, from bright to dark reflections.",                                     0.0f,   100.0f,    57.0f, 0.1f,   1.0f  },
    { "predelay",        "Pre-delay",           "ms",  "Gap between the direct sound and the start of the diffuse space, which makes the space seem larger.",                              0.0f,   210.0f,    41.0f, 0.1f,   1.0f  },
    { "master",          "Output",              "dB",  "Output level of the whole instrument, which stays as it is when you browse sounds.",                                               -48.0f,   6.0f,    -6.0f, 0.1f,   1.0f  },
    { "roomMix",         "Reverb mix",          "%",   "Level of the separate stereo hall reverb added to the sound.",                                                                     0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "roomSize",        "Room size",           "%",   "Size of the hall, which sets how dense and how long its tail is.",                                                                 0.0f,   100.0f,    64.0f, 0.1f,   1.0f  },
    { "roomTone",        "Damping",             "%",   "How much treble the hall absorbs, from a bright hall to a dark, soft one.",                                                        0.0f,   100.0f,    42.0f, 0.1f,   1.0f  },
    { "roomWidth",       "Reverb width",        "%",   "Stereo width of the hall's reverberation, from centred to fully spread.",                                                          0.0f,   100.0f,    84.0f, 0.1f,   1.0f  },
    { "chorusMix",       "Chorus mix",          "%",   "Level of the chorus, which thickens the sound with two slowly moving stereo delays.",                                              0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "chorusRate",      "Chorus rate",         "Hz",  "Speed of the chorus movement, from a slow drift to a quick shimmer.",                                                              0.025f,   3.0f,     0.32f, 0.001f, 0.55f },
    { "chorusDepth",     "Chorus depth",        "ms",  "How far the chorus delays move in milliseconds, and so how strongly the pitch wavers.",                                            0.1f,    10.0f,     3.8f, 0.01f,  1.0f  },
    { "chorusSpread",    "Stereo phase",        "deg", "Phase difference of the chorus movement between left and right, which widens the sound.",                                          0.0f,   180.0f,   118.0f, 0.1f,   1.0f  },
    { "satMix",          "Saturation mix",      "%",   "Blend of the soft saturation stage with the clean sound, for warmth and added harmonics.",                                         0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "satDrive",        "Drive",               "dB",  "How hard the sound drives the saturation, adding harmonics while its level stays matched.",                                        0.0f,    30.0f,     9.0f, 0.1f,   1.0f  },
    { "satTone",         "Tone",                "Hz",  "Frequency above which the saturated sound is rolled off, to tame its edge.",                                                       300.0f, 18000.0f,  6800.0f, 1.0f,   0.4f  },
    { "satBias",         "Asymmetry",           "%",   "Makes the saturation lean to one side, which adds even harmonics for a rounder colour.",                                           -75.0f,  75.0f,    12.0f, 0.1f,   1.0f  },
    { "flangerMix",      "Flanger mix",         "%",   "Level of the flanger, a sweeping comb filter that adds a jet-like motion.",                                                        0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "flangerRate",     "Sweep rate",          "Hz",  "Speed of the flanger's sweep across the stereo field.",                                                                            0.015f,   2.0f,     0.14f, 0.001f, 0.47f },
    { "flangerDepth",    "Excursion",           "ms",  "Range in milliseconds over which the flanger's comb delay moves.",                                                                 0.15f,    9.0f,     3.6f, 0.01f,  1.0f  },
    { "flangerFeedback", "Resonance",           "%",   "How strongly the flanger's comb rings, with negative values stressing the frequencies between those that positive values stress.", -82.0f,  82.0f,    24.0f, 0.1f,   1.0f  },
    { "bodyDecay",       "Body decay",          "s",   "Time the body of a note takes to fall from its attack peak to the hold level.",                                                    0.015f,   8.0f,     0.45f, 0.001f, 0.4f  },
    { "holdLevel",       "Hold level",          "%",   "Level at which the body of a held note settles after its first decay.",                                                            0.0f,   100.0f,    24.0f, 0.1f,   1.0f  },
    { "strikeTime",      "Strike time",         "ms",  "How long the pitch drop, the phase strike and the filter strike at the start of each note last.",                                  3.0f,   950.0f,    76.0f, 0.1f,   0.45f },
    { "bendDepth",       "Pitch drop",          "st",  "Semitones above the played pitch from which each note falls to its pitch at the start.",                                           0.0f,    36.0f,     3.0f, 0.01f,  0.55f },
    { "fmDepth",         "Phase strike",        "%",   "Strength of a brief phase modulation at the start of each note, for a metallic, struck attack.",                                   0.0f,   100.0f,    32.0f, 0.1f,   1.0f  },
    { "fmRatio",         "Strike ratio",        "x",   "Frequency of the attack's modulator as a multiple of the note, which sets the colour of the strike.",                              0.25f,    8.0f,     2.0f, 0.01f,  0.6f  },
    { "noiseTime",       "Noise decay",         "ms",  "Time the filtered noise burst at the start of each note takes to fade.",                                                           4.0f,  2800.0f,   110.0f, 0.1f,   0.4f  },
    { "filterStrike",    "Filter strike",       "oct", "Octaves by which the filter opens at the start of each note before it settles, for a brighter attack.",                            0.0f,     6.0f,     2.0f, 0.01f,  1.0f  },
    { "orbitDepth",      "Orbit depth",         "%",   "How far the flight-path point circles around its place on the pad, once per Orbit period.",                                        0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
}};

namespace echoClock
{
    // Rows run from shortest to longest, and a row's index is its Division value, so the enum and
    // this table must change together. layout() also turns the labels into the host's choices in
    // this order, so moving a row changes what an already chosen index means. Beats count quarter
    // notes: a triplet is two thirds of the plain length and a dotted note one and a half times
    // it, so 1/8 at 0.5 gives 1/8 T at 1/3 and 1/8 D at 0.75.
    const std::array<Time, numTimes> times {{
        { "Free",   0.0 },
        { "1/32 T", 1.0 / 12.0 },
        { "1/32",   0.125 },
        { "1/16 T", 1.0 / 6.0 },
        { "1/32 D", 0.1875 },
        { "1/16",   0.25 },
        { "1/8 T",  1.0 / 3.0 },
        { "1/16 D", 0.375 },
        { "1/8",    0.5 },
        { "1/4 T",  2.0 / 3.0 },
        { "1/8 D",  0.75 },
        { "1/4",    1.0 },
        { "1/2 T",  4.0 / 3.0 },
        { "1/4 D",  1.5 },
        { "1/2",    2.0 },
        { "1/1 T",  8.0 / 3.0 },
        { "1/2 D",  3.0 },
        { "1/1",    4.0 },
    }};
}
// clang-format on

namespace echoClock
{
    namespace
    {
        // Lower limit of a synchronised echo. Only extreme tempos reach it: 1/32 T at 6000 bpm
        // would be 0.83 ms and becomes 1 ms.
        constexpr double shortestMs = 1.0;
        // Upper limit of a synchronised echo, reached exactly by a whole note at 20 bpm: 4 * 60000
        // / 20 = 12000 ms. At 10 bpm the same note would last 24000 ms and is held here.
        constexpr double longestMs = 12000.0;
        // Serves twice in tailSeconds(): as the whole answer while the echo is free, and as the
        // least that a synchronised echo reports.
        constexpr double freeTailSeconds = 150.0;
        // Equals 75 echo lengths. The product overtakes the 150 second floor above 2000 ms of
        // echo, and at the 12000 ms limit it gives 900 seconds, the longest tail reported.
        constexpr double tailPerMs = 0.075; // seconds of tail per millisecond of echo: room for its repeats

        // Length of a division before any limit, shared by the echo time and the tail so that both
        // start from the same figure. Callers apply the limits themselves. The tempo is expected
        // to be finite and above zero, which the processor ensures before it passes one in. 1/8 D
        // at 120 bpm gives 0.75 * 60000 / 120 = 375 ms.
        double divisionMs (int sync, double bpm)
        {
            // An index outside the table takes the nearest end row instead of reading past the
            // array: -1 becomes 0 (Free) and 18 becomes 17 (1/1).
            const auto row = sync < 0 ? 0 : (sync >= numTimes ? numTimes - 1 : sync);
            // 60000 / bpm is the length of a quarter note in milliseconds. The Free row has 0
            // beats, so it comes out as 0 ms at a normal tempo and not as a usable echo time.
            return times[(std::size_t) row].beats * 60000.0 / bpm;
        }
    } // namespace

    // Takes the division's length and then limits it, so the tempo can't push the result out of
    // range. Free is not handled apart: its 0 ms would come back as 1 ms, so a caller must test
    // for Free first and keep the echoTime value, as processBlock() does. 1/4 at 120 bpm gives 500
    // ms.
    float synchronisedMs (int sync, double bpm)
    {
        // Stays in double until the limits have been applied; only the final result is narrowed to
        // float.
        const auto ms = divisionMs (sync, bpm);
        // The order of the comparisons also settles odd values. An infinite length, or one that is
        // not a number, fails both tests and ends at longestMs, while a negative one ends at
        // shortestMs.
        return (float) (ms < shortestMs ? shortestMs : (ms < longestMs ? ms : longestMs));
    }

    // Scales the tail with the echo length, because each repeat of a long echo comes later. The
    // result lies between 150 and 900 seconds: 1/1 at 60 bpm is 4000 ms and gives 300 seconds,
    // while 1/4 at 120 bpm is 500 ms, works out at 37.5 and is raised to 150.
    double tailSeconds (int sync, double bpm)
    {
        // The tempo plays no part while the echo is free, so a stale one does no harm here. A
        // negative index skips this test but is clamped to the Free row below and ends at the same
        // 150 seconds.
        if (sync == 0)
            return freeTailSeconds;
        // Still unlimited at this point; the next step applies the limits of synchronisedMs(), so
        // the tail is worked out from the echo length that is really used.
        const auto ms = divisionMs (sync, bpm);
        // The short branch is tailPerMs times shortestMs with the factor left out, which holds
        // only while shortestMs is 1. Change that constant and this branch has to follow.
        const auto seconds = ms < shortestMs ? tailPerMs : tailPerMs * (ms < longestMs ? ms : longestMs);
        // A short echo must not shorten the reported tail below the free one, so the larger of the
        // two wins: 1000 ms works out at 75 seconds and still reports 150.
        return seconds > freeTailSeconds ? seconds : freeTailSeconds;
    }
} // namespace echoClock

// Builds a fresh array from the table on each call, so a caller may change its copy freely.
// Positions follow specs, so sound::Index reads the result directly: values[sound::echoTime] is
// 530, the default in row 17.
SoundValues defaultValues()
{
    // Starts with every value at zero, so no element is ever indeterminate, though the loop then
    // overwrites them all.
    SoundValues values {};
    // One constant sizes both arrays, so a single index fits both. A row added to specs without
    // raising numSoundValues does not compile, but raising it without adding a row leaves an empty
    // row, whose default of 0 would be copied here.
    for (int i = 0; i < numSoundValues; ++i)
        values[(std::size_t) i] = specs[(std::size_t) i].defaultValue;
    // Defaults are returned in their own units, such as 2200 Hz for cutoff, and not as the host's
    // 0 to 1 positions.
    return values;
}
} // namespace celvane
