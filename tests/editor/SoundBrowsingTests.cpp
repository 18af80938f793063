// The window's sound controls as a user drives them: the family menu and its ids, "<" and ">", the
// library, A/B comparison, Inspire, Evolve and Undo, Open and Save as with the files a chooser would
// return, the favourite star, and every status sentence with its lifetime. User data stays in a
// temporary folder.
#include <gtest/gtest.h>

#include "content/Bank.h"
#include "files/UserData.h"
#include "support/EditorWindow.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
constexpr int bankSize = celvane::numFactorySounds;

struct Window : EditorWindow
{
    void pick (int id) { probe.soundMenu().setSelectedId (id, juce::sendNotificationSync); }

    /** Saves the current sound as a user file (through the processor, as "Save as" does). */
    juce::File saveAs (const juce::String& name, const juce::File& where = {})
    {
        const auto file = (where == juce::File() ? sounds : where).getChildFile (name + ".clv");
        EXPECT_TRUE (processor.writePatch (file));
        return file;
    }

    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }
    celvane::SoundValues values() const { return processor.readValues(); }
};

/** The root menu's sub-menus by name, with each one's (id, text) items. */
std::vector<std::pair<juce::String, std::vector<std::pair<int, juce::String>>>> menuOf (juce::ComboBox& box)
{
    std::vector<std::pair<juce::String, std::vector<std::pair<int, juce::String>>>> menus;
    for (juce::PopupMenu::MenuItemIterator root (*box.getRootMenu()); root.next();)
    {
        auto& item = root.getItem();
        std::vector<std::pair<int, juce::String>> items;
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                items.emplace_back (sub.getItem().itemID, sub.getItem().text);
        menus.emplace_back (item.text, items);
    }
    return menus;
}

/** The user sounds of the sound menu: "My sounds", one sub-menu per family, flattened in menu order. */
std::vector<std::pair<int, juce::String>> userMenuOf (juce::ComboBox& box)
{
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator root (*box.getRootMenu()); root.next();)
        if (root.getItem().text == "My sounds" && root.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator family (*root.getItem().subMenu); family.next();)
                if (family.getItem().subMenu != nullptr)
                    for (juce::PopupMenu::MenuItemIterator sound (*family.getItem().subMenu); sound.next();)
                        items.emplace_back (sound.getItem().itemID, sound.getItem().text);
    return items;
}
} // namespace

TEST_F (Window, FamiliesAreSubMenusInBankOrderAndASplitFamilyIsOneMenu)
{
    const auto menus = menuOf (probe.soundMenu());
    ASSERT_EQ (menus.size(), 14u); // no user files yet: no "User sounds"
    EXPECT_EQ (menus.front().first, "Signal plucks");
    EXPECT_EQ (menus.back().first, "Perijove");

    int listed = 0;
    for (const auto& [family, items] : menus)
        for (const auto& [id, text] : items)
        {
            ++listed;
            const auto& sound = celvane::bank()[(size_t) id - 1];
            EXPECT_EQ (family, sound.family);
            EXPECT_EQ (text, sound.name);
        }
    EXPECT_EQ (listed, bankSize);

    const auto kicks = std::find_if (menus.begin(), menus.end(), [] (const auto& m) { return m.first == "Deep kicks"; });
    ASSERT_NE (kicks, menus.end());
    std::vector<int> ids;
    for (const auto& item : kicks->second)
        ids.push_back (item.first);
    EXPECT_EQ (ids, (std::vector<int> { 65, 66, 67, 68, 69, 70, 71, 72, 105, 106, 107, 108, 109, 110 }));
    EXPECT_EQ (kicks->second.front().second, "First Ignition");
    EXPECT_EQ (kicks->second[7].second, "Chamber Pressure");
    EXPECT_EQ (kicks->second[8].second, "Abyss Piston");
    EXPECT_EQ (kicks->second.back().second, "Black Ice 808");
}

TEST_F (Window, MenuPicksLoadFactorySoundsAndIdsThatNameNothingChangeNothing)
{
    pick (66);
    EXPECT_EQ (processor.factoryIndex.load(), 65);
    EXPECT_EQ (processor.soundName(), "Vacuum Kick");
    EXPECT_EQ (probe.soundMenu().getText(), "Vacuum Kick");
    EXPECT_EQ (probe.description(), celvane::bank()[65].description);
    EXPECT_EQ (probe.library().currentEntry(), 65);

    const auto revision = processor.soundRevision.load();
    for (int id : { 0, bankSize + 1, 1000, 1001, -3 })
    {
        probe.selectSound (id);
        EXPECT_EQ (processor.soundRevision.load(), revision) << id;
    }
    EXPECT_EQ (processor.factoryIndex.load(), 65);
}

TEST_F (Window, PreviousAndNextWrapAndStartFromAUserSoundAtTheEnds)
{
    struct Case
    {
        int start; // factory index, or -1 for a user sound
        bool next;
        int expected;
    };
    const Case cases[] = { { bankSize - 1, true, 0 }, { 0, false, bankSize - 1 }, { -1, true, 0 },
                           { -1, false, bankSize - 1 }, { 5, true, 6 }, { 5, false, 4 } };
    for (const auto& c : cases)
    {
        processor.factory (c.start < 0 ? 3 : c.start);
        if (c.start < 0)
            processor.evolve();
        ASSERT_EQ (processor.factoryIndex.load(), c.start);
        press (c.next ? probe.next() : probe.previous());
        EXPECT_EQ (processor.factoryIndex.load(), c.expected) << c.start << (c.next ? " >" : " <");
        EXPECT_EQ (probe.soundMenu().getSelectedId(), c.expected + 1);
    }
}

TEST_F (Window, UserFilesAreListedSortedInTheMenuAndTheLibraryFromBothFolders)
{
    processor.factory (4);
    sounds.getChildFile ("Nested").createDirectory();
    saveAs ("Deeper", sounds.getChildFile ("Nested")); // subfolders are the user's own way of sorting
    sounds.getChildFile ("notes.txt").replaceWithText ("not a sound");
    const auto older = saveAs ("Heirloom", folder.file ("Yelvo Audio/Celvane 4/Sounds"));
    saveAs ("Zenith");
    saveAs ("Apogee");

    press (probe.browse()); // opening the library rescans the folders
    ASSERT_TRUE (probe.library().isVisible());
    EXPECT_TRUE (probe.browse().getToggleState());
    // Sorted by full path: the previous edition's "Celvane 4" comes before "Celvane/".
    ASSERT_EQ (probe.userFiles().size(), 4);
    EXPECT_EQ (probe.userFiles()[0], older);
    EXPECT_EQ (probe.userFiles()[1], sounds.getChildFile ("Apogee.clv"));
    EXPECT_EQ (probe.userFiles()[2], sounds.getChildFile ("Nested/Deeper.clv"));
    EXPECT_EQ (probe.userFiles()[3], sounds.getChildFile ("Zenith.clv"));

    const auto menus = menuOf (probe.soundMenu());
    ASSERT_EQ (menus.back().first, "My sounds");
    EXPECT_EQ (userMenuOf (probe.soundMenu()),
               (std::vector<std::pair<int, juce::String>> { { 1001, "Heirloom" }, { 1002, "Apogee" }, { 1003, "Deeper" }, { 1004, "Zenith" } }));
    EXPECT_EQ (probe.library().allEntries().size(), (size_t) bankSize + 4);

    // The last file saved is loaded: the library marks it, so it can be starred.
    EXPECT_EQ (probe.library().currentEntry(), bankSize + 1);
    EXPECT_TRUE (probe.favourite().isEnabled());

    // Picking a user sound in the library loads it; Escape closes the library and the page returns.
    probe.library().query.setText ("apogee", true);
    pump();
    probe.library().choose (0);
    EXPECT_EQ (processor.soundName(), "Apogee");
    EXPECT_EQ (processor.factoryIndex.load(), -1);
    EXPECT_EQ (probe.description(), "From a sound file or a session, not the factory bank.") << "the banner says user sound once";
    EXPECT_TRUE (probe.library().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &probe.library()));
    EXPECT_FALSE (probe.library().isVisible());
    EXPECT_FALSE (probe.browse().getToggleState());
    EXPECT_EQ (editor->currentPage(), 5);

    // A user sound whose name matches no listed file has no library entry and no star.
    processor.evolve();
    editor->updateIndicators();
    EXPECT_EQ (probe.library().currentEntry(), -1);
    EXPECT_FALSE (probe.favourite().isEnabled());
}

TEST_F (Window, AUserFileThatFailsOrVanishedShowsOneSentenceAndKeepsTheSound)
{
    processor.factory (12);
    const auto broken = sounds.getChildFile ("Broken.clv");
    ASSERT_TRUE (sounds.createDirectory() && broken.replaceWithText ("<Celvane version=\"4\"><PARAM id="));
    const auto vanishing = saveAs ("Vanishing");
    processor.factory (12);
    const auto before = values();

    press (probe.browse());
    ASSERT_EQ (probe.userFiles().size(), 2);
    // The damaged file is listed with its reason and is never handed on to load.
    probe.library().choose (bankSize); // rows: the factory bank, then "Broken", "Vanishing"
    EXPECT_EQ (probe.library().statusText(), "Broken cannot be loaded: damaged: not readable as a sound file.");
    EXPECT_TRUE (probe.library().isVisible());
    EXPECT_EQ (values(), before);
    EXPECT_EQ (processor.factoryIndex.load(), 12);
    EXPECT_EQ (userMenuOf (probe.soundMenu()), (std::vector<std::pair<int, juce::String>> { { 1002, "Vanishing" } }));
    press (probe.browse());

    pick (14); // clears the sentence at once
    EXPECT_EQ (probe.statusTicks(), 0);
    const auto kept = values();
    ASSERT_TRUE (vanishing.deleteFile());
    pick (1002);
    EXPECT_EQ (probe.status(), "Could not open this sound.");
    EXPECT_EQ (probe.statusTicks(), 40);
    EXPECT_EQ (values(), kept);
    EXPECT_EQ (processor.soundName(), celvane::bank()[13].name);
    EXPECT_EQ (processor.factoryIndex.load(), 13);

    // The sentence lasts its ticks, then the description returns.
    for (int tick = 0; tick < 40; ++tick)
        editor->updateIndicators();
    EXPECT_EQ (probe.statusTicks(), 0);
    EXPECT_EQ (probe.status(), "");
}

TEST_F (Window, ComparisonSlotsKeepTheSoundsTheUserLeft)
{
    pick (1);
    const auto soundA = values();

    press (probe.compareB()); // the first switch keeps the sound
    EXPECT_EQ (values(), soundA);
    EXPECT_TRUE (probe.compareB().getToggleState());
    EXPECT_FALSE (probe.compareA().getToggleState());
    EXPECT_EQ (probe.copy().getButtonText(), "B > A");

    pick (20);
    const auto soundB = values();
    press (probe.compareA());
    EXPECT_EQ (values(), soundA);
    EXPECT_EQ (processor.soundName(), celvane::bank()[0].name);
    EXPECT_EQ (probe.copy().getButtonText(), "A > B");
    press (probe.compareA()); // already active: nothing happens
    EXPECT_EQ (values(), soundA);
    press (probe.compareB());
    EXPECT_EQ (values(), soundB);
    EXPECT_EQ (processor.factoryIndex.load(), 19);

    // Copy while B is active, then A sounds like B did at the copy.
    press (probe.copy());
    EXPECT_EQ (probe.status(), "Sound B copied to A.");
    EXPECT_EQ (probe.statusTicks(), 22);
    pick (40);
    press (probe.compareA());
    EXPECT_EQ (values(), soundB);
    EXPECT_EQ (probe.statusTicks(), 0);
    press (probe.copy());
    EXPECT_EQ (probe.status(), "Sound A copied to B.");
    press (probe.compareB());
    EXPECT_EQ (values(), soundB);

    // The session's output level and the pattern stay as they are across switches.
    setParameter (processor, "master", -11.0f);
    setParameter (processor, "seqLength", 7.0f);
    press (probe.compareA());
    EXPECT_FLOAT_EQ (raw ("master"), -11.0f);
    EXPECT_FLOAT_EQ (raw ("seqLength"), 7.0f);
}

TEST_F (Window, UndoRestoresTheSoundBeforeInspireOrEvolve)
{
    pick (30);
    const auto before = values();
    for (auto* change : { &probe.inspire(), &probe.evolve() })
    {
        press (*change);
        EXPECT_NE (values(), before);
        EXPECT_TRUE (probe.undo().isEnabled());
        press (probe.undo());
        EXPECT_EQ (values(), before);
        EXPECT_EQ (processor.factoryIndex.load(), 29);
        EXPECT_EQ (processor.soundName(), celvane::bank()[29].name);
    }
}

TEST_F (Window, SaveAsProposesACleanNameAndSavesASoundFileWhateverTheTypedExtension)
{
    EXPECT_EQ (probe.browseStart (false), sounds);
    processor.title ("Pad: night/day?", -1, 0.0f);
    EXPECT_EQ (probe.browseStart (true), sounds.getChildFile ("Pad nightday.clv"));

    probe.chooserReturns (true, sounds.getChildFile ("Night.wav"));
    const auto saved = sounds.getChildFile ("Night.clv");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (sounds.getChildFile ("Night.wav").exists());
    EXPECT_EQ (probe.status(), "Sound exported.");
    EXPECT_EQ (probe.statusTicks(), 42);
    EXPECT_EQ (processor.soundName(), "Night");
    EXPECT_EQ (userMenuOf (probe.soundMenu()), (std::vector<std::pair<int, juce::String>> { { 1001, "Night" } }));
    EXPECT_EQ (probe.library().currentEntry(), bankSize); // listed and marked at once

    // Cancelling changes nothing at all.
    const auto revision = processor.soundRevision.load();
    probe.chooserReturns (true, {});
    probe.chooserReturns (false, {});
    EXPECT_EQ (processor.soundRevision.load(), revision);
    EXPECT_EQ (probe.statusTicks(), 42);
}

TEST_F (Window, AFailedSaveLeavesTheOldFileWholeAndTheSoundAsItWas)
{
    pick (8);
    const auto old = saveAs ("Keeper");
    const auto oldBytes = old.loadFileAsString();
    pick (9);
    const auto revision = processor.soundRevision.load();

    // A folder that cannot be made (a file stands in its place), and a target whose temporary file
    // beside it cannot be created (its name would exceed the file system's limit).
    const auto blocker = folder.file ("Blocker");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    const auto longName = sounds.getChildFile (juce::String::repeatedString ("k", 246) + ".clv");
    ASSERT_TRUE (longName.appendText (oldBytes)); // written in place: a temporary file beside it could not be
    for (const auto& target : { blocker.getChildFile ("Sounds/Song.clv"), longName })
    {
        probe.chooserReturns (true, target);
        EXPECT_EQ (probe.status(), "Could not read or write this sound.");
        EXPECT_EQ (probe.statusTicks(), 42);
        EXPECT_EQ (processor.soundRevision.load(), revision);
        EXPECT_EQ (processor.soundName(), celvane::bank()[8].name);
    }
    EXPECT_EQ (longName.loadFileAsString(), oldBytes);
    EXPECT_EQ (old.loadFileAsString(), oldBytes);
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (Window, OpenAppliesAGoodFileAndAFileThatDoesNotParseChangesNothing)
{
    pick (70);
    const auto file = saveAs ("Opened");
    const auto stored = values();
    pick (71);
    const auto current = values();

    const auto garbage = folder.file ("Garbage.clv");
    ASSERT_TRUE (garbage.replaceWithText ("this is no sound"));
    for (const auto& bad : { garbage, folder.file ("Missing.clv"), folder.root.getFile() })
    {
        probe.chooserReturns (false, bad);
        EXPECT_EQ (probe.status(), "Could not read or write this sound.");
        EXPECT_EQ (probe.statusTicks(), 42);
        EXPECT_EQ (values(), current);
        EXPECT_EQ (processor.factoryIndex.load(), 70);
    }

    probe.chooserReturns (false, file);
    EXPECT_EQ (probe.status(), "Sound opened.");
    EXPECT_EQ (probe.statusTicks(), 42);
    EXPECT_EQ (values(), stored);
    EXPECT_EQ (processor.soundName(), "Opened");
    EXPECT_EQ (probe.library().currentEntry(), bankSize);
}

TEST_F (Window, TheFavouriteButtonMarksTheLoadedSoundInTheFavouritesFolder)
{
    pick (3);
    ASSERT_TRUE (probe.favourite().isEnabled());
    EXPECT_FALSE (probe.favourite().getToggleState());
    press (probe.favourite());
    EXPECT_TRUE (probe.favourite().getToggleState());
    const auto marker = LibraryPanel::markerFile (folder.file ("Yelvo Audio/Celvane/Favourites"),
                                                  juce::String ("Factory/") + celvane::bank()[2].name);
    EXPECT_EQ (marker.loadFileAsString(), "1");

    pick (4);
    EXPECT_FALSE (probe.favourite().getToggleState());
    pick (3);
    EXPECT_TRUE (probe.favourite().getToggleState());
    press (probe.favourite());
    EXPECT_FALSE (probe.favourite().getToggleState());
    EXPECT_EQ (marker.loadFileAsString(), "0");
}

TEST_F (Window, HostChangesOfTheSoundReachTheMenuOnTheNextTick)
{
    processor.factory (90);
    EXPECT_NE (probe.soundMenu().getSelectedId(), 91);
    editor->updateIndicators();
    EXPECT_EQ (probe.soundMenu().getSelectedId(), 91);
    EXPECT_EQ (probe.soundMenu().getText(), celvane::bank()[90].name);
    EXPECT_EQ (probe.library().currentEntry(), 90);
}

// Every factory sound as the library lists it loads through the menu and plays a note.
TEST_F (Window, EveryFactorySoundLoadsThroughTheMenuAndSounds)
{
    constexpr int blockSize = 480;
    processor.prepareToPlay (48000.0, blockSize);
    for (int id = 1; id <= bankSize; ++id)
    {
        pick (id);
        ASSERT_EQ (processor.factoryIndex.load(), id - 1);
        processor.reset();

        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
        float peak = 0.0f;
        bool finite = true;
        // Up to a quarter of a second: long enough for the slowest attack to speak.
        for (int block = 0; block < 25 && peak < 0.003f; ++block)
        {
            auto buffer = renderBlock (processor, blockSize, block == 0 ? on : juce::MidiBuffer {});
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = buffer.getSample (channel, i);
                    finite = finite && std::isfinite (x);
                    peak = std::max (peak, std::abs (x));
                }
        }
        EXPECT_TRUE (finite) << celvane::bank()[(size_t) id - 1].name;
        EXPECT_GE (peak, 0.003f) << celvane::bank()[(size_t) id - 1].name;
    }
}
