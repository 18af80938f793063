// Scala scale files (".scl"): a description, a count and that many pitches in cents or ratios, the last
// being the period. Only the reading; which key plays which degree is the keyboard map's business.
#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace tuning
{
/** A scale as read: degree 0 is the implicit 1/1; cents[i] is degree i + 1, and the last entry is
    the period (2/1 in most scales) after which the degrees repeat. */
struct Scale
{
    static constexpr int mostDegrees = 1024;

    juce::String description;
    std::vector<double> cents;

    int size() const noexcept { return (int) cents.size(); }
    double periodCents() const noexcept { return cents.empty() ? 1200.0 : cents.back(); }
    /** The pitch of any degree in cents above degree 0, counting whole periods for degrees outside
        0..size-1 (negative ones included). */
    double centsOf (long long degree) const noexcept;
};

/** The twelve equal semitones of a 2/1 period. */
Scale equalTemperament();

/** Reads a whole ".scl" text. True and scale replaced on success; otherwise false, scale untouched and
    reason one line naming the line at fault ("line 4: ..."). Lines may end in CR LF; "!" starts a
    comment line; the description may be empty; a pitch with a point is cents, else a ratio "a/b" or
    a whole number "a" (a/1), and whatever follows it after a space is ignored; cents lie within
    100,000 either way. Any thread. */
bool readScale (const juce::String& text, Scale& scale, juce::String& reason);
} // namespace tuning
