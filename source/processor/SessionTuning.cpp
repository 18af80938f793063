// The session's tuning as host-state text and the processor's two tuning calls; the readers and the
// table are the tuning folder's.
#include "SessionTuning.h"

#include "../files/Utf8.h"
#include "CelvaneProcessor.h"

#include <cstring>
#include <filesystem>

namespace celvane
{
namespace
{
    // Keeps a tuning as the text of its scale and keyboard map, and derives the frequency table
    // from that text whenever it is needed. loadText turns a file into such text, build parses it
    // into a table or a reason for refusal, and toTree and fromTree carry it through the host
    // state. retune builds first and takes the state lock afterwards, so a refused tuning leaves
    // the session as it was.
    const juce::Identifier scaleNameId ("scaleName"), scaleId ("scale"), mapNameId ("mapName"), mapId ("map");
} // namespace

// Either half may be missing: an empty scale text stands for equal temperament and an empty map
// text for a default KeyboardMap. On failure table is untouched, and the parser's reason is
// prefixed with the stored name, or with a general label when there is none.
bool SessionTuning::build (tuning::Table& table, juce::String& reason) const
{
    if (isDefault())
    {
        table = tuning::equalTable();
        return true;
    }

    tuning::Scale scale = tuning::equalTemperament();
    if (scaleText.isNotEmpty() && ! tuning::readScale (scaleText, scale, reason))
    {
        reason = (scaleName.isNotEmpty() ? scaleName : juce::String ("The scale")) + ", " + reason;
        return false;
    }
    tuning::KeyboardMap map;
    if (mapText.isNotEmpty() && ! tuning::readKeyboardMap (mapText, map, reason))
    {
        reason = (mapName.isNotEmpty() ? mapName : juce::String ("The keyboard map")) + ", " + reason;
        return false;
    }
    table = tuning::buildTable (scale, map);
    return true;
}

bool SessionTuning::loadText (const juce::File& file, juce::String& text, juce::String& reason)
{
    std::error_code error;
    // A path built from plain chars would be read in the platform's narrow encoding, which on
    // Windows need not be UTF-8; char8_t text states the encoding, so accented file names are
    // found.
    const auto name = file.getFullPathName().toStdString();
    const std::filesystem::path path (std::u8string (name.begin(), name.end()));
    // A device or pipe could block the message thread or never end.
    if (! std::filesystem::is_regular_file (path, error) || error)
    {
        reason = file.getFileName() + " is not a file that can be read";
        return false;
    }
    // Checked before reading, so an oversized file is not loaded into memory.
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > (std::uintmax_t) longestText)
    {
        reason = file.getFileName() + " is larger than a tuning file can be";
        return false;
    }

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    // Asking for one byte beyond the limit exposes a file that grew after the size check: exactly
    // longestText bytes pass, one more is refused.
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, longestText + 1) > (size_t) longestText)
    {
        reason = file.getFileName() + " could not be read";
        return false;
    }
    // An empty file is a refused scale or map, as an empty text is, not a quiet return to 12-tone equal.
    if (bytes.isEmpty())
    {
        reason = file.getFileName() + ", line 1: the file is empty";
        return false;
    }
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto length = (int) bytes.getSize();
    // A zero byte would end the string early and silently cut the text; it also gives away UTF-16
    // files, whose plain letters contain zero bytes.
    if (std::memchr (data, 0, (size_t) length) != nullptr)
    {
        reason = file.getFileName() + " is not a text file";
        return false;
    }
    // UTF-8 must be tried first, because any bytes at all can be read as Latin-1. The bytes C3 A9
    // become one "é" here, but would become two characters below.
    if (celvane::utf8::isWellFormed (data, (size_t) length))
    {
        text = juce::String::fromUTF8 (data, length);
        return true;
    }
    // Latin-1: every byte is the code point of the same number.
    juce::String latin;
    // Code points up to 255 take at most two bytes in UTF-8, so this reserves enough for the worst
    // case.
    latin.preallocateBytes ((size_t) length * 2);
    // Without the unsigned cast, byte E9 would be -23 where char is signed and would not become
    // code point 233.
    for (int i = 0; i < length; ++i)
        latin += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);
    text = latin;
    return true;
}

juce::ValueTree SessionTuning::toTree() const
{
    juce::ValueTree tree (type);
    const std::pair<const juce::Identifier&, const juce::String&> fields[] = {
        { scaleNameId, scaleName }, { scaleId, scaleText }, { mapNameId, mapName }, { mapId, mapText } };
    for (const auto& [id, value] : fields)
        if (value.isNotEmpty())
            tree.setProperty (id, value, nullptr);
    return tree;
}

bool SessionTuning::fromTree (const juce::ValueTree& tree, SessionTuning& result)
{
    if (! tree.hasType (type) || tree.getNumChildren() != 0)
        return false;

    SessionTuning read;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);
        const auto& value = tree.getProperty (id);
        // toTree writes strings, so a property of another type is refused rather than converted.
        if (! value.isString())
            return false;
        const auto text = value.toString();
        if (id == scaleId || id == mapId)
        {
            // This counts characters while loadText counts bytes; a character takes at least one
            // byte, so a text loadText accepted also fits here.
            if (text.length() > longestText)
                return false;
            (id == scaleId ? read.scaleText : read.mapText) = text;
        }
        else if (id == scaleNameId || id == mapNameId)
        {
            if (text.length() > longestName || text.containsAnyOf ("\r\n"))
                return false;
            (id == scaleNameId ? read.scaleName : read.mapName) = text;
        }
        else
        {
            return false;
        }
    }
    // A name needs its text, but a text may go unnamed, since build has a label for that case.
    if ((read.scaleName.isNotEmpty() && read.scaleText.isEmpty()) || (read.mapName.isNotEmpty() && read.mapText.isEmpty()))
        return false;

    // The table is thrown away: building it proves that the stored texts parse before result is
    // replaced.
    tuning::Table table;
    juce::String reason;
    if (! read.build (table, reason))
        return false;
    result = read;
    return true;
}
} // namespace celvane

celvane::SessionTuning CelvaneProcessor::tuning() const
{
    // The lock covers the copy, so a concurrent retune cannot replace the strings halfway through
    // it.
    const juce::ScopedLock lock (stateLock);
    return sessionTuning;
}

bool CelvaneProcessor::retune (const celvane::SessionTuning& next, juce::String& reason)
{
    tuning::Table table;
    // The same length limit as in fromTree, so that a tuning accepted here can also be restored
    // from a saved session.
    if (next.scaleText.length() > celvane::SessionTuning::longestText
        || next.mapText.length() > celvane::SessionTuning::longestText)
    {
        reason = "The tuning file is too long";
        return false;
    }
    if (! next.build (table, reason))
        return false;

    auto kept = next;
    // Names are trimmed to what fromTree accepts instead of being refused: line breaks go first,
    // then the excess length.
    kept.scaleName = kept.scaleName.removeCharacters ("\r\n").substring (0, celvane::SessionTuning::longestName);
    kept.mapName = kept.mapName.removeCharacters ("\r\n").substring (0, celvane::SessionTuning::longestName);
    if (kept.scaleText.isEmpty())
        kept.scaleName.clear();
    if (kept.mapText.isEmpty())
        kept.mapName.clear();
    // One bit per key across two 64-bit words, so numKeys must not exceed 128. Key 69 is bit 5 of
    // the second word.
    std::uint64_t silent[2] {};
    for (int key = 0; key < tuning::Table::numKeys; ++key)
        if (! (table.hz[(std::size_t) key] > 0.0f)) // NaN too: a key that cannot sound is marked silent
            silent[key / 64] |= std::uint64_t { 1 } << (key % 64);

    // Settings, table and silent keys change under one lock, so two retunes cannot mix their
    // results. The revision is raised last: a thread that sees the new count also finds the masks
    // stored before it.
    const juce::ScopedLock lock (stateLock);
    sessionTuning = kept;
    tuningExchange.publish (table);
    silentKeys[0].store (silent[0]);
    silentKeys[1].store (silent[1]);
    tuningRevision.fetch_add (1);
    return true;
}
