// Family phrases: drums repeat hits on one key, basses stay low, keys and pads hold notes or chords.
#include "Phrases.h"

#include <algorithm>
#include <initializer_list>

namespace audit
{
namespace
{
    Phrase hits (int key, int count, double intervalSeconds, double lengthSeconds, float velocity)
    {
        Phrase phrase { {}, 2.0 };
        for (int i = 0; i < count; ++i)
            phrase.notes.push_back ({ key, i * intervalSeconds, lengthSeconds, velocity });
        return phrase;
    }

    Phrase line (std::initializer_list<int> keys, double intervalSeconds, double lengthSeconds, float velocity,
                 double tailSeconds)
    {
        Phrase phrase { {}, tailSeconds };
        double start = 0.0;
        for (int key : keys)
        {
            phrase.notes.push_back ({ key, start, lengthSeconds, velocity });
            start += intervalSeconds;
        }
        return phrase;
    }

    Phrase chords (std::initializer_list<std::initializer_list<int>> chordKeys, double intervalSeconds,
                   double lengthSeconds, float velocity)
    {
        Phrase phrase { {}, 3.0 };
        double start = 0.0;
        for (auto chord : chordKeys)
        {
            for (int key : chord)
                phrase.notes.push_back ({ key, start, lengthSeconds, velocity });
            start += intervalSeconds;
        }
        return phrase;
    }
} // namespace

double Phrase::lengthSeconds() const
{
    double end = 0.0;
    for (const auto& note : notes)
        end = std::max (end, note.startSeconds + note.lengthSeconds);
    return end + tailSeconds;
}

Phrase phraseFor (std::string_view family)
{
    // Kicks sit on A1 so the foundation lands near 55 Hz; toms a fourth higher, snares and hats above.
    if (family == "Deep kicks")
        return hits (48, 8, 0.5, 0.2, 1.0f);
    if (family == "Toms and rims")
        return hits (50, 8, 0.5, 0.2, 0.9f);
    if (family == "Noise percussion")
        return hits (60, 8, 0.5, 0.2, 0.9f);
    if (family == "Hats and ticks")
        return hits (72, 16, 0.25, 0.05, 0.85f);
    if (family == "Sub engines")
        return line ({ 36, 43, 41 }, 1.5, 1.2, 0.8f, 2.0);
    if (family == "Sequence bass")
        return line ({ 36, 36, 48, 36, 39, 36, 43, 41, 36, 36, 48, 36, 39, 36, 43, 41 }, 0.25, 0.2, 0.8f, 2.0);
    if (family == "Glass keys" || family == "Polyphonic keys")
        return chords ({ { 60, 64, 67, 71 }, { 57, 60, 64, 67 } }, 2.5, 2.0, 0.7f);
    if (family == "Soft mallets")
        return line ({ 60, 64, 67, 69, 72, 69, 67, 64 }, 0.375, 0.25, 0.8f, 2.5);
    if (family == "Orbital leads")
        return line ({ 67, 72, 70, 65 }, 1.1, 1.0, 0.8f, 3.0);
    if (family == "Pulse trains")
        return line ({ 60, 60, 67, 60, 60, 67, 60, 72, 60, 60, 67, 60, 60, 67, 60, 72 }, 0.25, 0.12, 0.8f, 2.5);
    if (family == "Echo arpeggios")
        return line ({ 60, 64, 67, 72, 67, 64 }, 0.375, 0.25, 0.8f, 4.0);
    if (family == "Signal plucks")
        return line ({ 60, 67, 64, 72, 67, 64 }, 0.5, 0.3, 0.8f, 3.0);
    // Orbiting sounds range from plucks to slow lines: the pluck phrase with notes held long enough
    // for a slow attack to arrive and the orbit to move.
    if (family == "Perijove")
        return line ({ 60, 67, 64, 72, 67, 64 }, 0.5, 0.45, 0.8f, 3.0);
    return line ({ 60, 67, 64 }, 1.25, 1.0, 0.8f, 3.0);
}
} // namespace audit
