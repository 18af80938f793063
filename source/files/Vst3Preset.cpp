// The .vstpreset format: "VST3", a format version, the class ID as text, the offset of the chunk
// list; the chunks; then the list: "List", a count, and per chunk its four-letter ID, offset and size.
// Numbers are little-endian.
#include "Vst3Preset.h"

#include "XmlFiles.h"

namespace celvane::vst3Preset
{
namespace
{
constexpr juce::int32 formatVersion = 1;
constexpr size_t classIdLength = 32;
constexpr size_t headerSize = 4 + 4 + classIdLength + 8;
constexpr size_t entrySize = 4 + 8 + 8;
constexpr juce::int32 mostChunks = 32;
constexpr int mostInfoElements = 64;

juce::String hex8 (juce::uint32 value) { return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8).toUpperCase(); }

juce::String metaInfo (const Contents& contents)
{
    juce::XmlElement info ("MetaInfo");
    const std::pair<const char*, juce::String> attributes[] = {
        { "MediaType", "VstPreset" },        { "PlugInName", JucePlugin_Name },
        { "PlugInCategory", "Instrument|Synth" }, { "Name", contents.name },
        { "MusicalCategory", contents.family }, { "Family", contents.family },
    };
    for (const auto& [id, value] : attributes)
    {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    }
    return info.toString();
}

juce::uint32 uint32At (const char* data) { return juce::ByteOrder::littleEndianInt (data); }
juce::int64 int64At (const char* data) { return (juce::int64) juce::ByteOrder::littleEndianInt64 (data); }
} // namespace

juce::String classId()
{
    // The framework's component class ID when no VST2 plug-in is replaced: two fixed words, then the
    // manufacturer and plug-in codes.
    return "ABCDEF01" "9182FAEB" + hex8 ((juce::uint32) JucePlugin_ManufacturerCode) + hex8 ((juce::uint32) JucePlugin_PluginCode);
}

juce::MemoryBlock make (const Contents& contents)
{
    const auto info = metaInfo (contents);
    const auto infoBytes = (juce::int64) info.getNumBytesAsUTF8();
    const auto componentOffset = (juce::int64) headerSize;
    const auto componentBytes = (juce::int64) contents.componentState.getSize();
    const auto controllerOffset = componentOffset + componentBytes;
    const auto infoOffset = controllerOffset; // the controller state is empty
    const auto listOffset = infoOffset + infoBytes;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (classId().toRawUTF8(), classIdLength);
    out.writeInt64 (listOffset);
    out.write (contents.componentState.getData(), contents.componentState.getSize());
    out.write (info.toRawUTF8(), (size_t) infoBytes);
    out.write ("List", 4);
    out.writeInt (3);
    const std::tuple<const char*, juce::int64, juce::int64> chunks[] = {
        { "Comp", componentOffset, componentBytes }, { "Cont", controllerOffset, 0 }, { "Info", infoOffset, infoBytes }
    };
    for (const auto& [id, offset, size] : chunks)
    {
        out.write (id, 4);
        out.writeInt64 (offset);
        out.writeInt64 (size);
    }
    return out.getMemoryBlock();
}

bool write (const juce::File& file, const Contents& contents)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;
    const auto bytes = make (contents);
    juce::TemporaryFile temporary (file);
    return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) && temporary.overwriteTargetFileWithTemporary();
}

std::optional<Contents> read (const juce::MemoryBlock& file)
{
    const auto size = (juce::int64) file.getSize();
    const auto* data = static_cast<const char*> (file.getData());
    if (size < (juce::int64) headerSize || std::memcmp (data, "VST3", 4) != 0
        || juce::String (data + 8, classIdLength) != classId())
        return {};
    const auto listOffset = int64At (data + 8 + classIdLength);
    if (listOffset < (juce::int64) headerSize || listOffset > size - 8 || std::memcmp (data + listOffset, "List", 4) != 0)
        return {};
    const auto count = (juce::int32) uint32At (data + listOffset + 4);
    if (count < 1 || count > mostChunks || listOffset + 8 + (juce::int64) count * (juce::int64) entrySize > size)
        return {};

    Contents contents;
    int components = 0;
    for (juce::int32 i = 0; i < count; ++i)
    {
        const auto* entry = data + listOffset + 8 + (size_t) i * entrySize;
        const auto offset = int64At (entry + 4);
        const auto length = int64At (entry + 12);
        // Every chunk lies between the header and the list.
        if (offset < (juce::int64) headerSize || length < 0 || offset > listOffset || length > listOffset - offset)
            return {};
        const juce::String id (entry, 4);
        if (id == "Comp")
        {
            ++components;
            contents.componentState = juce::MemoryBlock (data + offset, (size_t) length);
        }
        else if (id == "Info")
        {
            if (auto info = xml::parse (data + offset, (size_t) length, mostInfoElements))
                for (auto* attribute : info->getChildWithTagNameIterator ("Attr"))
                {
                    const auto key = attribute->getStringAttribute ("id");
                    if (key == "Name")
                        contents.name = attribute->getStringAttribute ("value");
                    else if (key == "Family")
                        contents.family = attribute->getStringAttribute ("value");
                }
        }
    }
    if (components != 1)
        return {};
    return contents;
}
} // namespace celvane::vst3Preset
