// Shared helpers for the engine tests: sounds with the effects out of the way, rendering into buffers,
// and the measurements (RMS, peaks, tone amplitude, pitch) the tests make on rendered audio.
#pragma once

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace celvane::testing
{
using sound::Index;

/** The default sound with every effect that colours or delays the output switched off, unity width,
    0 dB output: what leaves the engine is the plain voice sum (below the limiter's knee). */
inline SoundValues drySound()
{
    auto v = defaultValues();
    v[sound::echo] = 0.0f;
    v[sound::space] = 0.0f;
    v[sound::roomMix] = 0.0f;
    v[sound::chorusMix] = 0.0f;
    v[sound::satMix] = 0.0f;
    v[sound::flangerMix] = 0.0f;
    v[sound::width] = 100.0f;
    v[sound::master] = 0.0f;
    return v;
}

/** Only the foundation sine, steady: no drift, strike, body decay or tide. */
inline SoundValues foundationOnly()
{
    auto v = drySound();
    v[sound::cloud] = 0.0f;
    v[sound::halo] = 0.0f;
    v[sound::air] = 0.0f;
    v[sound::tide] = 0.0f;
    v[sound::holdLevel] = 100.0f;
    v[sound::bendDepth] = 0.0f;
    v[sound::foundation] = 100.0f;
    return v;
}

/** Every one of the six effect modules clearly on. */
inline SoundValues allEffectsSound()
{
    auto v = defaultValues();
    v[sound::echo] = 60.0f;
    v[sound::feedback] = 50.0f;
    v[sound::space] = 70.0f;
    v[sound::roomMix] = 50.0f;
    v[sound::chorusMix] = 50.0f;
    v[sound::satMix] = 50.0f;
    v[sound::flangerMix] = 50.0f;
    return v;
}

struct Stereo
{
    std::vector<float> left, right;

    std::size_t size() const { return left.size(); }
    void append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }
};

/** Renders numSamples in calls of blockSize samples. */
inline Stereo render (Engine& engine, int numSamples, int blockSize = 256)
{
    Stereo out { std::vector<float> ((std::size_t) numSamples), std::vector<float> ((std::size_t) numSamples) };
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        engine.render (out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

inline int samplesFor (const Engine& engine, double seconds)
{
    return (int) std::lround (seconds * (double) engine.getSampleRate());
}

inline Stereo renderSeconds (Engine& engine, double seconds, int blockSize = 256)
{
    return render (engine, samplesFor (engine, seconds), blockSize);
}

inline double rms (const std::vector<float>& x, std::size_t begin = 0, std::size_t end = 0)
{
    if (end == 0 || end > x.size())
        end = x.size();
    double sum = 0.0;
    for (auto i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return end > begin ? std::sqrt (sum / (double) (end - begin)) : 0.0;
}

inline float peak (const std::vector<float>& x, std::size_t begin = 0, std::size_t end = 0)
{
    if (end == 0 || end > x.size())
        end = x.size();
    float p = 0.0f;
    for (auto i = begin; i < end; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

/** Amplitude of the component at hz in x[begin, begin + length), Hann-windowed (a sine of amplitude a reads a). */
inline double toneAmplitude (const std::vector<float>& x, std::size_t begin, std::size_t length, double hz, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) length);
        const double phase = twoPi * hz * (double) i / sampleRate;
        re += w * x[begin + i] * std::cos (phase);
        im += w * x[begin + i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

/** The strongest frequency between lowHz and highHz, searched in 0.5 Hz steps. */
inline double strongestFrequency (const std::vector<float>& x, std::size_t begin, std::size_t length,
                                  double lowHz, double highHz, double sampleRate)
{
    double best = lowHz, bestAmplitude = -1.0;
    for (double hz = lowHz; hz <= highHz; hz += 0.5)
    {
        const double a = toneAmplitude (x, begin, length, hz, sampleRate);
        if (a > bestAmplitude)
        {
            bestAmplitude = a;
            best = hz;
        }
    }
    return best;
}

/** The frequency of the strongest component within 3 percent of guessHz, refined by golden-section
    search to about a hundredth of a cent (for a window of a second or more). */
inline double preciseFrequency (const std::vector<float>& x, std::size_t begin, std::size_t length, double guessHz,
                                double sampleRate)
{
    const auto amplitude = [&] (double hz) { return toneAmplitude (x, begin, length, hz, sampleRate); };
    // A coarse scan finds the main lobe; the search then stays inside it.
    double best = guessHz, bestAmplitude = -1.0;
    const double step = guessHz * 0.0005;
    for (double hz = guessHz * 0.97; hz <= guessHz * 1.03; hz += step)
        if (const double a = amplitude (hz); a > bestAmplitude)
        {
            bestAmplitude = a;
            best = hz;
        }
    double low = best - step, high = best + step;
    const double ratio = 0.6180339887498949;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = amplitude (a), fb = amplitude (b);
    for (int i = 0; i < 40; ++i)
    {
        if (fa > fb)
        {
            high = b;
            b = a;
            fb = fa;
            a = high - ratio * (high - low);
            fa = amplitude (a);
        }
        else
        {
            low = a;
            a = b;
            fa = fb;
            b = low + ratio * (high - low);
            fb = amplitude (b);
        }
    }
    return 0.5 * (low + high);
}

/** The pitch of a steady sine at every sample, in semitones above refHz, from three neighbouring samples
    (y[i - 1] + y[i + 1] = 2 cos w y[i] for a sine of angular step w); NaN where the sine is too near a
    zero crossing for the ratio to be precise. */
inline std::vector<double> pitchTrack (const std::vector<float>& y, double sampleRate, double refHz)
{
    float top = 0.0f;
    for (float x : y)
        top = std::max (top, std::abs (x));
    std::vector<double> pitch (y.size(), std::nan (""));
    for (std::size_t i = 1; i + 1 < y.size(); ++i)
    {
        if (std::abs (y[i]) < 0.7f * top)
            continue;
        const double c = ((double) y[i - 1] + (double) y[i + 1]) / (2.0 * (double) y[i]);
        const double hz = std::acos (std::clamp (c, -1.0, 1.0)) * sampleRate / 6.283185307179586;
        pitch[i] = 12.0 * std::log2 (hz / refHz);
    }
    return pitch;
}

/** How far measured lies from expected, in cents. */
inline double centsBetween (double measuredHz, double expectedHz)
{
    return 1200.0 * std::log2 (measuredHz / expectedHz);
}

inline bool allFinite (const Stereo& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}

/** An engine on the heap (it is large), prepared with the given sound. */
inline std::unique_ptr<Engine> makeEngine (const SoundValues& values, double sampleRate = 48000.0, float trimDb = 0.0f)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (sampleRate, values, trimDb);
    return engine;
}

/** Lets the 18 ms smoothing reach new values while nothing sounds (an idle engine still smooths). */
inline void settle (Engine& engine, const SoundValues& values, float trimDb = 0.0f)
{
    engine.parameters (values, trimDb);
    render (engine, samplesFor (engine, 1.0));
}
} // namespace celvane::testing
