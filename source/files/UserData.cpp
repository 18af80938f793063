// The user data folders and their test override.
#include "UserData.h"

namespace celvane::userData
{
namespace
{
const char* const ownFolder = "Yelvo Audio/Celvane";
const char* const previousEdition = "Celvane 4";

juce::SpinLock overrideLock;
juce::File& overridden() // guarded by overrideLock; empty when no override is live
{
    // Built on the first call, so a caller running during static initialisation still finds a
    // constructed File.
    static juce::File folder;
    return folder;
}

juce::File liveOverride()
{
    // Returns a copy made while the lock is held; callers build their paths from it after the lock
    // is released.
    const juce::SpinLock::ScopedLockType lock (overrideLock);
    return overridden();
}
} // namespace

juce::File root()
{
    if (auto folder = liveOverride(); folder != juce::File())
        return folder;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (ownFolder);
}

juce::File soundsFolderFor (const juce::String& dataHome, const juce::File& home)
{
    // An unset variable arrives as empty text, which is not absolute and goes the same way as a
    // relative path: "data" with home /home/u gives /home/u/.local/share.
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome) : home.getChildFile (".local/share");
    return base.getChildFile (ownFolder).getChildFile ("Sounds");
}

juce::File soundsFolder()
{
    if (auto folder = liveOverride(); folder != juce::File())
        return folder.getChildFile ("Sounds");
    return soundsFolderFor (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                            juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::File vst3PresetFolder()
{
    if (auto folder = liveOverride(); folder != juce::File())
        return folder.getChildFile ("vst3 presets");
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets").getChildFile (ownFolder);
}

juce::File lv2Folder()
{
    if (auto folder = liveOverride(); folder != juce::File())
        return folder.getChildFile (".lv2");
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
}

juce::Array<juce::File> olderSoundFolders()
{
    const auto own = root();
    juce::Array<juce::File> folders;
    // The first candidate is the current folder itself under an override, or when the data home is
    // the application data directory, so it must be filtered out.
    for (const auto& folder : { own.getChildFile ("Sounds"), own.getSiblingFile (previousEdition).getChildFile ("Sounds") })
        if (folder != soundsFolder())
            folders.addIfNotAlreadyThere (folder);
    return folders;
}

ScopedRoot::ScopedRoot (const juce::File& folder)
{
    // Saving and replacing share one lock, so no other override can slip in between. Scopes must
    // end in reverse order: with B opened inside A, B's end brings A back and A's end restores
    // what came before.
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
