// Where the instrument keeps the user's own files. Settings-like files ("Favourites", "Chord Banks")
// live in "Yelvo Audio/Celvane" under the user's application data directory; the user's sounds live in
// the data home ($XDG_DATA_HOME, else ~/.local/share), where file managers and backups expect documents.
// Tests put a temporary folder in place of both.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::userData
{
/** The instrument's own folder, or the folder a live ScopedRoot put in its place. Any thread. */
juce::File root();

/** The user sound folder: "Yelvo Audio/Celvane/Sounds" in the data home, or "Sounds" in the folder a
    live ScopedRoot gave. Not created here: the first save makes it. Any thread. */
juce::File soundsFolder();

/** The sound folder for a data home setting and a home folder: the setting when it is an absolute
    path (the XDG rule: a relative one is ignored), else home/.local/share. */
juce::File soundsFolderFor (const juce::String& dataHome, const juce::File& home);

/** Folders that earlier versions saved sounds in and that differ from soundsFolder(): "Sounds" beside
    the favourites, and the previous edition's. Their files stay where they are and are listed too;
    moving them could lose a file another version still reads. */
juce::Array<juce::File> olderSoundFolders();

/** Where hosts look for this plug-in's user presets: the VST3 preset folder of "Yelvo Audio/Celvane"
    under ~/.vst3/presets (one flat folder, as some hosts read no subfolders), and the user's LV2
    folder ~/.lv2, where LV2 hosts save their own preset bundles. Inside a live ScopedRoot's folder
    instead ("vst3 presets", ".lv2"). Any thread. */
juce::File vst3PresetFolder();
juce::File lv2Folder();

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
