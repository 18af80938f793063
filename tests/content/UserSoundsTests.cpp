// The user's sound files on disk: where the folder is, what a file says about itself, why a file
// cannot be loaded, the background reading of a folder of many and of hostile files, and the
// library's file operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "content/UserSounds.h"
#include "files/UserData.h"
#include "processor/CelvaneProcessor.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;
namespace user = celvane::userSounds;

namespace
{
struct UserSounds : testing::Test
{
    TemporaryFolder folder;
    celvane::userData::ScopedRoot userData { folder.file ("Yelvo Audio/Celvane") };
    juce::File sounds = folder.file ("Yelvo Audio/Celvane/Sounds");
    CelvaneProcessor processor;

    juce::File save (const juce::String& path, const user::Details& details = {})
    {
        const auto file = sounds.getChildFile (path);
        EXPECT_TRUE (processor.writePatch (file, details));
        return file;
    }
    juce::File write (const juce::String& path, const juce::String& text)
    {
        const auto file = sounds.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }
    /** A file saved by the instrument, with one change made to its text. */
    juce::File edited (const juce::String& name, const juce::String& from, const juce::String& to)
    {
        const auto file = save (name + ".clv");
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.contains (from)) << from;
        file.replaceWithText (text.replace (from, to));
        return file;
    }
};
} // namespace

TEST (UserSoundFolder, FollowsTheDataHomeAndIgnoresARelativeOne)
{
    const juce::File home ("/home/musician");
    const struct
    {
        const char* dataHome;
        const char* expected;
    } cases[] = {
        { "/data/me", "/data/me/Yelvo Audio/Celvane/Sounds" },
        { "", "/home/musician/.local/share/Yelvo Audio/Celvane/Sounds" },
        { "relative/share", "/home/musician/.local/share/Yelvo Audio/Celvane/Sounds" }, // not absolute: ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ (celvane::userData::soundsFolderFor (c.dataHome, home).getFullPathName(), c.expected) << c.dataHome;
}

TEST_F (UserSounds, DetailsTravelInTheFileAndLoadingIgnoresThem)
{
    processor.factory (17);
    setParameter (processor, "cutoff", 1234.0f);
    const user::Details details { "Night pads", "Slow and\nwide", "Ana Ortiz", { "warm", "slow", "Warm", "pad," } };
    const auto file = save ("Nocturne.clv", details);
    const auto values = processor.readValues();

    const auto sound = user::inspect (file);
    EXPECT_TRUE (sound.readable()) << sound.problem;
    EXPECT_EQ (sound.name, "Nocturne");
    EXPECT_EQ (sound.details.family, "Night pads");
    EXPECT_EQ (sound.details.description, "Slow and wide"); // one line in the list
    EXPECT_EQ (sound.details.author, "Ana Ortiz");
    EXPECT_EQ (sound.details.tags, (juce::StringArray { "warm", "slow", "pad" })); // each once, case ignored

    // The fields are plain root attributes, which the reader of this and every earlier version skips:
    // the file loads exactly, and a later version's unknown attribute is skipped the same way.
    auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("family=\"Night pads\"") && text.contains ("tags=\"warm slow pad\""));
    file.replaceWithText (text.replace ("<Celvane ", "<Celvane rating=\"5\" "));
    CelvaneProcessor other;
    ASSERT_TRUE (other.readPatch (file));
    EXPECT_EQ (other.readValues(), values);
    EXPECT_EQ (other.soundName(), "Nocturne");
    EXPECT_FALSE (other.edited());

    // An empty field leaves no attribute behind.
    const auto plain = save ("Plain.clv");
    EXPECT_FALSE (plain.loadFileAsString().contains ("family="));
    EXPECT_EQ (user::inspect (plain).details, user::Details {});
}

TEST_F (UserSounds, AHostileFolderIsListedWithAReasonForEveryBadFile)
{
    save ("Good.clv", { "Keys", {}, {}, { "bright" } });
    save ("A/Twin.clv");
    save ("B/Twin.clv"); // the same name twice, in two subfolders: both listed
    write ("Empty.clv", "");
    write ("Damaged.clv", "<Celvane version=\"4\"><PARAM id=");
    write ("Foreign.clv", "<?xml version=\"1.0\"?><patch><PARAM id=\"cutoff\" value=\"1\"/></patch>");
    write ("Text.clv", juce::String::repeatedString ("not xml ", 20));
    edited ("Newer", "version=\"4\"", "version=\"9\"");
    edited ("Unversioned", "version=\"4\"", "edition=\"4\"");
    edited ("Incomplete", "id=\"cutoff\"", "id=\"cutoffs\"");
    edited ("Outside", "id=\"spectrum\" value=\"", "id=\"spectrum\" value=\"1e30");
    // Larger than the instrument ever writes: refused by its size, never read into memory.
    {
        const auto huge = sounds.getChildFile ("Huge.clv");
        juce::FileOutputStream out (huge);
        const juce::MemoryBlock chunk (65536, true);
        for (int i = 0; i < 20; ++i)
            out.write (chunk.getData(), chunk.getSize());
    }
    sounds.getChildFile ("Folder.clv").createDirectory(); // a folder with the extension is no file
    ASSERT_TRUE (sounds.createSymbolicLink (sounds.getChildFile ("A/Back"), true)); // a link back up: a cycle
    sounds.getChildFile ("Gone.clv").createSymbolicLink (sounds.getChildFile ("Dangling.clv"), true); // to nothing
    // A name that is not valid UTF-8, made with the system call the framework would not make.
    const auto badName = sounds.getFullPathName().toStdString() + "/Caf\xe9\xff.clv";
    const int descriptor = ::open (badName.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE (descriptor, 0);
    ::close (descriptor);

    const auto files = user::findFiles (user::libraryFolders());
    std::map<juce::String, juce::String> problems;
    int twins = 0;
    for (const auto& file : files)
    {
        const auto sound = user::inspect (file);
        twins += sound.name == "Twin" ? 1 : 0;
        if (sound.name != "Twin")
            problems[sound.name.startsWith ("Caf") ? juce::String ("Caf") : sound.name] = sound.problem;
    }
    EXPECT_EQ (twins, 2);
    const std::map<juce::String, juce::String> expected {
        { "Good", "" },
        { "Empty", "an empty file" },
        { "Damaged", "damaged: not readable as a sound file" },
        { "Foreign", "not a Celvane sound" },
        { "Text", "damaged: not readable as a sound file" },
        { "Newer", "made by a newer version of Celvane" },
        { "Unversioned", "no format version" },
        { "Incomplete", "incomplete: no value for Low-pass" },
        { "Outside", "damaged: Spectrum is out of range" },
        { "Huge", "too large for a sound file (1.2 MB)" },
        { "Caf", "cannot be opened (a missing file or a name that is not valid text)" },
    };
    EXPECT_EQ (problems, expected);

    // What the listing calls readable, the processor loads; what it refuses, the processor refuses too.
    for (const auto& file : files)
    {
        CelvaneProcessor loader;
        EXPECT_EQ (loader.readPatch (file), user::inspect (file).readable()) << file.getFileName();
    }
}

TEST_F (UserSounds, TheScannerHandsOverEverythingInOrderAndCanBeRestartedWhileReading)
{
    for (int i = 0; i < 150; ++i)
        save ("Batch/Sound " + juce::String (i).paddedLeft ('0', 3) + ".clv");

    user::Scanner scanner;
    std::vector<user::Sound> taken;
    scanner.start (user::libraryFolders());
    scanner.start (user::libraryFolders()); // a second start stops the first reading, losing nothing
    ASSERT_TRUE (scanner.wait (20000));
    EXPECT_TRUE (scanner.take (taken));
    ASSERT_EQ (taken.size(), 150u);
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ (taken[i].name, "Sound " + juce::String ((int) i).paddedLeft ('0', 3));
    std::vector<user::Sound> again;
    EXPECT_TRUE (scanner.take (again));
    EXPECT_TRUE (again.empty()); // handed over once

    // A folder that does not exist yet is an empty library, not an error.
    sounds.deleteRecursively();
    scanner.start (user::libraryFolders());
    ASSERT_TRUE (scanner.wait (20000));
    taken.clear();
    EXPECT_TRUE (scanner.take (taken));
    EXPECT_TRUE (taken.empty());
}

TEST_F (UserSounds, RenameDuplicateAndCopyKeepTheSoundAndRefuseToOverwrite)
{
    const auto original = save ("Dawn.clv", { "Keys", "Morning", {}, { "soft" } });
    const auto other = save ("Dusk.clv");
    juce::File renamed;
    juce::String reason;

    EXPECT_FALSE (user::rename (original, "Dusk", renamed, reason)); // taken
    EXPECT_EQ (reason, "A sound named Dusk already exists.");
    EXPECT_FALSE (user::rename (original, " / ", renamed, reason));
    EXPECT_EQ (reason, "Type a name.");
    EXPECT_TRUE (original.existsAsFile() && other.existsAsFile());

    ASSERT_TRUE (user::rename (original, "Daybreak", renamed, reason)) << reason;
    EXPECT_EQ (renamed, sounds.getChildFile ("Daybreak.clv"));
    EXPECT_FALSE (original.exists());
    const auto sound = user::inspect (renamed);
    EXPECT_EQ (sound.details.tags, juce::StringArray { "soft" });
    EXPECT_TRUE (renamed.loadFileAsString().contains ("sound=\"Daybreak\""));

    // A change of case only.
    juce::File recased;
    ASSERT_TRUE (user::rename (renamed, "DAYBREAK", recased, reason)) << reason;
    EXPECT_EQ (recased.getFileName(), "DAYBREAK.clv");
    EXPECT_EQ (user::inspect (recased).details.family, "Keys");

    const auto copy = user::duplicateTarget (recased);
    EXPECT_EQ (copy.getFileName(), "DAYBREAK copy.clv");
    ASSERT_TRUE (user::copy (recased, copy, reason));
    EXPECT_EQ (user::duplicateTarget (recased).getFileName(), "DAYBREAK copy 2.clv");
    EXPECT_FALSE (user::copy (recased, copy, reason)); // never over an existing file

    // Names are cleaned into file names.
    EXPECT_EQ (user::cleanName ("  ..Pad: night/day?\n"), "Pad nightday");
    EXPECT_EQ (user::cleanName ("..."), "");
}
