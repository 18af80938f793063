/*
 * Turns a sound's state, name and family into the bytes of a VST3 preset file and back. make()
 * works out every chunk's offset before writing, because the header names the position of a list
 * that comes last. write() puts those bytes on disk through a temporary file. read() goes the
 * other way: it checks the header, follows the offset to the list and visits each entry, giving up
 * on the whole file at the first broken rule. Both directions share the size constants and
 * classId(), so a change to either alters which files are accepted.
 */
#include "Vst3Preset.h"

#include "XmlFiles.h"

namespace celvane::vst3Preset
{
namespace
{
// The file: "VST3", version, class ID, the chunk list's offset, the chunks, then the list itself
// ("List", a count, and per chunk its four-letter ID, offset and size); numbers little-endian.
constexpr int formatVersion = 1;
constexpr size_t classIdSize = 32;
// 48 bytes; the list offset is the last field and so starts at byte 40, where read() looks for it.
constexpr size_t headerSize = 4 + 4 + classIdSize + 8;
constexpr size_t listEntrySize = 4 + 8 + 8;
constexpr int mostChunks = 64;
// make() writes seven elements, the root and six attributes, so its own files stay well below
// this.
constexpr int mostMetadataElements = 64;

void appendInt32 (juce::MemoryOutputStream& out, juce::int32 value) { out.writeInt (value); }
void appendInt64 (juce::MemoryOutputStream& out, juce::int64 value) { out.writeInt64 (value); }

// This and the two readers below check no bounds: the caller must first prove that the bytes lie
// inside the block.
juce::int32 int32At (const juce::MemoryBlock& block, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

juce::int64 int64At (const juce::MemoryBlock& block, size_t offset)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (block.getData()) + offset);
}

juce::String textAt (const juce::MemoryBlock& block, size_t offset, size_t size)
{
    return juce::String (static_cast<const char*> (block.getData()) + offset, size);
}

// Going through the unsigned type keeps a code with its top bit set at eight digits instead of
// sign-extending it to sixteen. Small values are padded: 4a becomes 0000004A.
juce::String hex8 (juce::uint32 value) { return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8).toUpperCase(); }

/** The metadata hosts show: Steinberg's attribute names, the family under MusicalCategory and Family. */
juce::String metadata (const Contents& contents)
{
    juce::XmlElement info ("MetaInfo");
    auto attribute = [&info] (const char* id, const juce::String& value) {
        auto* element = info.createNewChildElement ("Attr");
        element->setAttribute ("id", id);
        element->setAttribute ("value", value);
        element->setAttribute ("type", "string");
        element->setAttribute ("flags", "writeProtected");
    };
    attribute ("MediaType", "VstPreset");
    attribute ("PlugInName", JucePlugin_Name);
    attribute ("PlugInCategory", "Instrument|Synth");
    attribute ("Name", contents.name);
    attribute ("MusicalCategory", contents.family);
    // read() takes the family back from MusicalCategory alone, so the two must carry the same
    // value.
    attribute ("Family", contents.family);
    return info.toString();
}
} // namespace

juce::String classId()
{
    // The framework's VST3 class ID for a plug-in that does not replace a VST2 one: two fixed words,
    // then the manufacturer and plug-in codes.
    return "ABCDEF01" "9182FAEB" + hex8 ((juce::uint32) JucePlugin_ManufacturerCode) + hex8 ((juce::uint32) JucePlugin_PluginCode);
}

juce::MemoryBlock make (const Contents& contents)
{
    // Built before anything is written, since its length decides the list offset in the header.
    const auto info = metadata (contents);
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    appendInt32 (out, formatVersion);
    out.write (classId().toRawUTF8(), classIdSize);
    const auto componentOffset = (juce::int64) headerSize;
    const auto componentSize = (juce::int64) contents.componentState.getSize();
    const auto infoOffset = componentOffset + componentSize;
    // Counts bytes, not characters: an accented letter in the name can take two, and a character
    // count would put the list offset too low.
    const auto infoSize = (juce::int64) info.getNumBytesAsUTF8();
    // With 100 bytes of state and 300 of metadata, the state starts at 48, the metadata at 148 and
    // the list at 448.
    const auto listOffset = infoOffset + infoSize;
    appendInt64 (out, listOffset);
    out.write (contents.componentState.getData(), contents.componentState.getSize());
    out.write (info.toRawUTF8(), (size_t) infoSize);

    const std::tuple<const char*, juce::int64, juce::int64> chunks[] = {
        { "Comp", componentOffset, componentSize },
        { "Cont", listOffset, 0 }, // the controller keeps no state of its own
        { "Info", infoOffset, infoSize },
    };
    out.write ("List", 4);
    appendInt32 (out, (juce::int32) std::size (chunks));
    for (const auto& [id, offset, size] : chunks)
    {
        out.write (id, 4);
        appendInt64 (out, offset);
        appendInt64 (out, size);
    }
    return out.getMemoryBlock();
}

bool write (const juce::File& file, const Contents& contents)
{
    if (file.isDirectory() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;
    const auto bytes = make (contents);
    juce::TemporaryFile temporary (file);
    return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
           && temporary.overwriteTargetFileWithTemporary();
}

std::optional<Contents> read (const juce::MemoryBlock& file)
{
    const auto size = file.getSize();
    // The size test comes first, so the fixed header fields read after it lie inside the block.
    if (size < headerSize || textAt (file, 0, 4) != "VST3" || int32At (file, 4) < 1
        || textAt (file, 8, classIdSize) != classId())
        return std::nullopt;
    const auto listOffset = int64At (file, 40);
    // The size is at least 48 here, so taking 8 off cannot wrap; those 8 bytes are the list's mark
    // and count.
    if (listOffset < (juce::int64) headerSize || (juce::uint64) listOffset > size - 8)
        return std::nullopt;
    const auto list = (size_t) listOffset;
    const auto count = int32At (file, list + 4);
    // Dividing the remaining bytes avoids a product that could overflow: a 516-byte file with its
    // list at 448 has 60 bytes left after the mark and count, room for exactly three entries.
    if (textAt (file, list, 4) != "List" || count < 1 || count > mostChunks
        || (size - list - 8) / listEntrySize < (size_t) count)
        return std::nullopt;

    Contents contents;
    int components = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto entry = list + 8 + (size_t) i * listEntrySize;
        const auto id = textAt (file, entry, 4);
        const auto offset = int64At (file, entry + 4);
        const auto chunkSize = int64At (file, entry + 12);
        // The offset is tested before it is subtracted, or the difference would wrap. Comparing
        // the chunk size with what is left avoids adding two large numbers. An empty chunk at the
        // very end of the file passes.
        if (offset < 0 || chunkSize < 0 || (juce::uint64) offset > size || (juce::uint64) chunkSize > size - (size_t) offset)
            return std::nullopt;
        const auto* data = static_cast<const char*> (file.getData()) + offset;
        if (id == "Comp")
        {
            if (++components > 1)
                return std::nullopt;
            contents.componentState.replaceAll (data, (size_t) chunkSize);
        }
        else if (id == "Info" && chunkSize > 0)
        {
            // Metadata that is present but does not parse refuses the whole file, while a missing
            // or empty chunk just leaves name and family empty.
            auto info = xml::parse (data, (size_t) chunkSize, mostMetadataElements);
            if (info == nullptr || ! info->hasTagName ("MetaInfo"))
                return std::nullopt;
            for (auto* attribute : info->getChildWithTagNameIterator ("Attr"))
            {
                const auto attributeId = attribute->getStringAttribute ("id");
                if (attributeId == "Name")
                    contents.name = attribute->getStringAttribute ("value");
                else if (attributeId == "MusicalCategory")
                    contents.family = attribute->getStringAttribute ("value");
            }
        }
    }
    // Catches a list without any component chunk; a second one was already refused in the loop.
    if (components != 1)
        return std::nullopt;
    return contents;
}
} // namespace celvane::vst3Preset
