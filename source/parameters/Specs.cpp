// The constant parameter tables, laid out to compare line by line with the sound-parameter list.
#include "Specs.h"

#include <cstddef>

namespace celvane
{
// clang-format off
const std::array<Spec, numSoundValues> specs {{
    { "foundation",      "Foundation",          "%",   "Centred sine and soft second harmonic, one octave below the key.",                        0.0f,   100.0f,    34.0f, 0.1f,   1.0f  },
    { "cloud",           "Carrier",             "%",   "Level of the two independently drifting spectral oscillators.",                           0.0f,   100.0f,    76.0f, 0.1f,   1.0f  },
    { "halo",            "Overtone",            "%",   "Level of the upper glass harmonics.",                                                     0.0f,   100.0f,    33.0f, 0.1f,   1.0f  },
    { "spectrum",        "Spectrum",            "%",   "Morph from soft silk through strings and reeds to a hollow choir.",                       0.0f,   100.0f,    39.0f, 0.1f,   1.0f  },
    { "detune",          "Separation",          "ct",  "Distance in cents between the two carrier oscillators.",                                  0.0f,    32.0f,     8.0f, 0.1f,   1.0f  },
    { "cutoff",          "Low-pass",            "Hz",  "Brightness of the carrier and overtone. The bass keeps its definition.",                  90.0f, 16000.0f,  2200.0f, 1.0f,   0.34f },
    { "haloTune",        "Overtone ratio",      "x",   "Frequency of the overtone relative to the played note. Integers emphasise harmonic intervals.", 1.0f, 5.0f,  2.0f, 0.01f,  1.0f  },
    { "air",             "Noise strike",        "%",   "A pitched percussion noise transient with its own decay.",                                0.0f,   100.0f,    12.0f, 0.1f,   1.0f  },
    { "rise",            "Attack",              "s",   "Time for a held note to reach full level.",                                               0.001f,   8.0f,     0.006f, 0.001f, 0.43f },
    { "fall",            "Release",             "s",   "Time for a released voice to fall by 60 dB.",                                             0.012f,  16.0f,     0.37f, 0.001f, 0.53f },
    { "period",          "Orbit period",        "s",   "Time for one full cycle of the primary modulation oscillator.",                           1.0f,   150.0f,    43.0f, 0.1f,   0.65f },
    { "drift",           "Drift",               "%",   "Slow pitch instability and depth of spectral travel. The wheel adds motion.",             0.0f,   100.0f,    42.0f, 0.1f,   1.0f  },
    { "sweep",           "Filter travel",       "oct", "Bipolar modulation of the low-pass cutoff by the primary orbit.",                         -3.0f,    3.0f,     1.1f, 0.01f,  1.0f  },
    { "tide",            "Amplitude tide",      "%",   "Depth of a slower, independent amplitude current.",                                       0.0f,   100.0f,    26.0f, 0.1f,   1.0f  },
    { "bloom",           "Overtone rise",       "s",   "Time for upper harmonics to emerge after a key is pressed.",                              0.001f,   8.0f,     0.012f, 0.001f, 0.5f  },
    { "wander",          "Stereo travel",       "%",   "Side-to-side movement of the two upper layers.",                                          0.0f,   100.0f,    45.0f, 0.1f,   1.0f  },
    { "echo",            "Echo send",           "%",   "Amount of signal sent to the cross-feedback stereo delay.",                               0.0f,   100.0f,    22.0f, 0.1f,   1.0f  },
    { "echoTime",        "Echo time",           "ms",  "Left delay time. The right tap follows at three quarters.",                               60.0f,  1400.0f,   530.0f, 1.0f,   0.7f  },
    { "feedback",        "Repeats",             "%",   "Feedback returned between the two delay channels.",                                       0.0f,    82.0f,    39.0f, 0.1f,   1.0f  },
    { "width",           "Field width",         "%",   "Stereo width. Zero sums the complete instrument to mono.",                                0.0f,   140.0f,    96.0f, 0.1f,   1.0f  },
    { "space",           "Diffuse send",        "%",   "Send from the voices and their echoes into the diffusion network.",                       0.0f,   100.0f,    48.0f, 0.1f,   1.0f  },
    { "decay",           "Afterglow",           "s",   "Approximate low-frequency decay time of the reverberant field.",                          0.5f,    30.0f,    10.0f, 0.01f,  0.55f },
    { "damping",         "Absorption",          "%",   "High-frequency loss inside the reverberation network.",                                   0.0f,   100.0f,    57.0f, 0.1f,   1.0f  },
    { "predelay",        "Pre-delay",           "ms",  "Distance between the direct sound and the reverberant field.",                            0.0f,   210.0f,    41.0f, 0.1f,   1.0f  },
    { "master",          "Output",              "dB",  "Session output level. Browsing sounds preserves this setting.",                           -48.0f,   6.0f,    -6.0f, 0.1f,   1.0f  },
    { "roomMix",         "Reverb mix",          "%",   "Wet level of the independent stereo hall.",                                               0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "roomSize",        "Room size",           "%",   "Density and length of the hall tail.",                                                    0.0f,   100.0f,    64.0f, 0.1f,   1.0f  },
    { "roomTone",        "Damping",             "%",   "Treble absorption inside the hall.",                                                      0.0f,   100.0f,    42.0f, 0.1f,   1.0f  },
    { "roomWidth",       "Reverb width",        "%",   "Stereo separation of the hall return.",                                                   0.0f,   100.0f,    84.0f, 0.1f,   1.0f  },
    { "chorusMix",       "Chorus mix",          "%",   "Blend of two slowly modulated stereo delay taps.",                                        0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "chorusRate",      "Chorus rate",         "Hz",  "Speed of the chorus modulation.",                                                         0.025f,   3.0f,     0.32f, 0.001f, 0.55f },
    { "chorusDepth",     "Chorus depth",        "ms",  "Peak modulation distance in milliseconds.",                                               0.1f,    10.0f,     3.8f, 0.01f,  1.0f  },
    { "chorusSpread",    "Stereo phase",        "deg", "Phase offset between the two channels.",                                                  0.0f,   180.0f,   118.0f, 0.1f,   1.0f  },
    { "satMix",          "Saturation mix",      "%",   "Parallel blend of the soft saturation circuit.",                                          0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "satDrive",        "Drive",               "dB",  "Input gain of the saturator with output compensation.",                                   0.0f,    30.0f,     9.0f, 0.1f,   1.0f  },
    { "satTone",         "Tone",                "Hz",  "High-frequency roll-off on the saturated branch.",                                        300.0f, 18000.0f,  6800.0f, 1.0f,   0.4f  },
    { "satBias",         "Asymmetry",           "%",   "Asymmetric drive adds even harmonics.",                                                   -75.0f,  75.0f,    12.0f, 0.1f,   1.0f  },
    { "flangerMix",      "Flanger mix",         "%",   "Parallel level of the swept comb filter.",                                                0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
    { "flangerRate",     "Sweep rate",          "Hz",  "Speed of the stereo comb sweep.",                                                         0.015f,   2.0f,     0.14f, 0.001f, 0.47f },
    { "flangerDepth",    "Excursion",           "ms",  "Range of the moving comb delay.",                                                         0.15f,    9.0f,     3.6f, 0.01f,  1.0f  },
    { "flangerFeedback", "Resonance",           "%",   "Signed feedback reverses the comb emphasis.",                                             -82.0f,  82.0f,    24.0f, 0.1f,   1.0f  },
    { "bodyDecay",       "Body decay",          "s",   "Decay from the attack peak to the hold level.",                                           0.015f,   8.0f,     0.45f, 0.001f, 0.4f  },
    { "holdLevel",       "Hold level",          "%",   "Sustained body after the initial decay.",                                                 0.0f,   100.0f,    24.0f, 0.1f,   1.0f  },
    { "strikeTime",      "Strike time",         "ms",  "Decay time of the pitch, phase and filter strike.",                                       3.0f,   950.0f,    76.0f, 0.1f,   0.45f },
    { "bendDepth",       "Pitch drop",          "st",  "Initial upward excursion falling to the played pitch.",                                   0.0f,    36.0f,     3.0f, 0.01f,  0.55f },
    { "fmDepth",         "Phase strike",        "%",   "Transient phase modulation of the tuned impact oscillator.",                              0.0f,   100.0f,    32.0f, 0.1f,   1.0f  },
    { "fmRatio",         "Strike ratio",        "x",   "Frequency ratio of the impact modulator.",                                                0.25f,    8.0f,     2.0f, 0.01f,  0.6f  },
    { "noiseTime",       "Noise decay",         "ms",  "Decay of the filtered noise transient.",                                                  4.0f,  2800.0f,   110.0f, 0.1f,   0.4f  },
    { "filterStrike",    "Filter strike",       "oct", "Brightness added at the start of each note.",                                             0.0f,     6.0f,     2.0f, 0.01f,  1.0f  },
    { "orbitDepth",      "Orbit depth",         "%",   "Travel around the XY point. Set cycle time with Orbit period on Motion.",                 0.0f,   100.0f,     0.0f, 0.1f,   1.0f  },
}};

namespace echoClock
{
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
        constexpr double shortestMs = 1.0;
        constexpr double longestMs = 12000.0;
        constexpr double freeTailSeconds = 150.0;
        constexpr double tailPerMs = 0.075; // seconds of tail per millisecond of echo: room for its repeats

        double divisionMs (int sync, double bpm)
        {
            const auto row = sync < 0 ? 0 : (sync >= numTimes ? numTimes - 1 : sync);
            return times[(std::size_t) row].beats * 60000.0 / bpm;
        }
    } // namespace

    float synchronisedMs (int sync, double bpm)
    {
        const auto ms = divisionMs (sync, bpm);
        return (float) (ms < shortestMs ? shortestMs : (ms < longestMs ? ms : longestMs));
    }

    double tailSeconds (int sync, double bpm)
    {
        if (sync == 0)
            return freeTailSeconds;
        const auto ms = divisionMs (sync, bpm);
        const auto seconds = ms < shortestMs ? tailPerMs : tailPerMs * (ms < longestMs ? ms : longestMs);
        return seconds > freeTailSeconds ? seconds : freeTailSeconds;
    }
} // namespace echoClock

SoundValues defaultValues()
{
    SoundValues values {};
    for (int i = 0; i < numSoundValues; ++i)
        values[(std::size_t) i] = specs[(std::size_t) i].defaultValue;
    return values;
}
} // namespace celvane
