// The sentences of the harmony, sequencer and echo clock parameters; the sound parameters' own sentences
// are the description column of the sound table, so each is written once. Per-pad, per-gap and per-step
// sentences follow one pattern each and are built once into a table that lasts the program.
#include "Sentences.h"

#include <functional>
#include <map>
#include <string>

#include "Specs.h"

namespace celvane
{
namespace
{
struct Fixed
{
    const char* id;
    const char* sentence;
};

// clang-format off
constexpr Fixed fixedSentences[] {
    { "playMode",       "What one key plays: itself, the nearest note of the scale, a fixed chord, the scale's own chord on that note, or one of the eight chord pads." },
    { "tonic",          "Key note on which the scale, the scale chords and the chord pads are built." },
    { "scale",          "Scale whose notes the keys snap to and whose chords the scale chords and the pads play." },
    { "chordShape",     "Chord that every key plays in Fixed chord mode, and the chord preferred where it fits in Scale chords mode." },
    { "chordTones",     "Number of notes in each scale chord, or Auto to use the chord's own number of notes." },
    { "chordVoicing",   "How the notes of a chord are spread: close together, opened out, with an added bass an octave below, or with a colour tone." },
    { "chordInversion", "How many times the lowest note of a chord moves up an octave, for a higher and lighter chord." },
    { "outsideScale",   "What a key outside the scale plays in Scale notes mode: itself, nothing, or the nearest scale note, the one above or the one below." },
    { "keyboardKeys",   "Number of keys on the window's performance keyboard." },
    { "keyboardOctave", "Octave by which the window's performance keyboard is shifted up or down." },
    { "seqClock",       "Whether the step sequencer is silent, runs on its own clock at the internal tempo, or follows the host's transport." },
    { "seqTempo",       "Tempo in beats per minute of the sequencer's own clock, also used when the host gives none." },
    { "seqDivision",    "Length of one step, from a quarter note to a thirty-second note, with triplet and dotted lengths between." },
    { "seqLength",      "Number of steps the pattern plays before it starts again from the first." },
    { "seqRoot",        "MIDI note that a step of pitch 0 and octave 0 plays, so it transposes the whole pattern." },
    { "seqSwing",       "How late every second step plays, in percent of a step, for a swung rhythm." },
    { echoClock::id,    "Ties the echo time to the tempo at the chosen note length, or leaves it Free for Echo time to set in milliseconds." },
};
// clang-format on

// The harmony section and the sequencer sit above this layer; their counts are repeated here, and a test
// checks that every id of the host layout finds its sentence.
constexpr int firstGapTone = 2;
constexpr int lastGapTone = 8;
constexpr int numPads = 8;
constexpr int numSteps = 32;

// Ordered by id with a transparent comparison, so a string_view finds its entry without a copy.
using Table = std::map<std::string, std::string, std::less<>>;

Table build()
{
    Table table;
    const auto add = [&table] (std::string id, std::string text) { table.emplace (std::move (id), std::move (text)); };

    for (const auto& spec : specs)
        add (spec.id, spec.description);
    for (const auto& fixed : fixedSentences)
        add (fixed.id, fixed.sentence);

    for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
    {
        const auto n = std::to_string (tone);
        const auto previous = std::to_string (tone - 1);
        add ("chordGap" + n, tone == lastGapTone
                                 ? "Time in seconds from tone 7 of a chord to tone 8 and between all tones above it, to strum the chord upward."
                                 : "Time in seconds from tone " + previous + " of a chord to tone " + n + ", to strum the chord upward.");
    }

    for (int pad = 1; pad <= numPads; ++pad)
    {
        const auto n = std::to_string (pad);
        add ("padDegree" + n, "Degree of the scale on which chord pad " + n + " builds its chord.");
        add ("padShape" + n, "Chord that pad " + n + " plays on its degree, or From scale for the scale's own chord there.");
    }

    for (int step = 1; step <= numSteps; ++step)
    {
        const auto n = std::to_string (step);
        add ("step" + n + "pitch", "Semitones above the pattern root that step " + n + " plays.");
        add ("step" + n + "velocity", "How hard step " + n + " plays its note, where 0 makes the step a rest.");
        add ("step" + n + "gate", "Length of the note of step " + n + ", in percent of the time of each of its hits.");
        add ("step" + n + "repeats", "Number of evenly spaced hits that step " + n + " plays within its length.");
        add ("step" + n + "octave", "Octaves by which the note of step " + n + " moves up or down.");
    }
    return table;
}
} // namespace

std::string_view sentence (std::string_view parameterId) noexcept
{
    static const Table table = build();
    const auto found = table.find (parameterId);
    return found == table.end() ? std::string_view {} : std::string_view { found->second };
}
} // namespace celvane
