// Rendering a factory sound through the engine and the measurements the audit prints.
// Integrated loudness and true peak come from libebur128 (ITU-R BS.1770); the rest is computed here.
#pragma once

#include "Phrases.h"

#include "parameters/Specs.h"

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

/** Integrated loudness of several renders gated and measured as one programme, in LUFS; -infinity
    for silence. */
double integratedLoudness (const std::vector<Stereo>& programme);

/** The loudest momentary loudness (K-weighted, 400 ms window, 10 ms steps) in LUFS, at 48 kHz only;
    -infinity for silence. */
double loudestMomentary (const Stereo& audio);

/** Largest true peak of both channels in dBTP; -infinity for silence. */
double truePeakDb (const Stereo& audio);

/** Seconds from the loudest 10 ms window to the last window still within 40 dB of it. */
double decaySeconds (const Stereo& audio);

/** Magnitude-weighted mean frequency of both channels (or of their mono sum) in Hz; 0 for silence. */
double spectralCentroidHz (const Stereo& audio, bool monoSum = false);

/** Seconds from the start until the level first comes within 3 dB of its loudest 5 ms. */
double riseSeconds (const Stereo& audio);

/** Share of both channels' energy (or of their mono sum's) above the given frequency, 0..1. */
double energyShareAbove (const Stereo& audio, double hertz, bool monoSum = false);

struct Wobble
{
    double depthCents = 0.0; // half the 5-95 % range of the pitch around the note
    double rateHz = 0.0;     // how often it swings
};

/** Pitch movement of the partial near the given frequency, from 0.2 s on (the strike left out). */
Wobble pitchWobble (const Stereo& audio, double hertz);

/** The spectral centroid of the mid signal in successive frames of about frameSeconds: the mid signal,
    because the carriers' and overtone's stereo travel leaves it unchanged, so only timbre moves it. */
std::vector<double> centroidTrack (const Stereo& audio, double frameSeconds);

/** Both channels' energies in 30 log-spaced bands (40 Hz to 18 kHz) over 2048-sample frames, in dB,
    with the whole render scaled to unit energy first and cells floored 60 dB below that. */
std::vector<float> levelMatchedSpectrogram (const Stereo& audio);

/** RMS difference in dB of two spectrograms, the shorter padded with the floor. */
double spectrogramDistance (const std::vector<float>& a, const std::vector<float>& b);
} // namespace audit
