// Where the instrument keeps the user's own files: "Yelvo Audio/Celvane" under the user's application
// data directory, with "Sounds" and "Favourites" in it. Tests put a temporary folder in its place.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::userData
{
/** The instrument's own folder, or the folder a live ScopedRoot put in its place. Any thread. */
juce::File root();

/** While it lives, root() is the given folder (nested ones restore their predecessor). For tests and
    tools, which must never read or write the real user folder. */
class ScopedRoot
{
public:
    explicit ScopedRoot (const juce::File& folder);
    ~ScopedRoot();

private:
    juce::File previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedRoot)
};
} // namespace celvane::userData
