// Rendering a factory sound through the engine and the measurements the audit prints.
// Loudness and true peak come from libebur128 (ITU-R BS.1770); decay and centroid are computed here.
#pragma once

#include "Phrases.h"

#include "processor/Specs.h"

#include <vector>

namespace audit
{
struct Stereo
{
    std::vector<float> left, right;
    double sampleRate = 48000.0;
};

/** Plays the phrase through a freshly prepared engine, the sound's trim applied as the processor does. */
Stereo render (const celvane::SoundValues& values, float trimDb, const Phrase& phrase, double sampleRate);

/** Integrated loudness in LUFS (BS.1770 gating); -infinity for silence. */
double integratedLoudness (const Stereo& audio);

/** Largest true peak of both channels in dBTP; -infinity for silence. */
double truePeakDb (const Stereo& audio);

/** Seconds from the loudest 10 ms window to the last window still within 40 dB of it. */
double decaySeconds (const Stereo& audio);

/** Seconds from the start to the loudest 1 ms window. */
double attackSeconds (const Stereo& audio);

/** Side energy over mid energy in dB; -infinity for a mono signal. */
double sideToMidDb (const Stereo& audio);

/** Magnitude-weighted mean frequency of the mid signal in Hz; 0 for silence. */
double spectralCentroidHz (const Stereo& audio);
} // namespace audit
