// The user's sound library on disk: the ".clv" files in the user sound folder (subfolders included)
// and in older versions' folders, what each one says about itself (family, description, tags,
// author), why one cannot be loaded, and the file operations of the library (save, rename,
// duplicate, delete). Reading the folder happens on a background thread of its own.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace celvane::userSounds
{
/** The largest sound file read: the instrument writes about 20 KiB, so anything larger is not one of its. */
inline constexpr juce::int64 largestFileBytes = 1048576;
/** Elements a sound file may hold: one per parameter and a few for later versions. */
inline constexpr int mostFileElements = 1024;
inline constexpr int longestName = 120;
inline constexpr int longestText = 2000;
inline constexpr int mostTags = 32;
inline constexpr const char* extension = ".clv";
/** The family of a user sound whose file names none. */
inline constexpr const char* defaultFamily = "My sounds";

/** What a user adds to a sound file; stored as root attributes, which every version's reader ignores. */
struct Details
{
    juce::String family, description, author;
    juce::StringArray tags;

    bool operator== (const Details&) const = default;
};

/** Words of free text as tags: split at spaces and commas, at most mostTags, each once (case ignored). */
juce::StringArray parseTags (const juce::String& text);

/** The details a file's root element holds, each bounded in length; missing ones are empty. */
Details readDetails (const juce::XmlElement& root);
/** Writes the details onto a root element; empty ones are left out. */
void writeDetails (juce::XmlElement& root, const Details& details);

/** One file of the library. */
struct Sound
{
    juce::File file;
    juce::String name; // the file's name without extension: what the window shows and saves under
    Details details;
    juce::String problem; // why it cannot be loaded, for the list; empty when it reads

    bool readable() const noexcept { return problem.isEmpty(); }
};

/** Reads one file's details and checks it the way loading does (format, version, every sound value
    present and in range); never throws, whatever the file holds. Any thread. */
Sound inspect (const juce::File& file);

/** Every sound file under the folders (subfolders followed, symbolic-link cycles not), sorted by full
    path, a file reached twice listed once. Stops early, with what it found, when stop says so. */
juce::Array<juce::File> findFiles (const juce::Array<juce::File>& folders, const std::function<bool()>& stop = {});

/** The user sound folder, then the older folders that exist. */
juce::Array<juce::File> libraryFolders();

/** Cleans a typed name into one that makes a file name: trimmed, bounded, no path separators or
    control characters; empty when nothing is left. */
juce::String cleanName (const juce::String& typed);
/** The file a sound of this (clean) name is saved to in the user sound folder. */
juce::File fileFor (const juce::String& name);

/** Copies a sound file to target under the target's name (its details kept), through a temporary
    file beside the target; false with a reason when the source does not read or the target exists. */
bool copy (const juce::File& source, const juce::File& target, juce::String& reason);
/** Renames a sound file (the name inside it follows); false with a reason, and nothing changes. */
bool rename (const juce::File& source, const juce::String& newName, juce::File& renamed, juce::String& reason);
/** A free name for a copy: "Name copy", "Name copy 2", ... in the source's folder. */
juce::File duplicateTarget (const juce::File& source);

/** Reads the library folders on a thread of its own, handing over what is ready in batches, so neither
    a large folder nor a slow disk holds up the window. Start and take from one thread. */
class Scanner : private juce::Thread
{
public:
    Scanner();
    ~Scanner() override;

    /** Starts a new reading of the folders (one already running is stopped first). */
    void start (const juce::Array<juce::File>& folders);
    /** Moves the sounds read since the last call into out (appended, in order); true when the
        reading has finished and everything was handed over. */
    bool take (std::vector<Sound>& out);
    /** Waits at most this long for the reading to finish; true when it has. */
    bool wait (int milliseconds);
    /** Increases whenever a reading finishes. */
    int finishedReadings() const noexcept { return finished.load(); }

private:
    void run() override;

    juce::Array<juce::File> folders;
    std::mutex lock;
    std::vector<Sound> ready; // guarded by lock
    bool done = true;         // guarded by lock
    juce::WaitableEvent finishedEvent { true };
    std::atomic<int> finished { 0 };
};
} // namespace celvane::userSounds
