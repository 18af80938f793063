// The user data folder and its test override.
#include "UserData.h"

namespace celvane::userData
{
namespace
{
juce::SpinLock overrideLock;
juce::File& overridden() // guarded by overrideLock; empty when no override is live
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File root()
{
    {
        const juce::SpinLock::ScopedLockType lock (overrideLock);
        if (overridden() != juce::File())
            return overridden();
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Yelvo Audio/Celvane");
}

ScopedRoot::ScopedRoot (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType lock (overrideLock);
    previous = overridden();
    overridden() = folder;
}

ScopedRoot::~ScopedRoot()
{
    const juce::SpinLock::ScopedLockType lock (overrideLock);
    overridden() = previous;
}
} // namespace celvane::userData
