// The phrases each sound is auditioned with: what a player typically does with a sound of its family,
// and one common phrase every sound plays so the whole bank can be compared on the same notes.
#pragma once

#include <string_view>
#include <vector>

namespace audit
{
struct Note
{
    int key;
    double startSeconds;
    double lengthSeconds;
    float velocity; // 0..1
};

struct Phrase
{
    const char* label;
    std::vector<Note> notes;
    double tailSeconds; // rendered after the last release, so echoes and releases count
    double lengthSeconds() const;
};

/** True for the families played as drums: single hits on drum-map keys. */
bool isDrumFamily (std::string_view family);

/** The General MIDI drum keys a drum sound's name and kind suggest (kick 36, rim 37, snare 38 and 40,
    clap 39, toms 41 to 50, closed hat 42, pedal hat 44, open hat 46); empty for pitched families. */
std::vector<int> drumKeys (std::string_view family, std::string_view name);

/** The phrases a sound is levelled on: drums as one single hit on each of their drum keys, basses
    in the octaves E1 to E3, everything else as chords and a melody around C4. */
std::vector<Phrase> familyPhrases (std::string_view family, std::string_view name);

/** The key a single note of the sound is examined on: its first drum key, E2 for basses, else C4. */
int referenceKey (std::string_view family, std::string_view name);

/** The same phrase for every sound: a short line from C2 to C4 with a held note in it. */
Phrase commonPhrase();

/** One note at key, held for holdSeconds, then tailSeconds of release. */
Phrase singleNote (int key, double holdSeconds, double tailSeconds, float velocity = 0.8f);
} // namespace audit
