// The audit's renders and measurements.
#include "Measure.h"

#include "engine/Engine.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace audit
{
namespace
{
    struct Event
    {
        long long sample;
        bool on;
        int key;
        float velocity;
        unsigned long long noteId;
    };

    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

    // In-place iterative radix-2 FFT; the size is a power of two.
    void fft (std::vector<std::complex<double>>& data)
    {
        const size_t n = data.size();
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (data[i], data[j]);
        }
        for (size_t length = 2; length <= n; length <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * M_PI / (double) length);
            for (size_t start = 0; start < n; start += length)
            {
                std::complex<double> w (1.0);
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto u = data[start + k];
                    const auto v = data[start + k + length / 2] * w;
                    data[start + k] = u + v;
                    data[start + k + length / 2] = u - v;
                    w *= step;
                }
            }
        }
    }

    struct Meter
    {
        explicit Meter (const Stereo& audio, int mode)
            : state (ebur128_init (2, (unsigned long) audio.sampleRate, mode))
        {
            if (state == nullptr)
                return;
            std::vector<float> interleaved (audio.left.size() * 2);
            for (size_t i = 0; i < audio.left.size(); ++i)
            {
                interleaved[2 * i] = audio.left[i];
                interleaved[2 * i + 1] = audio.right[i];
            }
            ebur128_add_frames_float (state, interleaved.data(), audio.left.size());
        }
        ~Meter() { ebur128_destroy (&state); }
        Meter (const Meter&) = delete;
        Meter& operator= (const Meter&) = delete;

        ebur128_state* state;
    };
} // namespace

Stereo render (const celvane::SoundValues& values, float trimDb, const Phrase& phrase, double sampleRate)
{
    Stereo audio;
    audio.sampleRate = sampleRate;
    const auto total = (size_t) std::ceil (phrase.lengthSeconds() * sampleRate);
    audio.left.assign (total, 0.0f);
    audio.right.assign (total, 0.0f);

    std::vector<Event> events;
    unsigned long long noteId = 0;
    for (const auto& note : phrase.notes)
    {
        ++noteId;
        events.push_back ({ std::llround (note.startSeconds * sampleRate), true, note.key, note.velocity, noteId });
        events.push_back ({ std::llround ((note.startSeconds + note.lengthSeconds) * sampleRate), false, note.key,
                            0.0f, noteId });
    }
    // Releases before starts at the same instant, so a repeated key is let go before it is struck again.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
        return a.sample != b.sample ? a.sample < b.sample : (! a.on && b.on);
    });

    auto engine = std::make_unique<celvane::Engine>();
    engine->prepare (sampleRate, values, trimDb);

    size_t position = 0;
    auto renderUpTo = [&] (size_t end) {
        end = std::min (end, total);
        while (position < end)
        {
            // Blocks of a typical host size; the engine splits them into its own chunks.
            const int n = (int) std::min<size_t> (end - position, 256);
            engine->parameters (values, trimDb);
            engine->render (audio.left.data() + position, audio.right.data() + position, n);
            position += (size_t) n;
        }
    };
    for (const auto& event : events)
    {
        renderUpTo ((size_t) std::max (event.sample, 0LL));
        if (event.on)
            engine->noteOn (0, event.key, event.velocity, event.key, event.noteId);
        else
            engine->releaseTrigger (0, event.key, event.noteId);
    }
    renderUpTo (total);
    return audio;
}

double integratedLoudness (const Stereo& audio)
{
    Meter meter (audio, EBUR128_MODE_I);
    double loudness = minusInfinity;
    if (meter.state == nullptr || ebur128_loudness_global (meter.state, &loudness) != EBUR128_SUCCESS)
        return minusInfinity;
    return loudness;
}

double truePeakDb (const Stereo& audio)
{
    Meter meter (audio, EBUR128_MODE_TRUE_PEAK);
    if (meter.state == nullptr)
        return minusInfinity;
    double peak = 0.0;
    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double channelPeak = 0.0;
        if (ebur128_true_peak (meter.state, channel, &channelPeak) == EBUR128_SUCCESS)
            peak = std::max (peak, channelPeak);
    }
    return peak > 0.0 ? 20.0 * std::log10 (peak) : minusInfinity;
}

namespace
{
    std::vector<double> windowEnergies (const Stereo& audio, size_t window)
    {
        std::vector<double> energy;
        for (size_t start = 0; start + window <= audio.left.size(); start += window)
        {
            double sum = 0.0;
            for (size_t i = start; i < start + window; ++i)
                sum += 0.5 * ((double) audio.left[i] * audio.left[i] + (double) audio.right[i] * audio.right[i]);
            energy.push_back (sum / (double) window);
        }
        return energy;
    }
} // namespace

double attackSeconds (const Stereo& audio)
{
    const auto window = (size_t) (0.001 * audio.sampleRate);
    const auto energy = windowEnergies (audio, window);
    if (energy.empty())
        return 0.0;
    const auto peak = (size_t) (std::max_element (energy.begin(), energy.end()) - energy.begin());
    return (double) (peak * window) / audio.sampleRate;
}

double sideToMidDb (const Stereo& audio)
{
    double mid = 0.0, side = 0.0;
    for (size_t i = 0; i < audio.left.size(); ++i)
    {
        const double m = 0.5 * ((double) audio.left[i] + audio.right[i]);
        const double s = 0.5 * ((double) audio.left[i] - audio.right[i]);
        mid += m * m;
        side += s * s;
    }
    if (side <= 0.0 || mid <= 0.0)
        return minusInfinity;
    return 10.0 * std::log10 (side / mid);
}

double decaySeconds (const Stereo& audio)
{
    const auto window = (size_t) (0.01 * audio.sampleRate);
    const auto energy = windowEnergies (audio, window);
    if (energy.empty())
        return 0.0;
    const auto peak = (size_t) (std::max_element (energy.begin(), energy.end()) - energy.begin());
    if (energy[peak] <= 0.0)
        return 0.0;
    const double floor = energy[peak] * 1.0e-4; // 40 dB below the peak, in energy
    size_t last = peak;
    for (size_t i = peak; i < energy.size(); ++i)
        if (energy[i] >= floor)
            last = i;
    return (double) (last - peak) * (double) window / audio.sampleRate;
}

double spectralCentroidHz (const Stereo& audio)
{
    constexpr size_t frame = 4096;
    std::vector<double> hann (frame);
    for (size_t i = 0; i < frame; ++i)
        hann[i] = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) frame);

    std::vector<double> magnitude (frame / 2, 0.0);
    std::vector<std::complex<double>> data (frame);
    for (size_t start = 0; start + frame <= audio.left.size(); start += frame / 2)
    {
        for (size_t i = 0; i < frame; ++i)
            data[i] = 0.5 * ((double) audio.left[start + i] + (double) audio.right[start + i]) * hann[i];
        fft (data);
        for (size_t k = 0; k < frame / 2; ++k)
            magnitude[k] += std::abs (data[k]);
    }
    double weighted = 0.0, sum = 0.0;
    for (size_t k = 1; k < frame / 2; ++k)
    {
        weighted += magnitude[k] * (double) k * audio.sampleRate / (double) frame;
        sum += magnitude[k];
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}
} // namespace audit
