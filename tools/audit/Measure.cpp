// The audit's renders and measurements.
#include "Measure.h"

#include "engine/Engine.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <memory>

namespace audit
{
namespace
{
    // A note's start or release, placed on the render's sample grid. Both events of a note carry
    // the same noteId, so a release names the very strike it ends even when the key is repeated.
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
        // Bit-reversal permutation: j counts upwards with its bits mirrored, carrying from the top
        // bit down. For n = 8 it runs 4, 2, 6, 1, 5, 3, 7.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            // Swaps each pair once; without the test the second visit would undo the first.
            if (i < j)
                std::swap (data[i], data[j]);
        }
        // Each pass merges neighbouring transforms of half the length into one of the full length,
        // relying on the reordered input. The result is not divided by n, so callers scale it
        // where absolute level matters.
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

    // Owns a libebur128 state that has already been fed the whole render. Copying is deleted
    // because two owners would destroy the same state twice. The state is null when the library
    // could not create it, so it must be tested before measuring.
    struct Meter
    {
        explicit Meter (const Stereo& audio, int mode)
            : state (ebur128_init (2, (unsigned long) audio.sampleRate, mode))
        {
            if (state == nullptr)
                return;
            // The library expects left and right samples alternating and counts frames, not single
            // samples, so the size passed below is that of one channel. Both channels must be
            // equally long.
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

// Turns the phrase into a sorted list of events, then alternates between rendering up to the next
// event and applying it. The buffers are sized beforehand from the phrase length and never grow.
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
        // Rounds the end time itself instead of adding a rounded length to a rounded start, so
        // rounding errors do not add up.
        events.push_back ({ std::llround ((note.startSeconds + note.lengthSeconds) * sampleRate), false, note.key,
                            0.0f, noteId });
    }
    // Releases before starts at the same instant, so a repeated key is let go before it is struck again.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
        // Events of the same kind at the same sample compare as equal, and the stable sort then
        // keeps the notes of a chord in phrase order.
        return a.sample != b.sample ? a.sample < b.sample : (! a.on && b.on);
    });

    auto engine = std::make_unique<celvane::Engine>();
    engine->prepare (sampleRate, values, trimDb);

    size_t position = 0;
    auto renderUpTo = [&] (size_t end) {
        // Events may lie past the end of the buffers; the clamp keeps the engine from writing
        // beyond them.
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
        // Audio before the event is rendered first, so the event takes effect on its own sample
        // and not at a block boundary: one at sample 300 follows blocks of 256 and 44. A start
        // before zero is moved to zero.
        renderUpTo ((size_t) std::max (event.sample, 0LL));
        if (event.on)
            engine->noteOn (0, event.key, event.velocity, event.key, event.noteId);
        else
            engine->releaseTrigger (0, event.key, event.noteId);
    }
    // Renders what remains after the last event, which holds the tail of the sound.
    renderUpTo (total);
    return audio;
}

double integratedLoudness (const Stereo& audio)
{
    Meter meter (audio, EBUR128_MODE_I);
    double loudness = minusInfinity;
    // A failed measurement and silence both come out as -infinity, so callers cannot tell them
    // apart.
    if (meter.state == nullptr || ebur128_loudness_global (meter.state, &loudness) != EBUR128_SUCCESS)
        return minusInfinity;
    return loudness;
}

double integratedLoudness (const std::vector<Stereo>& programme)
{
    // The meters own the states and must outlive the library call; the second vector only lends it
    // their pointers.
    std::vector<std::unique_ptr<Meter>> meters;
    std::vector<ebur128_state*> states;
    for (const auto& audio : programme)
    {
        meters.push_back (std::make_unique<Meter> (audio, EBUR128_MODE_I));
        if (meters.back()->state == nullptr)
            return minusInfinity;
        states.push_back (meters.back()->state);
    }
    double loudness = minusInfinity;
    // The library gates the blocks of all states together, so longer renders weigh more and the
    // result is not the average of the separate loudnesses.
    if (states.empty() || ebur128_loudness_global_multiple (states.data(), states.size(), &loudness) != EBUR128_SUCCESS)
        return minusInfinity;
    return loudness;
}

double loudestMomentary (const Stereo& audio)
{
    // The K-weighting of BS.1770 at 48 kHz: a high shelf, then the 38 Hz high-pass (RLB).
    struct Biquad
    {
        // The last two inputs and outputs are the filter's memory, so an instance serves one
        // channel and must see its samples in order.
        double b0, b1, b2, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process (double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    // The coefficients below hold for 48 kHz only. Another rate returns -infinity, the same value
    // as silence, rather than a wrongly weighted figure.
    if (audio.sampleRate != 48000.0)
        return minusInfinity;
    std::vector<double> power (audio.left.size(), 0.0);
    for (const auto* channel : { &audio.left, &audio.right })
    {
        // Fresh filters for each channel, so the end of the left one does not ring into the start
        // of the right.
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        for (size_t i = 0; i < power.size(); ++i)
        {
            const double y = highPass.process (shelf.process ((double) (*channel)[i]));
            power[i] += y * y;
        }
    }
    // 19200 and 480 samples at 48 kHz. A render shorter than one block has no momentary value at
    // all.
    const auto block = (size_t) (0.4 * audio.sampleRate), step = (size_t) (0.01 * audio.sampleRate);
    if (power.size() < block)
        return minusInfinity;
    double sum = 0.0, loudest = 0.0;
    for (size_t i = 0; i < block; ++i)
        sum += power[i];
    // Slides the window by adding the samples that enter and subtracting those that leave, instead
    // of summing 19200 values anew. It stops when the next window would not fit: one second of
    // audio has starts from 0 to 28800.
    for (size_t start = 0;; start += step)
    {
        loudest = std::max (loudest, sum);
        if (start + step + block > power.size())
            break;
        for (size_t i = start; i < start + step; ++i)
            sum += power[i + block] - power[i];
    }
    // The mean of the summed channel powers with the BS.1770 offset, so a mean of 1 gives -0.691
    // LUFS. The test avoids the logarithm of zero.
    return loudest > 0.0 ? -0.691 + 10.0 * std::log10 (loudest / (double) block) : minusInfinity;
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
    // A peak of 1.0 is 0 dB and 0.5 is about -6.02 dB. If no channel could be read, the peak is
    // still 0 and gives -infinity like silence.
    return peak > 0.0 ? 20.0 * std::log10 (peak) : minusInfinity;
}

namespace
{
    // Mean power of both channels in adjoining windows; an incomplete window at the end is
    // dropped. The window must be at least one sample, because the loop advances by it.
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
    // Searches to the end instead of stopping at the first quiet window, so a tail that dips and
    // swells again is counted up to its last loud window.
    for (size_t i = peak; i < energy.size(); ++i)
        if (energy[i] >= floor)
            last = i;
    // With the peak in window 3 and the last loud one in window 53, this gives 50 * 480 / 48000 =
    // 0.5 s.
    return (double) (last - peak) * (double) window / audio.sampleRate;
}

namespace
{
    constexpr size_t frame = 4096;

    const std::vector<double>& hann()
    {
        static const std::vector<double> window = [] {
            std::vector<double> w (frame);
            // Divides by frame and not frame - 1, so windows overlapping by half add up to exactly
            // 1 and weigh the samples in between evenly.
            for (size_t i = 0; i < frame; ++i)
                w[i] = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) frame);
            return w;
        }();
        return window;
    }

    // Summed magnitude (or power) spectrum of the given channels over half-overlapping frames whose
    // middles lie in [from, to). Frames reach half a frame beyond the range, zero-padded only beyond
    // the signal, so a strike at the very start sits under the middle of a window.
    std::vector<double> spectrumOf (std::initializer_list<const std::vector<float>*> channels, size_t from,
                                    size_t to, bool power)
    {
        const auto& window = hann();
        std::vector<double> sum (frame / 2, 0.0);
        std::vector<std::complex<double>> data (frame);
        const auto half = (long long) frame / 2;
        for (const auto* channel : channels)
        {
            const auto size = (long long) channel->size();
            // The start may be negative: for from = 0 the first frame begins at -2048 and has its
            // middle on sample 0. The loop ends once a middle reaches the range's or the signal's
            // end.
            for (long long start = (long long) from - half; start + half < std::min ((long long) to, size); start += half)
            {
                for (size_t i = 0; i < frame; ++i)
                {
                    const long long at = start + (long long) i;
                    data[i] = at >= 0 && at < size ? (double) (*channel)[(size_t) at] * window[i] : 0.0;
                }
                fft (data);
                // The input is real, so the upper half of the bins mirrors the lower and is left
                // out.
                for (size_t k = 0; k < frame / 2; ++k)
                    sum[k] += power ? std::norm (data[k]) : std::abs (data[k]);
            }
        }
        return sum;
    }

    double centroidOf (const std::vector<double>& magnitude, double sampleRate)
    {
        double weighted = 0.0, sum = 0.0;
        // Starts at bin 1 so a constant offset does not pull the mean down. At 48 kHz a bin is
        // about 11.72 Hz wide, so equal magnitudes in bins 100 and 200 give about 1758 Hz.
        for (size_t k = 1; k < magnitude.size(); ++k)
        {
            weighted += magnitude[k] * (double) k * sampleRate / (double) frame;
            sum += magnitude[k];
        }
        return sum > 0.0 ? weighted / sum : 0.0;
    }

    // RBJ band-pass biquad, constant peak gain.
    struct BandPass
    {
        // Everything is divided by a0 in advance. The middle feed-forward coefficient is zero and
        // the last is -b0, which is why process needs only b0 for the inputs.
        BandPass (double hertz, double q, double sampleRate)
        {
            const double w = 2.0 * M_PI * hertz / sampleRate, alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
            b0 = alpha / a0;
            a1 = -2.0 * std::cos (w) / a0;
            a2 = (1.0 - alpha) / a0;
        }
        double process (double x)
        {
            const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        double b0, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    double percentile (std::vector<double> values, double p)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        // Picks the nearest rank without interpolating: for 41 values, p = 0.95 selects index 38.
        return values[(size_t) std::lround (p * (double) (values.size() - 1))];
    }
} // namespace

namespace
{
    std::vector<float> midOf (const Stereo& audio)
    {
        std::vector<float> mid (audio.left.size());
        for (size_t i = 0; i < mid.size(); ++i)
            mid[i] = 0.5f * (audio.left[i] + audio.right[i]);
        return mid;
    }
} // namespace

// Without monoSum the two channels' magnitudes are added, so content of opposite phase still
// counts; in the mono sum it cancels before the transform.
double spectralCentroidHz (const Stereo& audio, bool monoSum)
{
    if (monoSum)
    {
        const auto mid = midOf (audio);
        return centroidOf (spectrumOf ({ &mid }, 0, mid.size(), false), audio.sampleRate);
    }
    return centroidOf (spectrumOf ({ &audio.left, &audio.right }, 0, audio.left.size(), false), audio.sampleRate);
}

double riseSeconds (const Stereo& audio)
{
    const auto window = (size_t) (0.005 * audio.sampleRate);
    const auto energy = windowEnergies (audio, window);
    if (energy.empty())
        return 0.0;
    const double peak = *std::max_element (energy.begin(), energy.end());
    // Half the peak energy is 3 dB below it. The answer is the start of the window, so it moves in
    // steps of 5 ms. Silence matches at once, since 0 >= 0, and gives 0.
    for (size_t i = 0; i < energy.size(); ++i)
        if (energy[i] >= 0.5 * peak)
            return (double) (i * window) / audio.sampleRate;
    return 0.0;
}

double energyShareAbove (const Stereo& audio, double hertz, bool monoSum)
{
    const auto mid = monoSum ? midOf (audio) : std::vector<float> {};
    const auto power = monoSum ? spectrumOf ({ &mid }, 0, mid.size(), true)
                               : spectrumOf ({ &audio.left, &audio.right }, 0, audio.left.size(), true);
    double above = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        total += power[k];
        // A bin counts by its centre frequency: for 5000 Hz at 48 kHz the first one above is bin
        // 427, at about 5004 Hz. Bin 0 is left out of both sums.
        if ((double) k * audio.sampleRate / (double) frame >= hertz)
            above += power[k];
    }
    return total > 0.0 ? above / total : 0.0;
}

Wobble pitchWobble (const Stereo& audio, double hertz)
{
    // Two band-passes a quarter octave wide keep the partial and drop its octave neighbours; the pitch
    // follows from zero crossings counted over 25 ms windows.
    BandPass first (hertz, 4.0, audio.sampleRate), second (hertz, 4.0, audio.sampleRate);
    const auto skip = (size_t) (0.2 * audio.sampleRate), span = (size_t) (0.025 * audio.sampleRate);
    std::vector<double> crossings;
    double previous = 0.0;
    for (size_t i = 0; i < audio.left.size(); ++i)
    {
        const double y = second.process (first.process (0.5 * ((double) audio.left[i] + audio.right[i])));
        // Counts upward crossings only, one per cycle, and places each between samples by a
        // straight line: from -0.2 to 0.6 it lies 0.25 past the earlier sample. Whole-sample
        // positions would add jitter to the pitch.
        if (i > skip && previous < 0.0 && y >= 0.0)
            crossings.push_back ((double) (i - 1) + previous / (previous - y));
        previous = y;
    }
    std::vector<double> cents;
    size_t c = 0;
    for (size_t start = skip; start + span <= audio.left.size(); start += span)
    {
        // The crossings are in ascending order, so c only moves forward and is carried from window
        // to window.
        while (c < crossings.size() && crossings[c] < (double) start)
            ++c;
        size_t last = c;
        while (last + 1 < crossings.size() && crossings[last + 1] < (double) (start + span))
            ++last;
        // Needs at least three whole periods between the first and last crossing, so a window of
        // 25 ms yields a pitch only for partials above about 120 Hz.
        if (last > c + 2)
        {
            // Periods divided by the time they span: 10 periods over 1080 samples at 48 kHz are
            // 444.4 Hz, about 17.4 cents above 440 Hz.
            const double f = (double) (last - c) * audio.sampleRate / (crossings[last] - crossings[c]);
            cents.push_back (1200.0 * std::log2 (f / hertz));
        }
    }
    Wobble wobble;
    // Fewer than 8 usable windows, 0.2 s in all, return zeros, which look the same as a perfectly
    // steady pitch.
    if (cents.size() < 8)
        return wobble;
    // Percentiles instead of the extremes keep a few stray windows from setting the depth.
    wobble.depthCents = 0.5 * (percentile (cents, 0.95) - percentile (cents, 0.05));
    const double centre = percentile (cents, 0.5);
    int swings = 0;
    for (size_t i = 1; i < cents.size(); ++i)
        if ((cents[i] > centre) != (cents[i - 1] > centre))
            ++swings;
    // The pitch passes its centre twice per cycle, hence the half: 10 passes in 40 windows, one
    // second, make 5 Hz.
    wobble.rateHz = 0.5 * swings / ((double) cents.size() * (double) span / audio.sampleRate);
    return wobble;
}

std::vector<double> centroidTrack (const Stereo& audio, double frameSeconds)
{
    const auto mid = midOf (audio);
    // A step is never shorter than one FFT frame, so 0.05 s at 48 kHz becomes 4096 samples, about
    // 85 ms. Callers cannot assume that entries are exactly frameSeconds apart.
    const auto step = std::max ((size_t) (frameSeconds * audio.sampleRate), frame);
    std::vector<double> track;
    for (size_t start = 0; start + step <= mid.size(); start += step)
        track.push_back (centroidOf (spectrumOf ({ &mid }, start, start + step, false), audio.sampleRate));
    return track;
}

namespace
{
    constexpr int numBands = 30;
    // Must stay a power of two, as fft requires.
    constexpr size_t bandFrame = 2048;
    constexpr float spectrogramFloor = -60.0f;
} // namespace

std::vector<float> levelMatchedSpectrogram (const Stereo& audio)
{
    double total = 0.0;
    for (size_t i = 0; i < audio.left.size(); ++i)
        total += (double) audio.left[i] * audio.left[i] + (double) audio.right[i] * audio.right[i];
    // The inverse of the mean power, which cancels the gain: doubling the amplitude makes both the
    // band energies and the total four times as large. Silence uses 1 to avoid dividing by zero.
    const double scale = total > 0.0 ? (double) audio.left.size() / total : 1.0;

    // Band edges in FFT bins, log-spaced from 40 Hz to 18 kHz.
    std::array<size_t, numBands + 1> edges {};
    for (int b = 0; b <= numBands; ++b)
    {
        const double hertz = 40.0 * std::pow (18000.0 / 40.0, (double) b / numBands);
        // Rounding can give neighbouring low edges the same bin: at 48 kHz the first two, 40 and
        // 49 Hz, both become 2. The lower limit of 1 keeps bin 0 out.
        edges[(size_t) b] = std::max<size_t> ((size_t) std::lround (hertz * (double) bandFrame / audio.sampleRate), 1);
    }
    std::vector<double> window (bandFrame);
    // The mean square of a Hann window is 3/8, so the factor sqrt(8/3) restores the power the
    // window takes away.
    for (size_t i = 0; i < bandFrame; ++i)
        window[i] = std::sqrt (8.0 / 3.0) * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) bandFrame));
    std::vector<float> cells;
    std::vector<std::complex<double>> data (bandFrame);
    // Cells are laid out by frame, then channel, then band, 60 to a frame. spectrogramDistance
    // compares by position, so this order must be the same for both sides. Audio shorter than 2048
    // samples gives no cells.
    for (size_t start = 0; start + bandFrame <= audio.left.size(); start += bandFrame / 2)
        for (const auto* channel : { &audio.left, &audio.right })
        {
            for (size_t i = 0; i < bandFrame; ++i)
                data[i] = (double) (*channel)[start + i] * window[i];
            fft (data);
            for (int b = 0; b < numBands; ++b)
            {
                double energy = 0.0;
                // Reads at least one bin even where both edges coincide, so narrow low bands may
                // share a bin instead of coming out empty.
                for (size_t k = edges[(size_t) b]; k < std::max (edges[(size_t) b + 1], edges[(size_t) b] + 1); ++k)
                    energy += std::norm (data[k]);
                // The tiny addend keeps the logarithm finite for an empty band, which the floor
                // then lifts to -60.
                const double db = 10.0 * std::log10 (energy * scale / (double) bandFrame + 1.0e-30);
                cells.push_back (std::max ((float) db, spectrogramFloor));
            }
        }
    return cells;
}

double spectrogramDistance (const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::max (a.size(), b.size());
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Cells missing from the shorter one count as -60 dB, so a longer audible tail adds to the
        // distance: {-10, -20} against {-10} differs by 0 and 40, giving sqrt(1600 / 2), about
        // 28.3 dB.
        const double d = (double) (i < a.size() ? a[i] : spectrogramFloor) - (i < b.size() ? b[i] : spectrogramFloor);
        sum += d * d;
    }
    return std::sqrt (sum / (double) n);
}
} // namespace audit
