// The user's sound files: their details, their checks, the library's file operations and the
// background reading of the folders.
#include "UserSounds.h"

#include "../files/UserData.h"
#include "../files/Utf8.h"
#include "../files/XmlFiles.h"
#include "../parameters/Specs.h"
#include "../sequence/Sequence.h"

#include <cstring>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace celvane::userSounds
{
namespace
{
const juce::Identifier familyAttribute { "family" };
const juce::Identifier descriptionAttribute { "description" };
const juce::Identifier tagsAttribute { "tags" };
const juce::Identifier authorAttribute { "author" };
const juce::Identifier soundAttribute { "sound" };
const char* const rootType = "Celvane";
// Slack at both ends of a range for values rounded when written as text: above a maximum of 1,
// 1.00005 passes and 1.001 does not.
constexpr double rangeTolerance = 0.0001;
// Sounds the scanner gathers before it takes the lock; a larger batch locks less often but shows
// results later.
constexpr int batchSize = 64;
constexpr int longestTag = 40;

// Control characters turn into spaces before the trim, so a line break at either end disappears
// and does not use up length.
juce::String bounded (const juce::String& text, int length)
{
    // Line breaks and other control characters would break the one-line list; they become spaces.
    juce::String clean;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        clean += (c < 32 || c == 127) ? (juce::juce_wchar) ' ' : c;
    }
    return clean.trim().substring (0, length);
}

/** Why a parsed file would not load, or empty: the checks of loading that need no processor. */
juce::String contentProblem (const juce::XmlElement& root)
{
    if (! root.hasTagName (rootType))
        return "not a Celvane sound";
    const auto version = parseNumber (root.getStringAttribute ("version").trim());
    if (! version.has_value())
        return "no format version";
    // Comes before the exact comparison so that 4.5 or 5 is reported as newer, while 1 or 2.5
    // falls through to the unknown versions.
    if (*version > 4.0)
        return "made by a newer version of Celvane";
    if (*version != 2.0 && *version != 3.0 && *version != 4.0)
        return "an unknown format version";

    // emplace keeps the first value of a repeated id. Ids that no spec asks for are ignored.
    std::map<juce::String, juce::String> values;
    for (auto* child : root.getChildIterator())
        if (child->hasTagName ("PARAM"))
            values.emplace (child->getStringAttribute ("id"), child->getStringAttribute ("value"));
    for (const auto& spec : specs)
    {
        const auto found = values.find (spec.id);
        if (found == values.end())
            return juce::String ("incomplete: no value for ") + spec.name;
        const auto value = parseNumber (found->second.trim());
        // The finite test is needed on its own: NaN compares false with both limits and would pass
        // the range checks.
        if (! value.has_value() || ! std::isfinite (*value) || *value < spec.minimum - rangeTolerance
            || *value > spec.maximum + rangeTolerance)
            return juce::String ("damaged: ") + spec.name + " is out of range";
    }
    return {};
}
} // namespace

// Cuts the whole text to longestText, splits it at spaces, commas and semicolons, and keeps the
// first spelling of tags that differ only in case: "Pad, pad;Dark" gives Pad and Dark. Tags past
// mostTags are dropped.
juce::StringArray parseTags (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (bounded (text, longestText), " ,;", {});
    juce::StringArray tags;
    for (const auto& word : words)
    {
        const auto tag = word.trim().substring (0, longestTag);
        if (tag.isNotEmpty() && ! tags.contains (tag, true) && tags.size() < mostTags)
            tags.add (tag);
    }
    return tags;
}

// Applies the same limits as writeDetails, so a file edited by hand cannot bring in longer texts.
// A missing attribute reads as empty.
Details readDetails (const juce::XmlElement& root)
{
    Details details;
    details.family = bounded (root.getStringAttribute (familyAttribute), longestName);
    details.description = bounded (root.getStringAttribute (descriptionAttribute), longestText);
    details.author = bounded (root.getStringAttribute (authorAttribute), longestName);
    details.tags = parseTags (root.getStringAttribute (tagsAttribute));
    return details;
}

// Touches only the four detail attributes; the parameters and other attributes of root stay as
// they are. An empty field removes its attribute, so clearing a text also clears it in the file.
void writeDetails (juce::XmlElement& root, const Details& details)
{
    // Tags are joined and parsed again because a space separates them in the file: a tag "deep
    // bass" is stored as two, just as it would be read back.
    const std::pair<const juce::Identifier*, juce::String> fields[] = {
        { &familyAttribute, bounded (details.family, longestName) },
        { &descriptionAttribute, bounded (details.description, longestText) },
        { &tagsAttribute, parseTags (details.tags.joinIntoString (" ")).joinIntoString (" ") },
        { &authorAttribute, bounded (details.author, longestName) },
    };
    for (const auto& [name, value] : fields)
    {
        if (value.isEmpty())
            root.removeAttribute (*name);
        else
            root.setAttribute (*name, value);
    }
}

// Gives a Sound for whatever file it gets; an empty problem means the checks passed. The cheap
// tests of existence and size come before the parsing.
Sound inspect (const juce::File& file)
{
    Sound sound;
    sound.file = file;
    sound.name = file.getFileNameWithoutExtension();
    if (! file.existsAsFile())
    {
        // A name that is not valid text comes back from the folder listing as a different name.
        sound.problem = "cannot be opened (a missing file or a name that is not valid text)";
        return sound;
    }
    const auto size = file.getSize();
    if (size == 0)
    {
        sound.problem = "an empty file";
        return sound;
    }
    if (size > largestFileBytes)
    {
        sound.problem = "too large for a sound file (" + juce::File::descriptionOfSizeInBytes (size) + ")";
        return sound;
    }
    const auto root = xml::parseFile (file, largestFileBytes, mostFileElements);
    if (root == nullptr)
    {
        sound.problem = "damaged: not readable as a sound file";
        return sound;
    }
    // Read before the content check, so a file with a missing or out-of-range value still shows
    // its family, tags and author.
    sound.details = readDetails (*root);
    sound.problem = contentProblem (*root);
    return sound;
}

namespace
{
/** A name from the folder as text: a name that is not valid UTF-8 keeps its plain characters, and
    each other byte becomes the replacement character, so it is still listed (as a file that cannot be
    opened by that name). The framework's own listing drops or garbles such names. */
juce::String nameOf (const char* bytes)
{
    const auto length = (int) std::strlen (bytes);
    if (celvane::utf8::isWellFormed (bytes, (size_t) length))
        return juce::String::fromUTF8 (bytes, length);
    juce::String name;
    // Works byte by byte, so one stray byte also costs the name its valid accented letters: a
    // two-byte letter becomes two replacement characters.
    for (int i = 0; i < length; ++i)
        name += (unsigned char) bytes[i] < 128 ? (juce::juce_wchar) bytes[i] : (juce::juce_wchar) 0xfffd;
    return name;
}

// Compares the last four bytes, ignoring case, so it relies on extension being four characters
// long. A name that is nothing but the extension does not count.
bool hasExtension (const char* bytes)
{
    const auto length = std::strlen (bytes);
    return length > 4 && juce::String (bytes + length - 4).equalsIgnoreCase (extension);
}

// Carries two paths: path keeps the raw bytes for the system calls, so folders with invalid names
// can still be entered, and shownPath is the readable form that ends up in files.
void walk (const std::string& path, const juce::String& shownPath, std::set<std::pair<dev_t, ino_t>>& visited,
           std::set<std::pair<dev_t, ino_t>>& seenFiles, juce::Array<juce::File>& files, const std::function<bool()>& stop,
           int depth)
{
    struct stat info {};
    // Followed links are welcome (a library kept elsewhere), but each folder is entered once: no cycles.
    if (depth > 32 || ::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode)
        || ! visited.insert ({ info.st_dev, info.st_ino }).second)
        return;
    auto* folder = ::opendir (path.c_str());
    if (folder == nullptr)
        return;
    while (auto* entry = ::readdir (folder))
    {
        // Leaves the loop rather than the function, so that the folder is still closed.
        if (stop && stop())
            break;
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;
        const auto childPath = path + "/" + name;
        const auto shown = shownPath + "/" + nameOf (name);
        struct stat child {};
        if (::stat (childPath.c_str(), &child) != 0)
            continue; // a dangling link
        // The extension is tested before the insert, so only sound files enter seenFiles. Two hard
        // links to one file share an inode and are listed once, under the name met first.
        if (S_ISDIR (child.st_mode))
            walk (childPath, shown, visited, seenFiles, files, stop, depth + 1);
        else if (hasExtension (name) && seenFiles.insert ({ child.st_dev, child.st_ino }).second)
            files.add (juce::File (shown));
    }
    ::closedir (folder);
}
} // namespace

// Earlier folders win when a file can be reached through several. When stop returns true the
// search ends early and the files found so far are returned.
juce::Array<juce::File> findFiles (const juce::Array<juce::File>& folders, const std::function<bool()>& stop)
{
    juce::Array<juce::File> files;
    std::set<std::pair<dev_t, ino_t>> visited, seenFiles; // a file reached through two folders or links is listed once
    for (const auto& folder : folders)
        walk (folder.getFullPathName().toStdString(), folder.getFullPathName(), visited, seenFiles, files, stop, 0);
    // readdir promises no order, so sorting keeps the list the same from one scan to the next.
    files.sort();
    return files;
}

// The current folder goes first, even if it does not exist yet (walk skips it), so a file also
// linked from an older folder is listed under the current one.
juce::Array<juce::File> libraryFolders()
{
    juce::Array<juce::File> folders { userData::soundsFolder() };
    for (const auto& older : userData::olderSoundFolders())
        if (older.isDirectory())
            folders.add (older);
    return folders;
}

// Can return an empty string, for instance for "...", so callers must test for it as rename does.
// Dots and the spaces after them go one at a time: ". .Deep" becomes "Deep".
juce::String cleanName (const juce::String& typed)
{
    auto name = bounded (typed, longestName);
    name = juce::File::createLegalFileName (name).trim();
    // A leading dot would hide the file; dots alone name no file.
    while (name.startsWithChar ('.'))
        name = name.substring (1).trimStart();
    return name;
}

// Uses the name as it stands; pass it through cleanName first, since a slash in it would lead to
// another folder.
juce::File fileFor (const juce::String& name)
{
    return userData::soundsFolder().getChildFile (name + extension);
}

// Parses and writes anew instead of copying bytes, because the sound attribute must carry the new
// file's name. Refuses a source that fails the content checks and does not replace an existing
// target. reason is set only on failure.
bool copy (const juce::File& source, const juce::File& target, juce::String& reason)
{
    auto root = xml::parseFile (source, largestFileBytes, mostFileElements);
    if (root == nullptr || contentProblem (*root).isNotEmpty())
    {
        reason = "This sound file cannot be read.";
        return false;
    }
    if (target.exists())
    {
        reason = "A sound named " + target.getFileNameWithoutExtension() + " already exists.";
        return false;
    }
    root->setAttribute (soundAttribute, target.getFileNameWithoutExtension());
    if (! xml::writeFile (*root, target))
    {
        reason = "Could not write " + target.getFullPathName() + ".";
        return false;
    }
    return true;
}

// Writes the sound under its new name before deleting the old file, so a failed write leaves the
// original in place. The new file stays in the source's own folder.
bool rename (const juce::File& source, const juce::String& newName, juce::File& renamed, juce::String& reason)
{
    const auto name = cleanName (newName);
    if (name.isEmpty())
    {
        reason = "Type a name.";
        return false;
    }
    const auto target = source.getSiblingFile (name + extension);
    if (target == source)
        return true;
    // A change of case only is one file on a folder that ignores case: the copy would find it "existing".
    const bool sameFile = target.getFullPathName().equalsIgnoreCase (source.getFullPathName()) && target.exists();
    if (sameFile)
    {
        // For "pad" to "Pad" the source first steps aside to a temporary name, which frees the
        // target for copy. The temporary file is deleted when step goes out of scope.
        juce::TemporaryFile step (source);
        if (! source.moveFileTo (step.getFile()) || ! copy (step.getFile(), target, reason))
        {
            // Must happen before step is destroyed, or the only copy of the sound would be deleted
            // with it. This also restores the source where a case-sensitive folder holds both
            // names and copy refuses the target.
            step.getFile().moveFileTo (source);
            // A reason given by copy is kept; a failed move gives none, so the general text stands
            // in.
            reason = reason.isEmpty() ? "Could not rename this sound." : reason;
            return false;
        }
        renamed = target;
        return true;
    }
    if (! copy (source, target, reason))
        return false;
    if (! source.deleteFile())
    {
        // Takes the new copy away again, so the sound does not end up in the library under both
        // names.
        target.deleteFile();
        reason = "Could not rename this sound.";
        return false;
    }
    renamed = target;
    return true;
}

// Tries "Pad copy", then "Pad copy 2", "Pad copy 3" and so on. It only picks a free name and
// creates nothing.
juce::File duplicateTarget (const juce::File& source)
{
    const auto base = source.getFileNameWithoutExtension() + " copy";
    auto target = source.getSiblingFile (base + extension);
    for (int n = 2; target.exists(); ++n)
        target = source.getSiblingFile (base + " " + juce::String (n) + extension);
    return target;
}

Scanner::Scanner() : juce::Thread ("Celvane sound library") {}

// The thread uses this object's members, so it has to end before they are destroyed. run checks
// for the request between files, and the search between folder entries.
Scanner::~Scanner() { stopThread (4000); }

void Scanner::start (const juce::Array<juce::File>& toRead)
{
    // The earlier scan must end before the clearing below, or it could still add its sounds to the
    // new results. It also makes it possible to set folders without the lock.
    stopThread (4000);
    {
        const std::lock_guard<std::mutex> guard (lock);
        ready.clear();
        done = false;
    }
    // Reset before the thread starts; afterwards, it could wipe out the signal of a scan that
    // finished quickly.
    finishedEvent.reset();
    folders = toRead;
    startThread (juce::Thread::Priority::low);
}

// Appends the sounds read since the last call to out. True means no more will come from this scan,
// because the list and done are looked at under one lock.
bool Scanner::take (std::vector<Sound>& out)
{
    const std::lock_guard<std::mutex> guard (lock);
    std::move (ready.begin(), ready.end(), std::back_inserter (out));
    ready.clear();
    return done;
}

void Scanner::run()
{
    const auto files = findFiles (folders, [this] { return threadShouldExit(); });
    // Belongs to this thread alone, so files are read without the lock and take is held up only
    // while a batch is moved over.
    std::vector<Sound> batch;
    for (const auto& file : files)
    {
        if (threadShouldExit())
            break;
        batch.push_back (inspect (file));
        // With 150 files, two batches of 64 are handed over here and the last 22 after the loop.
        if ((int) batch.size() >= batchSize)
        {
            const std::lock_guard<std::mutex> guard (lock);
            std::move (batch.begin(), batch.end(), std::back_inserter (ready));
            batch.clear();
        }
    }
    // The last batch and done change under one lock, so take cannot report the end while sounds
    // are still to come. A stopped scan passes here too, which releases a waiting caller.
    const std::lock_guard<std::mutex> guard (lock);
    std::move (batch.begin(), batch.end(), std::back_inserter (ready));
    done = true;
    finished.fetch_add (1);
    finishedEvent.signal();
}

// False means the time ran out. The sounds still have to be fetched with take.
bool Scanner::wait (int milliseconds)
{
    return finishedEvent.wait ((double) milliseconds);
}
} // namespace celvane::userSounds
