// The standard phrase each family is auditioned with: what a player would typically do with such a sound.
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
    std::vector<Note> notes;
    double tailSeconds; // rendered after the last release, so echoes and releases count
    double lengthSeconds() const;
};

/** The phrase for a family name of the bank; an unknown family gets a few held notes. */
Phrase phraseFor (std::string_view family);
} // namespace audit
