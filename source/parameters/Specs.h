// The fifty sound parameters, the echo clock divisions and the value array the engine consumes.
// Pure data: no JUCE here, so the engine and content can use it without the framework.
#pragma once

#include <array>
#include <cstddef>

namespace celvane
{
/** One row of the sound-parameter table; values are in the parameter's own unit. */
struct Spec
{
    const char* id;
    const char* name;
    const char* unit;
    const char* description; // the parameter's one plain sentence; read it through sentence()
    float minimum;
    float maximum;
    float defaultValue;
    float interval;
    float skew;
};

inline constexpr int numSoundValues = 50;

/** The sound table, in the fixed order every SoundValues array uses. */
extern const std::array<Spec, numSoundValues> specs;

/** Fifty real values in the order of specs (percent as 0..100, seconds, ms, Hz ...). */
using SoundValues = std::array<float, numSoundValues>;

/** Indices into SoundValues, named for the code that reads single values. */
namespace sound
{
    enum Index : int
    {
        foundation, cloud, halo, spectrum, detune, cutoff, haloTune, air, rise, fall,
        period, drift, sweep, tide, bloom, wander, echo, echoTime, feedback, width,
        space, decay, damping, predelay, master, roomMix, roomSize, roomTone, roomWidth, chorusMix,
        chorusRate, chorusDepth, chorusSpread, satMix, satDrive, satTone, satBias, flangerMix, flangerRate, flangerDepth,
        flangerFeedback, bodyDecay, holdLevel, strikeTime, bendDepth, fmDepth, fmRatio, noiseTime, filterStrike, orbitDepth
    };
}

/** The default column of specs. */
SoundValues defaultValues();

namespace echoClock
{
    inline constexpr const char* id = "echoSync";

    /** Row indices of times; Free means the echo time comes from echoTime. */
    enum Division : int
    {
        free, thirtySecondTriplet, thirtySecond, sixteenthTriplet, thirtySecondDotted, sixteenth,
        eighthTriplet, sixteenthDotted, eighth, quarterTriplet, eighthDotted, quarter,
        halfTriplet, quarterDotted, half, wholeTriplet, halfDotted, whole
    };

    struct Time
    {
        const char* label;
        double beats; // quarter notes
    };

    inline constexpr int numTimes = 18;
    extern const std::array<Time, numTimes> times;

    /** The echo time in ms that division sync (clamped to the table) gives at bpm, limited to the
        engine's 1..12000 ms; it may lie outside echoTime's own range. */
    float synchronisedMs (int sync, double bpm);

    /** The plug-in's tail length in seconds: 150 while free, longer for long synchronised echoes. */
    double tailSeconds (int sync, double bpm);
}
} // namespace celvane
