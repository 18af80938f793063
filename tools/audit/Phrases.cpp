// Family phrases. Drums are single hits, because that is how a drum map plays them and how their level
// is judged against each other; pitched sounds play where their family is played.
#include "Phrases.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace audit
{
namespace
{
    // Shared by the lines, the chords and the drum hits, so two sounds played by familyPhrases or
    // commonPhrase are struck equally hard and differ in level only by themselves. It equals the
    // default of singleNote, which is written separately in the header.
    constexpr float velocity = 0.8f;

    bool contains (std::string_view text, std::string_view word) { return text.find (word) != std::string_view::npos; }

    // Notes start intervalSeconds apart whatever their length, so a length below the interval
    // leaves a gap and a longer one would overlap the next note. The label is kept as a bare
    // pointer and must outlive the phrase; the callers here pass literals.
    Phrase line (const char* label, std::initializer_list<int> keys, double intervalSeconds, double lengthSeconds,
                 double tailSeconds, int transpose = 0)
    {
        Phrase phrase { label, {}, tailSeconds };
        double start = 0.0;
        for (int key : keys)
        {
            phrase.notes.push_back ({ key + transpose, start, lengthSeconds, velocity });
            start += intervalSeconds;
        }
        return phrase;
    }

    // The keys of one chord share a start, and the clock moves on only after the whole chord, so
    // chords of three and four keys can be mixed without shifting the rhythm.
    Phrase chords (const char* label, std::initializer_list<std::initializer_list<int>> chordKeys,
                   double intervalSeconds, double lengthSeconds, double tailSeconds)
    {
        Phrase phrase { label, {}, tailSeconds };
        double start = 0.0;
        for (auto chord : chordKeys)
        {
            for (int key : chord)
                phrase.notes.push_back ({ key, start, lengthSeconds, velocity });
            start += intervalSeconds;
        }
        return phrase;
    }

    // How long a pitched family's notes are held and how long its echoes are given to ring.
    struct Touch
    {
        double melodyStep, melodyLength, chordStep, chordLength, tail;
    };

    // Families are matched by their exact name, and one not listed gets the last set. For "Signal
    // plucks" the nine-note melody starts its last note at 8 * 0.375 = 3.0 s, releases it at 3.25
    // s and lasts 6.25 s with its tail.
    Touch touchFor (std::string_view family)
    {
        if (family == "Pulse trains")
            return { 0.25, 0.12, 1.0, 0.5, 2.5 };
        if (family == "Signal plucks" || family == "Echo arpeggios" || family == "Soft mallets" || family == "Perijove")
            return { 0.375, 0.25, 1.5, 1.0, 3.0 };
        if (family == "Orbital leads")
            return { 1.0, 0.9, 2.5, 2.2, 3.0 };
        return { 0.5, 0.45, 2.0, 1.8, 3.0 }; // keys
    }

    bool isBass (std::string_view family) { return family == "Sub engines" || family == "Sequence bass"; }
} // namespace

// Takes the latest release rather than that of the last note, since an earlier note may be held
// longer. A phrase without notes lasts just its tail.
double Phrase::lengthSeconds() const
{
    double end = 0.0;
    for (const auto& note : notes)
        end = std::max (end, note.startSeconds + note.lengthSeconds);
    return end + tailSeconds;
}

bool isDrumFamily (std::string_view family)
{
    return family == "Deep kicks" || family == "Toms and rims" || family == "Noise percussion"
           || family == "Hats and ticks";
}

// The search is case-sensitive and the first match wins, so the order of the tests matters: "Low
// Rim" gives 37, not 41. Each family isDrumFamily accepts must return at least one key here,
// because referenceKey reads the first.
std::vector<int> drumKeys (std::string_view family, std::string_view name)
{
    if (family == "Deep kicks")
        return { 36 };
    if (family == "Toms and rims")
    {
        // Rims and knocks sit on the side stick; toms by the size their name or kind suggests.
        if (contains (name, "Rim") || contains (name, "Knock") || contains (name, "Tile"))
            return { 37 };
        // Tested before the single sizes, so a name with both "Low" and "Toms" is still played on
        // three keys.
        if (contains (name, "Toms"))
            return { 41, 45, 48 };
        if (contains (name, "Low") || contains (name, "Floor"))
            return { 41 };
        if (contains (name, "Tracking"))
            return { 47 };
        if (contains (name, "Vessel"))
            return { 43 };
        return { 45 };
    }
    if (family == "Noise percussion")
    {
        if (contains (name, "Clap"))
            return { 39 };
        return { 38, 40 };
    }
    if (family == "Hats and ticks")
    {
        if (contains (name, "Open"))
            return { 46 };
        return { 42 };
    }
    return {};
}

std::vector<Phrase> familyPhrases (std::string_view family, std::string_view name)
{
    std::vector<Phrase> phrases;
    if (isDrumFamily (family))
    {
        // Each key gets a phrase of its own instead of a place in one longer phrase, so hits never
        // overlap. A hit lasts 0.1 + 1.9 = 2 s.
        for (int key : drumKeys (family, name))
            phrases.push_back ({ "hit", { { key, 0.0, 0.1, velocity } }, 1.9 });
        return phrases;
    }
    if (family == "Sequence bass")
    {
        // A sixteenth line on E1 and the same an octave up, reaching E3 at its top.
        for (int transpose : { 0, 12 })
            phrases.push_back (line ("sixteenths", { 28, 28, 40, 28, 31, 28, 35, 33, 28, 28, 40, 28, 31, 28, 35, 38 },
                                     0.25, 0.2, 2.0, transpose));
        return phrases;
    }
    if (family == "Sub engines")
    {
        // The second pass moves 28 to 40 up to 40 to 52. The last note starts at 4.5 s and ends at
        // 5.7 s, so each phrase lasts 7.7 s.
        for (int transpose : { 0, 12 })
            phrases.push_back (line ("held line", { 28, 35, 33, 40 }, 1.5, 1.2, 2.0, transpose));
        return phrases;
    }
    const auto touch = touchFor (family);
    phrases.push_back (line ("melody", { 60, 64, 67, 72, 71, 67, 65, 62, 60 }, touch.melodyStep, touch.melodyLength,
                             touch.tail));
    phrases.push_back (chords ("chords", { { 60, 64, 67 }, { 57, 60, 64, 67 }, { 53, 57, 60, 65 }, { 55, 59, 62, 67 } },
                               touch.chordStep, touch.chordLength, touch.tail));
    return phrases;
}

int referenceKey (std::string_view family, std::string_view name)
{
    // A sound with several drum keys is examined on the first alone, such as 38 for noise
    // percussion that is not a clap.
    if (isDrumFamily (family))
        return drumKeys (family, name).front();
    return isBass (family) ? 40 : 60;
}

// The last note starts at 5 * 0.5 = 2.5 s and is lengthened to end at 4.0 s, so the phrase lasts
// 6.5 s with its tail.
Phrase commonPhrase()
{
    auto phrase = line ("common", { 36, 48, 55, 60, 64, 60 }, 0.5, 0.4, 2.5);
    phrase.notes.back().lengthSeconds = 1.5; // one held note, so sustains and slow attacks show
    return phrase;
}

Phrase singleNote (int key, double holdSeconds, double tailSeconds, float noteVelocity)
{
    return { "note", { { key, 0.0, holdSeconds, noteVelocity } }, tailSeconds };
}
} // namespace audit
