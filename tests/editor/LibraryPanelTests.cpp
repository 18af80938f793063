// The library panel as a user drives it: search words, family and favourites filters, favourite marker
// files on disk (including ones that hold garbage or cannot be written), keys, clicks and the footer.
#include <gtest/gtest.h>

#include <set>

#include "content/Bank.h"
#include "editor/LibraryPanel.h"
#include "support/GuiHarness.h"

using namespace testing_support;

namespace
{
constexpr int bankSize = celvane::numFactorySounds;

/** A panel on a temporary favourites folder, wired as the window wires it: a pick is loaded at once,
    so the panel then highlights it. */
struct Library : testing::Test
{
    TemporaryFolder folder;
    juce::File favourites = folder.file ("Favourites");
    juce::Array<juce::File> userFiles { folder.file ("Sounds/Moonrise pad.clv"), folder.file ("Sounds/Pad.clv"),
                                        folder.file ("Sounds/Moon.clv") };
    std::unique_ptr<LibraryPanel> panel;
    std::vector<int> chosen;
    int closed = 0;
    int starsChanged = 0;

    void SetUp() override { open (favourites); }

    void open (const juce::File& storage)
    {
        panel = std::make_unique<LibraryPanel> (storage);
        panel->setSize (980, 487);
        panel->setVisible (true);
        panel->onChoose = [this] (int id) {
            chosen.push_back (id);
            panel->highlight (id);
        };
        panel->onClose = [this] { ++closed; };
        panel->onStarsChanged = [this] { ++starsChanged; };
        panel->refresh (userFiles);
    }

    /** "My sounds": the user files only. */
    void showMine()
    {
        panel->mineButton.triggerClick();
        pump();
    }

    void search (const juce::String& text)
    {
        panel->query.setText (text, true);
        pump();
    }

    std::set<juce::String> shownNames() const
    {
        std::set<juce::String> names;
        for (auto index : panel->shownRows())
            names.insert (panel->allEntries()[(size_t) index].name);
        return names;
    }

    int entryWithName (const juce::String& name) const
    {
        const auto& entries = panel->allEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        ADD_FAILURE() << "no entry " << name;
        return -1;
    }

    bool press (int keyCode) { return panel->keyPressed (juce::KeyPress (keyCode), &panel->results); }
    /** The list's own component for a shown row, which receives the pointer's clicks. */
    juce::Component& rowComponent (int row)
    {
        auto* content = panel->results.getViewport()->getViewedComponent();
        for (auto* child : content->getChildren())
            if (panel->results.getRowNumberOfComponent (child) == row)
                return *child;
        ADD_FAILURE() << "row " << row << " is not on screen";
        return *content;
    }
};

juce::StringArray familyItems (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}
} // namespace

TEST_F (Library, EntriesFamiliesAndIdsFollowTheBankThenTheUserFiles)
{
    const auto& entries = panel->allEntries();
    ASSERT_EQ (entries.size(), (size_t) bankSize + 3);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].name, "Outbound Carrier");
    EXPECT_EQ (entries[bankSize - 1].id, bankSize);
    EXPECT_EQ (entries[bankSize].id, 1001);
    EXPECT_EQ (entries[bankSize].name, "Moonrise pad");
    EXPECT_EQ (entries[bankSize].family, "My sounds");
    EXPECT_EQ (entries[bankSize].description, "");
    EXPECT_EQ (entries[bankSize + 2].id, 1003);

    const juce::StringArray factoryFamilies { "All families", "Signal plucks", "Sub engines", "Sequence bass",
                                              "Glass keys", "Soft mallets", "Orbital leads", "Polyphonic keys",
                                              "Pulse trains", "Deep kicks", "Toms and rims", "Noise percussion",
                                              "Hats and ticks", "Echo arpeggios", "Perijove" };
    auto withUser = factoryFamilies;
    withUser.add ("My sounds");
    EXPECT_EQ (familyItems (panel->familyBox), withUser);
    EXPECT_EQ (panel->familyBox.getSelectedId(), 1);

    panel->refresh (juce::Array<juce::File>());
    EXPECT_EQ (familyItems (panel->familyBox), factoryFamilies);
    EXPECT_EQ (panel->countText(), "138 of 138 sounds");
}

TEST_F (Library, AChosenFamilySurvivesARefreshOnlyWhileItExists)
{
    panel->familyBox.setSelectedId (16, juce::sendNotificationSync); // "My sounds"
    EXPECT_EQ (shownNames(), (std::set<juce::String> { "Moonrise pad", "Pad", "Moon" }));

    panel->refresh (userFiles);
    EXPECT_EQ (panel->familyBox.getText(), "My sounds");
    EXPECT_EQ (panel->shownRows().size(), 3u);

    panel->refresh (juce::Array<juce::File>());
    EXPECT_EQ (panel->familyBox.getText(), "All families");
    EXPECT_EQ (panel->shownRows().size(), (size_t) bankSize);
}

TEST_F (Library, SearchWordsMatchInAnyOrderCaseAndField)
{
    struct Case
    {
        const char* text;
        std::set<juce::String> names;
    };
    const Case cases[] = {
        { "moon  PAD", { "Moonrise pad" } },                     // both words in the name, two spaces
        { "pad moon", { "Moonrise pad" } },                       // the other order
        { "MALLET moon", { "Muted Moon" } },                      // family or description, and name
        { "moon\tsounds", { "Moonrise pad", "Moon", "Muted Moon" } }, // a tab; family or description
        { "my PAD", { "Moonrise pad", "Pad" } },                  // the user files' family
        { "Factory/", {} },                                       // the favourite key is not searched
    };
    for (const auto& c : cases)
    {
        search (c.text);
        EXPECT_EQ (shownNames(), c.names) << c.text;
    }

    search ("  \t ");
    EXPECT_EQ (panel->shownRows().size(), (size_t) bankSize + 3);

    // Words and the family filter together: "Soft mallets" holds Muted Moon, "Glass keys" does not.
    search ("moon");
    panel->familyBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (panel->familyBox.getText(), "Soft mallets");
    EXPECT_EQ (shownNames(), (std::set<juce::String> { "Muted Moon" }));
    panel->familyBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_TRUE (panel->shownRows().empty());
    EXPECT_EQ (panel->countText(), "0 of 141 sounds");
}

TEST_F (Library, NoMatchesLineIsPaintedOnlyWhenEverythingIsFiltered)
{
    // The centred line is the only light text in the band under the buttons while the list is empty.
    auto hasLightPixels = [this] {
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
        for (int y = 130; y < 180; ++y)
            for (int x = 300; x < 680; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.55f)
                    return true;
        return false;
    };
    search ("nothing-is-called-this");
    EXPECT_TRUE (hasLightPixels());

    panel->resetButton.triggerClick();
    pump();
    EXPECT_EQ (panel->query.getText(), "");
    EXPECT_EQ (panel->shownRows().size(), (size_t) bankSize + 3);
    search ("zzzz");
    search ("");
    EXPECT_FALSE (panel->shownRows().empty());
}

TEST_F (Library, FavouritesAreMarkerFilesHoldingOneOrZero)
{
    const auto first = 0; // "Outbound Carrier"
    const auto marker = favourites.getChildFile ("832ba72be2c0e393.star");
    EXPECT_EQ (panel->allEntries()[first].starFile, marker);

    panel->toggle (first);
    EXPECT_TRUE (panel->allEntries()[first].starred);
    EXPECT_EQ (marker.loadFileAsString(), "1");
    EXPECT_EQ (marker.getSize(), 1);
    EXPECT_EQ (starsChanged, 1);

    // A fresh panel (another instance, or the next session) reads the same mark.
    open (favourites);
    EXPECT_TRUE (panel->allEntries()[first].starred);

    panel->toggle (first);
    EXPECT_FALSE (panel->allEntries()[first].starred);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_EQ (marker.loadFileAsString(), "0");
    open (favourites);
    EXPECT_FALSE (panel->allEntries()[first].starred);

    // A user sound's key is its full path: the same name elsewhere has its own mark.
    const auto user = entryWithName ("Pad");
    panel->toggle (user);
    EXPECT_EQ (LibraryPanel::markerFile (favourites, userFiles[1].getFullPathName()).loadFileAsString(), "1");
    userFiles.set (1, folder.file ("Moved/Pad.clv"));
    panel->refresh (userFiles);
    EXPECT_FALSE (panel->allEntries()[(size_t) user].starred);

    const auto calls = starsChanged;
    panel->toggle (-1);
    EXPECT_EQ (starsChanged, calls); // a negative index does nothing, not even the callback
}

TEST (LibraryMarkers, NamesHashTheKeysCodePointsInLowerCaseHexadecimal)
{
    const juce::File folder ("/favourites");
    EXPECT_EQ (LibraryPanel::markerFile (folder, "a").getFileName(), "61.star"); // no leading zeros
    EXPECT_EQ (LibraryPanel::markerFile (folder, "Factory/Outbound Carrier").getFileName(), "832ba72be2c0e393.star");
    // Code points, not UTF-8 bytes: a user file's path may hold any letters.
    EXPECT_EQ (LibraryPanel::markerFile (folder, juce::CharPointer_UTF8 ("/home/\xc3\xa9/Sounds/Nuit \xc3\xa9toil\xc3\xa9" "e.clv"))
                   .getFileName(),
               "564bae68b4d70c6c.star");
}

TEST_F (Library, MarkersHoldingAnythingButOneAreNotFavourites)
{
    favourites.createDirectory();
    const auto key = juce::String ("Factory/") + celvane::bank()[3].name;
    const auto marker = LibraryPanel::markerFile (favourites, key);

    const char* const contents[] = { "yes", "1\n", "\xef\xbb\xbf" "1", "11", "", " 1", "0" };
    for (const auto* content : contents)
    {
        ASSERT_TRUE (marker.replaceWithText (content, false, false, nullptr));
        panel->refresh (userFiles);
        EXPECT_FALSE (panel->allEntries()[3].starred) << juce::String (content).quoted();
    }
    ASSERT_TRUE (marker.replaceWithText ("1", false, false, nullptr));
    panel->refresh (userFiles);
    EXPECT_TRUE (panel->allEntries()[3].starred);

    // A folder in the marker's place is not a favourite either, and cannot be written.
    ASSERT_TRUE (marker.deleteFile() && marker.getChildFile ("inside").create().wasOk());
    panel->refresh (userFiles);
    EXPECT_FALSE (panel->allEntries()[3].starred);
    panel->toggle (3);
    EXPECT_FALSE (panel->allEntries()[3].starred);
    EXPECT_EQ (panel->statusText(), "Could not save favourites.");
}

TEST_F (Library, AFavouritesFolderThatCannotBeCreatedShowsOneSentenceAndChangesNothing)
{
    const auto blocker = folder.file ("Blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder's parent should be"));
    open (blocker.getChildFile ("Favourites"));
    panel->highlight (5);

    panel->toggleStar();
    EXPECT_FALSE (panel->starred());
    EXPECT_EQ (panel->statusText(), "Could not save favourites.");
    EXPECT_EQ (starsChanged, 1); // the window still learns the (unchanged) state
    EXPECT_FALSE (blocker.isDirectory());

    panel->resetButton.triggerClick();
    pump();
    EXPECT_EQ (panel->statusText(), "");
}

TEST_F (Library, FavouritesFilterDropsASoundUnstarredWhileShown)
{
    panel->toggle (7);
    panel->toggle (9);
    panel->favouritesButton.triggerClick();
    pump();
    ASSERT_TRUE (panel->favouritesButton.getToggleState());
    EXPECT_EQ (panel->shownRows(), (std::vector<int> { 7, 9 }));

    panel->highlight (8); // entry 7 is loaded
    panel->toggleStar();
    EXPECT_EQ (panel->shownRows(), (std::vector<int> { 9 }));
    EXPECT_EQ (panel->currentEntry(), 7); // still loaded, just no longer listed
    EXPECT_FALSE (panel->starred());
    EXPECT_EQ (panel->countText(), "1 of 141 sounds");
}

TEST_F (Library, ArrowKeysStepThroughTheShownRowsAndStopAtTheEnds)
{
    showMine(); // the three user files only
    ASSERT_EQ (panel->shownRows().size(), 3u);

    EXPECT_TRUE (press (juce::KeyPress::upKey)); // no selection: the first row
    EXPECT_EQ (chosen.back(), 1001);
    EXPECT_TRUE (press (juce::KeyPress::upKey)); // stays on the first
    EXPECT_EQ (chosen.back(), 1001);
    EXPECT_EQ (panel->results.getSelectedRow(), 0);

    press (juce::KeyPress::downKey);
    press (juce::KeyPress::downKey);
    EXPECT_EQ (chosen.back(), 1003);
    EXPECT_TRUE (press (juce::KeyPress::downKey)); // stays on the last
    EXPECT_EQ (chosen.back(), 1003);
    EXPECT_EQ (panel->results.getSelectedRow(), 2);

    panel->results.deselectAllRows();
    press (juce::KeyPress::downKey); // no selection: the first row again
    EXPECT_EQ (chosen.back(), 1001);
    EXPECT_EQ (closed, 0);

    EXPECT_FALSE (press ('a')); // typing reaches the search field
    EXPECT_FALSE (press (juce::KeyPress::pageDownKey));
}

TEST_F (Library, ReturnLoadsTheFirstRowWhenNothingIsSelectedAndEscapeOnlyCloses)
{
    showMine();
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &panel->query));
    EXPECT_EQ (chosen, (std::vector<int> { 1001 }));
    EXPECT_EQ (closed, 1);

    // With a row selected (the loaded sound), Return only closes.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (chosen.size(), 1u);
    EXPECT_EQ (closed, 2);

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), panel.get()));
    EXPECT_EQ (chosen.size(), 1u);
    EXPECT_EQ (closed, 3);

    // With no row shown only Escape is taken.
    search ("nothing-is-called-this");
    EXPECT_FALSE (press (juce::KeyPress::downKey));
    EXPECT_FALSE (press (juce::KeyPress::returnKey));
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (chosen.size() == 1u && closed == 4);
}

TEST_F (Library, ClicksOnTheStarColumnMarkAndElsewhereLoadAndDoubleClicksClose)
{
    showMine();
    click (rowComponent (1), 20.0f, 18.0f); // the star column
    EXPECT_TRUE (panel->allEntries()[(size_t) bankSize + 1].starred);
    EXPECT_TRUE (chosen.empty());

    click (rowComponent (2), 300.0f, 18.0f);
    EXPECT_EQ (chosen, (std::vector<int> { 1003 }));
    EXPECT_EQ (panel->currentEntry(), bankSize + 2);
    EXPECT_EQ (panel->results.getSelectedRow(), 2);

    rowComponent (2).mouseDoubleClick (mouseAt (rowComponent (2), 39.0f, 18.0f, 2));
    EXPECT_EQ (closed, 0);
    rowComponent (2).mouseDoubleClick (mouseAt (rowComponent (2), 40.0f, 18.0f, 2));
    EXPECT_EQ (closed, 1);

    // Picks of rows that are not shown do nothing.
    panel->choose (-1);
    panel->choose (3);
    EXPECT_EQ (chosen.size(), 1u);
}

TEST_F (Library, HighlightMarksTheLoadedSoundOrNone)
{
    panel->highlight (1002);
    EXPECT_EQ (panel->currentEntry(), bankSize + 1);
    EXPECT_EQ (panel->results.getSelectedRow(), bankSize + 1);

    const int unknownIds[] = { 0, -1, bankSize + 1, 1000, 1004 };
    for (auto id : unknownIds)
    {
        panel->highlight (id);
        EXPECT_EQ (panel->currentEntry(), -1) << id;
        EXPECT_FALSE (panel->starred());
        EXPECT_EQ (panel->results.getSelectedRow(), -1);
    }
    panel->toggleStar(); // nothing loaded: nothing to mark
    EXPECT_EQ (starsChanged, 0);
}
