// The user's library in the window, as a user drives it: "Save" opens the save panel, Return saves
// with a name, family, description and tags, a taken name is replaced only when confirmed, the sound
// is found again by its tag in a new instance, "<" and ">" step into the user's sounds, the library's
// rename, duplicate and delete, and the edited mark through edits, saves, undo and A/B.
#include <gtest/gtest.h>

#include "content/Bank.h"
#include "files/UserData.h"
#include "processor/HostPresets.h"
#include "support/EditorWindow.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
constexpr int bankSize = celvane::numFactorySounds;

struct UserLibrary : EditorWindow
{
    void typeReturn (juce::TextEditor& field)
    {
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        probe.awaitLibrary();
    }
    /** Opens the save panel and fills its fields. */
    void fill (const juce::String& name, const juce::String& family, const juce::String& tags)
    {
        if (! probe.savePanel().isVisible())
            press (probe.save());
        auto& panel = probe.savePanel();
        panel.nameField.setText (name, true);
        panel.familyBox.setText (family, juce::dontSendNotification);
        panel.descriptionField.setText ("Made for the test", true);
        panel.tagsField.setText (tags, true);
    }
    juce::String shown() { return probe.soundMenu().getText(); }
    void tick() { editor->updateIndicators(); }
};
} // namespace

TEST_F (UserLibrary, ReturnSavesToTheLibraryAndANewInstanceFindsTheSoundByATag)
{
    probe.selectSound (41);
    setParameter (processor, "cutoff", 2345.0f);
    const auto values = processor.readValues();

    press (probe.save());
    auto& panel = probe.savePanel();
    ASSERT_TRUE (panel.isVisible());
    EXPECT_TRUE (probe.save().getToggleState());
    EXPECT_EQ (panel.nameField.getText(), celvane::bank()[40].name);  // starts from the loaded sound
    EXPECT_EQ (panel.familyBox.getText(), celvane::bank()[40].family); // and its family
    EXPECT_FALSE (sounds.exists()); // made only when something is saved

    fill ("Glass Harbour", "Harbour pads", "misty, wide  misty");
    panel.authorField.setText ("Test author", true);
    typeReturn (panel.nameField);
    EXPECT_FALSE (panel.isVisible());
    const auto file = sounds.getChildFile ("Glass Harbour.clv");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.soundName(), "Glass Harbour");
    EXPECT_EQ (shown(), "Glass Harbour"); // saved: no edited mark
    EXPECT_EQ (probe.status(), "Saved to your library: Glass Harbour.");
    EXPECT_EQ (probe.description(), "Made for the test");
    EXPECT_EQ (probe.library().currentEntry(), bankSize); // listed and marked at once

    // Another instance, another window: the library finds it by a tag and loads it exactly.
    CelvaneProcessor second;
    CelvaneEditor secondEditor (second);
    CelvaneEditorProbe other { secondEditor };
    other.browse().triggerClick();
    pump();
    other.awaitLibrary();
    other.library().query.setText ("MISTY", true);
    pump();
    ASSERT_EQ (other.library().shownRows().size(), 1u);
    const auto& entry = other.library().allEntries()[(size_t) other.library().shownRows()[0]];
    EXPECT_EQ (entry.name, "Glass Harbour");
    EXPECT_EQ (entry.family, "Harbour pads");
    EXPECT_EQ (entry.tags, (juce::StringArray { "misty", "wide" }));
    other.library().choose (0);
    EXPECT_EQ (second.readValues(), values);
    EXPECT_EQ (second.soundName(), "Glass Harbour");
    EXPECT_FALSE (second.edited());

    // The family is offered in the next save, after the factory's.
    press (probe.save());
    const auto& box = probe.savePanel().familyBox;
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), "Harbour pads");
    EXPECT_EQ (probe.savePanel().familyBox.getText(), "Harbour pads");
    EXPECT_EQ (probe.savePanel().tagsField.getText(), "misty wide");
}

TEST_F (UserLibrary, ATakenNameIsReplacedOnlyAfterASecondReturn)
{
    probe.selectSound (3);
    fill ("Twice", "Mine", "first");
    typeReturn (probe.savePanel().nameField);
    const auto file = sounds.getChildFile ("Twice.clv");
    ASSERT_TRUE (file.existsAsFile());
    const auto before = file.loadFileAsString();

    probe.selectSound (9);
    fill ("Twice", "Mine", "second");
    auto& panel = probe.savePanel();
    typeReturn (panel.tagsField);
    EXPECT_TRUE (panel.isVisible()); // asked, not saved
    EXPECT_EQ (panel.pendingReplace(), "Twice");
    EXPECT_EQ (panel.saveButton.getButtonText(), "Replace");
    EXPECT_TRUE (panel.message().contains ("Press Return or Replace to replace it"));
    EXPECT_EQ (file.loadFileAsString(), before);

    // Changing the name takes the question back.
    panel.nameField.setText ("Twice!", true);
    pump();
    EXPECT_EQ (panel.pendingReplace(), "");
    EXPECT_EQ (panel.saveButton.getButtonText(), "Save");
    panel.nameField.setText ("Twice", true);
    pump();
    typeReturn (panel.nameField);
    EXPECT_EQ (file.loadFileAsString(), before);
    press (panel.saveButton); // the confirming click
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (file.loadFileAsString().contains ("tags=\"second\""));
    EXPECT_EQ (probe.userSounds().size(), 1u);

    // An empty name saves nothing; Escape closes the panel.
    press (probe.save());
    panel.nameField.setText ("  ", true);
    typeReturn (panel.nameField);
    EXPECT_EQ (panel.message(), "Type a name for the sound.");
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &panel.nameField));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (probe.save().getToggleState());
}

TEST_F (UserLibrary, PreviousAndNextStepFromTheFactoryBankIntoTheUsersSoundsAndBack)
{
    for (const auto* name : { "Alpha", "Beta" })
    {
        probe.selectSound (5);
        fill (name, "Mine", "");
        typeReturn (probe.savePanel().nameField);
    }
    probe.selectSound (bankSize);
    press (probe.next());
    EXPECT_EQ (processor.soundName(), "Alpha");
    press (probe.next());
    EXPECT_EQ (processor.soundName(), "Beta");
    press (probe.next()); // wraps to the first factory sound
    EXPECT_EQ (processor.factoryIndex.load(), 0);
    press (probe.previous());
    EXPECT_EQ (processor.soundName(), "Beta");
    press (probe.previous());
    EXPECT_EQ (processor.soundName(), "Alpha");
    press (probe.previous());
    EXPECT_EQ (processor.factoryIndex.load(), bankSize - 1);
}

TEST_F (UserLibrary, RenameDuplicateAndDeleteFromTheListFollowTheFiles)
{
    probe.selectSound (12);
    fill ("Lantern", "Mine", "amber");
    typeReturn (probe.savePanel().nameField);
    EXPECT_TRUE (celvane::hostPresets::vst3File ("Lantern").existsAsFile());
    EXPECT_TRUE (celvane::hostPresets::lv2Bundle ("Lantern").isDirectory());
    setParameter (processor, "cutoff", 999.0f); // edited, then renamed: still edited
    tick();
    EXPECT_EQ (shown(), "Lantern *");

    press (probe.browse());
    auto& library = probe.library();
    library.renameEntry (bankSize, "Beacon");
    probe.awaitLibrary();
    EXPECT_FALSE (sounds.getChildFile ("Lantern.clv").exists());
    EXPECT_TRUE (sounds.getChildFile ("Beacon.clv").existsAsFile());
    EXPECT_EQ (processor.soundName(), "Beacon"); // the loaded sound takes its new name
    EXPECT_EQ (shown(), "Beacon *");
    EXPECT_EQ (library.statusText(), "Renamed to Beacon.");
    // The host's preset lists follow.
    EXPECT_FALSE (celvane::hostPresets::vst3File ("Lantern").exists());
    EXPECT_FALSE (celvane::hostPresets::lv2Bundle ("Lantern").exists());
    EXPECT_TRUE (celvane::hostPresets::vst3File ("Beacon").existsAsFile());
    EXPECT_TRUE (celvane::hostPresets::lv2Bundle ("Beacon").isDirectory());

    library.duplicateEntry (bankSize);
    probe.awaitLibrary();
    ASSERT_EQ (probe.userSounds().size(), 2u);
    EXPECT_EQ (probe.userSounds()[0].name, "Beacon copy"); // sorted by file name: " " before "."
    EXPECT_EQ (probe.userSounds()[0].details.tags, juce::StringArray { "amber" });
    EXPECT_TRUE (celvane::hostPresets::vst3File ("Beacon copy").existsAsFile());
    EXPECT_EQ (probe.library().currentEntry(), bankSize + 1); // the loaded sound stays marked

    library.deleteEntry (bankSize);
    probe.awaitLibrary();
    EXPECT_FALSE (sounds.getChildFile ("Beacon copy.clv").exists());
    ASSERT_EQ (probe.userSounds().size(), 1u);
    EXPECT_EQ (library.statusText(), "Deleted Beacon copy.");
    EXPECT_FALSE (celvane::hostPresets::vst3File ("Beacon copy").exists());
    EXPECT_FALSE (celvane::hostPresets::lv2Bundle ("Beacon copy").exists());
    EXPECT_TRUE (celvane::hostPresets::vst3File ("Beacon").existsAsFile());

    // Factory entries have no file to rename or delete.
    library.deleteEntry (0);
    library.renameEntry (1, "Mine now");
    probe.awaitLibrary();
    EXPECT_EQ (library.allEntries()[1].name, celvane::bank()[1].name);

    // A file dropped in from outside appears the next time the library opens.
    ASSERT_TRUE (sounds.getChildFile ("Outside").createDirectory()
                 && sounds.getChildFile ("Beacon.clv").copyFileTo (sounds.getChildFile ("Outside/Copied.clv")));
    press (probe.browse());
    press (probe.browse());
    EXPECT_EQ (probe.userSounds().size(), 2u);
}

TEST_F (UserLibrary, TheEditedMarkFollowsEditsSavesUndoAndComparison)
{
    probe.selectSound (21);
    const auto name = celvane::bank()[20].name;
    EXPECT_EQ (shown(), name);

    auto& cutoff = *processor.parameters.getParameter ("cutoff");
    const auto original = cutoff.getValue();
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (original * 0.5f);
    cutoff.endChangeGesture();
    probe.history().settle();
    tick();
    EXPECT_EQ (shown(), juce::String (name) + " *");

    // The output level belongs to the session, not the sound.
    setParameter (processor, "master", -20.0f);
    tick();
    EXPECT_EQ (shown(), juce::String (name) + " *");

    press (probe.undo());
    EXPECT_EQ (shown(), name);
    press (probe.redo());
    EXPECT_EQ (shown(), juce::String (name) + " *");

    // A/B: B starts as a copy (edited too); a fresh sound in B, then back to the edited A.
    press (probe.compareB());
    EXPECT_EQ (shown(), juce::String (name) + " *");
    probe.selectSound (30);
    EXPECT_EQ (shown(), celvane::bank()[29].name);
    press (probe.compareA());
    EXPECT_EQ (shown(), juce::String (name) + " *");
    press (probe.compareB());
    EXPECT_EQ (shown(), celvane::bank()[29].name);
    press (probe.compareA());

    // Undo after loading another sound returns to the edited one, marked.
    probe.selectSound (50);
    EXPECT_EQ (shown(), celvane::bank()[49].name);
    press (probe.undo());
    EXPECT_EQ (shown(), juce::String (name) + " *");

    // The mark travels in the host's session.
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    CelvaneProcessor reopened;
    reopened.setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_TRUE (reopened.edited());

    // Saving clears it; the saved sound opens unedited.
    fill ("Kept", "Mine", "");
    typeReturn (probe.savePanel().nameField);
    EXPECT_EQ (shown(), "Kept");
    CelvaneProcessor fresh;
    ASSERT_TRUE (fresh.readPatch (sounds.getChildFile ("Kept.clv")));
    EXPECT_FALSE (fresh.edited());
}
