// The .vstpreset writer and reader: what the writer makes reads back whole, and damaged or foreign
// files are refused before anything of them is used.
#include <gtest/gtest.h>

#include <functional>

#include "files/Vst3Preset.h"

namespace
{
using celvane::vst3Preset::Contents;

// The state holds zero bytes on purpose, so sizeof gives its length: 12 characters and the closing
// zero make 13 bytes, where strlen would stop after 5. The ampersand and quotes in the family have
// to survive being escaped in the XML metadata.
Contents sample()
{
    Contents contents;
    const char state[] = "VC2!\x05\0\0\0<a/>";
    contents.componentState.append (state, sizeof (state));
    contents.name = "Blue Opal";
    contents.family = "Glass keys & \"bells\"";
    return contents;
}

// Writes eight little-endian bytes whatever the machine's own order. The cast to unsigned keeps
// the bits, so -1 becomes eight 0xFF bytes.
void setInt64 (juce::MemoryBlock& block, size_t offset, juce::int64 value)
{
    const auto little = juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
    block.copyFrom (&little, offset, sizeof (little));
}

// The header is 4 bytes of magic, 4 of version and 32 of class ID, so the chunk list's offset
// stands at 4 + 4 + 32 = 40 and the data begins at 48.
size_t listOffset (const juce::MemoryBlock& block)
{
    return (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (block.getData()) + 40);
}
} // namespace

TEST (Vst3PresetFiles, WhatIsWrittenReadsBackWithItsMetadata)
{
    const auto file = celvane::vst3Preset::make (sample());
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()), 4), "VST3");
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 8, 32), celvane::vst3Preset::classId());
    EXPECT_EQ (celvane::vst3Preset::classId(), "ABCDEF019182FAEB59656C76436C766E"); // the one the VST3 build registers

    const auto read = celvane::vst3Preset::read (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->componentState, sample().componentState);
    EXPECT_EQ (read->name, "Blue Opal");
    EXPECT_EQ (read->family, "Glass keys & \"bells\"");
}

TEST (Vst3PresetFiles, DamagedOrForeignFilesAreRefused)
{
    const auto good = celvane::vst3Preset::make (sample());
    // The list is a 4-byte ID, a 4-byte count and 20-byte entries of ID (4), offset (8) and size
    // (8). So + 4 is the count, + 8 the first entry's ID, + 8 + 4 + 8 its size and + 8 + 20 the
    // second entry's ID. A size of -1 matters because offset plus size, 48 - 1 = 47, still lies
    // inside the file. The metadata follows the 13-byte state, so 48 + 13 + 1 = 62 is its second
    // character.
    const std::pair<const char*, std::function<void (juce::MemoryBlock&)>> cases[] = {
        { "empty", [] (juce::MemoryBlock& b) { b.setSize (0); } },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (30); } },
        { "cut inside the list", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 5); } },
        { "another format", [] (juce::MemoryBlock& b) { b[0] = 'X'; } },
        { "another plug-in", [] (juce::MemoryBlock& b) { b[8] = '0'; } },
        { "list beyond the end", [] (juce::MemoryBlock& b) { setInt64 (b, 40, (juce::int64) b.getSize()); } },
        { "negative list offset", [] (juce::MemoryBlock& b) { setInt64 (b, 40, -8); } },
        { "a chunk past the end", [] (juce::MemoryBlock& b) { setInt64 (b, listOffset (b) + 8 + 4 + 8, (juce::int64) 1 << 40); } },
        { "a chunk of negative size", [] (juce::MemoryBlock& b) { setInt64 (b, listOffset (b) + 8 + 4 + 8, -1); } },
        { "no component chunk", [] (juce::MemoryBlock& b) { b[listOffset (b) + 8] = 'X'; } },
        { "two component chunks", [] (juce::MemoryBlock& b) { b.copyFrom ("Comp", listOffset (b) + 8 + 20, 4); } },
        { "a count beyond the list", [] (juce::MemoryBlock& b) { b[listOffset (b) + 4] = 9; } },
        { "metadata that is not XML", [] (juce::MemoryBlock& b) { b[48 + sample().componentState.getSize() + 1] = '<'; } },
    };
    for (const auto& [what, damage] : cases)
    {
        // Every case damages a fresh copy, because listOffset needs an intact header to find the
        // list.
        auto file = good;
        damage (file);
        EXPECT_FALSE (celvane::vst3Preset::read (file).has_value()) << what;
    }
}

TEST (Vst3PresetFiles, WritingGoesThroughATemporaryFileAndMakesTheFolder)
{
    juce::TemporaryFile folder;
    // Neither the temporary folder nor "Presets" exists yet, so write has to create both levels.
    const auto target = folder.getFile().getChildFile ("Presets").getChildFile ("Blue Opal.vstpreset");
    ASSERT_TRUE (celvane::vst3Preset::write (target, sample()));
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, celvane::vst3Preset::make (sample()));
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1); // no temporary left

    // A folder where the file should be: nothing is written, and the folder stays.
    const auto blocked = folder.getFile().getChildFile ("Blocked.vstpreset");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    // A file inside keeps the folder from being removed by a plain, non-recursive delete.
    ASSERT_TRUE (blocked.getChildFile ("kept").replaceWithText ("kept"));
    EXPECT_FALSE (celvane::vst3Preset::write (blocked, sample()));
    EXPECT_TRUE (blocked.isDirectory());
    // Needed because TemporaryFile's own clean-up does not remove a folder that still has
    // contents.
    folder.getFile().deleteRecursively();
}
