// Builds the sine table and the four spectral shapes at seven harmonic counts, each normalised to peak 1.
#include "Tables.h"

#include <cmath>
#include <vector>

namespace celvane
{
namespace
{
    // Harmonic k's amplitude in shape s (k counts from 1).
    double amplitude (int shape, int k)
    {
        const double kd = k;
        switch (shape)
        {
            case 0: // soft silk
                return std::pow (0.35, kd - 1.0) / kd;
            case 1: // strings
                return 1.0 / std::pow (kd, 1.21);
            case 2: // reeds: the even harmonics are almost gone
                return ((k % 2 == 1) ? 1.0 : 0.045) / std::pow (kd, 0.98);
            default: // hollow choir: two formant humps over a floor
            {
                const double first = (kd - 4.1) / 1.45;
                const double second = (kd - 9.2) * 0.5;
                return (1.5 * std::exp (-first * first) + 0.26 + 0.95 * std::exp (-second * second)) / std::pow (kd, 1.15);
            }
        }
    }

    // Fixed phase offsets keep the harmonics from lining up into a spike.
    double harmonicPhase (int k) { return k == 1 ? 0.0 : 0.22 * std::sin (1.7 * k); }
} // namespace

Tables::Tables()
{
    constexpr double twoPi = 6.2831854820251465; // the single-precision 2 pi, widened
    constexpr double perSample = 0.00048828125;  // 1 / 2048

    for (int n = 0; n < size; ++n)
        sine[n] = std::sin ((float) n * 6.2831855f * 0.00048828125f);
    sine[size] = sine[0];

    constexpr int maxHarmonics = 1 << (numLevels - 1);
    std::vector<double> sums ((size_t) size);
    for (int shape = 0; shape < numShapes; ++shape)
    {
        double amplitudes[maxHarmonics + 1] {};
        double phases[maxHarmonics + 1] {};
        for (int k = 1; k <= maxHarmonics; ++k)
        {
            amplitudes[k] = amplitude (shape, k);
            phases[k] = harmonicPhase (k);
        }

        for (int level = 0; level < numLevels; ++level)
        {
            const int harmonics = 1 << level;
            for (int n = 0; n < size; ++n)
            {
                double sum = 0.0;
                for (int k = 1; k <= harmonics; ++k)
                    sum += amplitudes[k] * std::sin (twoPi * k * n * perSample + phases[k]);
                sums[(size_t) n] = sum;
            }

            float* table = spectra[shape][level];
            float peak = 0.0f;
            for (int n = 0; n < size; ++n)
            {
                table[n] = (float) sums[(size_t) n];
                peak = std::fmax (peak, std::fabs (table[n]));
            }
            for (int n = 0; n < size; ++n)
                table[n] /= peak;
            table[size] = table[0];
        }
    }

    for (int n = 0; n < size; ++n)
    {
        sinePairs[n][0] = sine[n];
        sinePairs[n][1] = sine[n + 1];
    }
    for (int shape = 0; shape + 1 < numShapes; ++shape)
    {
        for (int level = 0; level < numLevels; ++level)
        {
            for (int n = 0; n <= size; ++n)
            {
                shapePairs[shape][level][n][0] = spectra[shape][level][n];
                shapePairs[shape][level][n][1] = spectra[shape + 1][level][n];
            }
        }
    }
}

const Tables& tables()
{
    static const Tables block;
    return block;
}
} // namespace celvane
