// The sound library: entries from the factory bank and the user files, the filters, favourite
// markers on disk, keys, mouse actions and painting.
#include "LibraryPanel.h"

#include "../content/Bank.h"
#include "../files/UserData.h"
#include "Palette.h"

namespace
{
// The panel keeps a palette of its own; gold and blue are the window's two accents.
const juce::Colour gold { 0xffffbc79 };
const juce::Colour blue { 0xff79dbd6 };
const juce::Colour silver { 0xffbac7dc };
const juce::Colour white { 0xfff6f5f2 };

const juce::Colour background { 0xff0b151e };
const juce::Colour currentRow { 0xff30384b };
const juce::Colour selectedRow { 0xff202d48 };
const juce::Colour oddRow { 0xff151e30 };
const juce::Colour evenRow { 0xff0c1a23 };

const char* const allFamilies = "All families";
const char* const saveFailed = "Could not save favourites.";
// This prefix is part of the hashed key, so changing it would make each factory sound look for a
// different marker file and lose its saved favourite.
const char* const factoryKeyPrefix = "Factory/";

// The value must match the first id that refresh gives to addItemList, because "All families"
// heads that list. filter() also relies on it being the lowest item id.
constexpr int allFamiliesId = 1;

// The window's one typeface, so the panel's text matches the rest of the window.
juce::Font face (float size, bool bold) { return celvane::look::type (size, bold); }

/** The 64-bit string hash of the marker names: hash = hash x 101 + code point, modulo 2^64. It equals
    juce::String::hashCode64, computed unsigned so that its wrap-around is defined. */
juce::uint64 keyHash (const juce::String& key)
{
    // Worked through, "A" gives 0 x 101 + 65 = 65, and "AB" gives 65 x 101 + 66 = 6631. Marker
    // names on disk depend on this result, so changing the multiplier or the order would orphan
    // existing favourites.
    juce::uint64 hash = 0;
    for (auto text = key.getCharPointer(); ! text.isEmpty();)
        hash = hash * 101u + (juce::uint64) (juce::uint32) text.getAndAdvance();
    return hash;
}

/** A sound is a favourite exactly when its marker holds the single byte "1"; anything else
    (missing, unreadable, longer, a folder) is not. Only one byte is ever read. */
bool readMarker (const juce::File& marker)
{
    // The size is tested before the file is opened, so a marker of zero bytes or of two and more
    // is rejected without being read.
    if (! marker.existsAsFile() || marker.getSize() != 1)
        return false;
    juce::FileInputStream stream (marker);
    return stream.openedOk() && stream.readByte() == '1';
}
} // namespace

// No sounds are loaded here: entries stay empty until refresh is called. The folder is not created
// either; toggle does that when the first favourite is written.
LibraryPanel::LibraryPanel (juce::File folder) : storage (std::move (folder))
{
    // An opaque component must cover its whole area itself, which paint does by filling the
    // background first.
    setOpaque (true);
    setName ("Preset browser");

    query.setName ("Find sounds");
    query.setFont (face (16.0f, false));
    query.setIndents (10, 7);
    query.setTextToShowWhenEmpty ("Search names, families and tags", silver);
    query.onTextChange = [this] { filter(); };
    addAndMakeVisible (query);

    familyBox.setName ("Family filter");
    familyBox.onChange = [this] { filter(); };
    addAndMakeVisible (familyBox);

    favouritesButton.setClickingTogglesState (true);
    favouritesButton.onClick = [this] { filter(); };
    addAndMakeVisible (favouritesButton);

    mineButton.setClickingTogglesState (true);
    mineButton.setTitle ("My sounds");
    mineButton.setTooltip ("Show only the sounds you saved.");
    mineButton.onClick = [this] { filter(); };
    addAndMakeVisible (mineButton);

    folderButton.setTitle ("Show folder");
    folderButton.setTooltip ("Open the folder that holds your sounds: "
                             + celvane::userData::soundsFolder().getFullPathName());
    folderButton.onClick = [this] { if (onShowFolder) onShowFolder(); };
    addAndMakeVisible (folderButton);

    resetButton.onClick = [this] { reset(); };
    addAndMakeVisible (resetButton);

    doneButton.onClick = [this] { close(); };
    addAndMakeVisible (doneButton);

    results.setRowHeight (rowHeight);
    results.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    results.getViewport()->setScrollBarThickness (10);
    addAndMakeVisible (results);

    // JUCE offers a key to the listeners of the focused component before the component itself.
    // Listening on the search field and the list therefore lets the panel take arrows, Return and
    // Escape first, while keys for which keyPressed returns false still reach the text field.
    query.addKeyListener (this);
    results.addKeyListener (this);
    addKeyListener (this);
}

LibraryPanel::~LibraryPanel()
{
    // The listeners and the list model are detached while the child components still exist, so
    // none of them can call into a panel that is being destroyed.
    query.removeKeyListener (this);
    results.removeKeyListener (this);
    removeKeyListener (this);
    results.setModel (nullptr);
}

juce::File LibraryPanel::defaultStorage()
{
    return celvane::userData::root().getChildFile ("Favourites");
}

// The name is the key's hash in hexadecimal, so a key that is a full path with slashes still gives
// a valid file name. For the key "AB" the hash 6631 is 19e7 in hexadecimal, giving "19e7.star".
juce::File LibraryPanel::markerFile (const juce::File& folder, const juce::String& key)
{
    return folder.getChildFile (juce::String::toHexString ((juce::int64) keyHash (key)) + ".star");
}

void LibraryPanel::star (juce::Graphics& g, juce::Point<float> centre, bool filled)
{
    juce::Path mark;
    mark.addStar (centre, 5, 4.2f, 9.2f, 0.0f);
    if (filled)
    {
        g.setColour (gold);
        g.fillPath (mark);
    }
    else
    {
        g.setColour (silver);
        g.strokePath (mark, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

// Completes an entry whose visible fields are already set: finds its marker, reads the favourite
// state and builds the search text. The key must stay the same between runs. For user sounds it is
// the full path, so a moved or renamed file looks for another marker.
void LibraryPanel::addEntry (Entry entry, const juce::String& key, const std::set<juce::String>& markers)
{
    entry.starFile = markerFile (storage, key);
    // Only the markers the folder holds are opened: one listing instead of a look-up per sound.
    entry.starred = markers.count (entry.starFile.getFileName()) != 0 && readMarker (entry.starFile);
    // The search text is lowered once here, so filter() only has to lower the typed words. It must
    // be rebuilt if the name, family, description or tags change.
    entry.haystack = (entry.name + " " + entry.family + " " + entry.description + " "
                      + entry.tags.joinIntoString (" ")).toLowerCase();
    entries.push_back (std::move (entry));
}

// Rebuilds the whole list from the bank and the given user sounds, then restores the family choice
// and the current sound where they still exist. Indices into entries held from before the call are
// no longer valid.
void LibraryPanel::refresh (const std::vector<celvane::userSounds::Sound>& userSounds)
{
    // The chosen family and the current id are both saved before anything is cleared. The family
    // is kept by its text, because its position in the menu can change when user families come or
    // go.
    const auto chosenFamily = familyBox.getText();
    juce::StringArray families { allFamilies };
    // Zero stands for no current sound; factory ids start at 1, so it matches none of them.
    const auto previous = current >= 0 ? entries[(size_t) current].id : 0;
    entries.clear();
    current = -1;

    // The folder is listed once into a set of names. A missing folder leaves the set empty, and
    // every sound then counts as unmarked.
    std::set<juce::String> markers;
    if (storage.isDirectory())
        for (const auto& found : juce::RangedDirectoryIterator (storage, false, "*.star", juce::File::findFiles))
            markers.insert (found.getFile().getFileName());

    const auto& sounds = celvane::bank();
    entries.reserve (sounds.size() + userSounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        const auto& sound = sounds[i];
        Entry entry;
        // The id is the position in the bank plus one, so bank index 0 has id 1. User ids likewise
        // follow the order of userSounds, starting from firstUserId.
        entry.id = (int) i + 1;
        entry.name = sound.name;
        entry.family = sound.family;
        entry.description = sound.description;
        addEntry (std::move (entry), juce::String (factoryKeyPrefix) + sound.name, markers);
        families.addIfNotAlreadyThere (sound.family);
    }
    // User families are gathered apart so that only they are sorted. The bank's families keep the
    // bank's order, and the new names follow them; a family the bank already has is not listed
    // twice.
    juce::StringArray userFamilies;
    for (size_t i = 0; i < userSounds.size(); ++i)
    {
        const auto& sound = userSounds[i];
        Entry entry;
        entry.id = firstUserId + (int) i;
        entry.name = sound.name;
        entry.family = sound.details.family.isNotEmpty() ? sound.details.family : juce::String (userFamily);
        // An unreadable file stays in the list with its problem as the description, so the user
        // can see why it is refused; choose stops it from loading.
        entry.description = sound.readable() ? sound.details.description : "Unreadable: " + sound.problem;
        entry.tags = sound.details.tags;
        entry.file = sound.file;
        entry.problem = sound.problem;
        addEntry (std::move (entry), sound.file.getFullPathName(), markers);
        if (! families.contains (entries.back().family))
            userFamilies.addIfNotAlreadyThere (entries.back().family);
    }
    userFamilies.sortNatural();
    families.addArray (userFamilies);

    // The menu is refilled without notifications, so filter() runs once at the end and not on a
    // half-built list.
    familyBox.clear (juce::dontSendNotification);
    familyBox.addItemList (families, 1);
    // Item ids are the index plus one: a family at index 3 has id 4. A family that has gone gives
    // -1 and falls back to "All families".
    const auto kept = families.indexOf (chosenFamily);
    familyBox.setSelectedId (kept >= 0 ? kept + 1 : allFamiliesId, juce::dontSendNotification);

    const auto found = std::find_if (entries.begin(), entries.end(), [previous] (const Entry& e) { return e.id == previous; });
    current = found == entries.end() ? -1 : (int) std::distance (entries.begin(), found);
    filter();
}

// Builds a list from file names alone. Only the file and the name are filled in, and the other
// fields keep their defaults until refresh is called with full sounds.
void LibraryPanel::refresh (const juce::Array<juce::File>& userFiles)
{
    std::vector<celvane::userSounds::Sound> sounds;
    sounds.reserve ((size_t) userFiles.size());
    for (const auto& file : userFiles)
    {
        celvane::userSounds::Sound sound;
        sound.file = file;
        sound.name = file.getFileNameWithoutExtension();
        sounds.push_back (std::move (sound));
    }
    refresh (sounds);
}

void LibraryPanel::setReading (bool stillReading)
{
    if (reading != stillReading)
    {
        reading = stillReading;
        repaint();
    }
}

// Rebuilds rows, which holds indices into entries in their original order. The filters add up: a
// sound must pass the favourites, own-sounds and family filters and contain each typed word.
void LibraryPanel::filter()
{
    juce::StringArray words;
    const auto text = query.getText().trim();
    if (text.isNotEmpty())
        words.addTokens (text, " \t", {});

    for (auto& word : words)
        word = word.toLowerCase();
    const bool favouritesOnly = favouritesButton.getToggleState();
    const bool mineOnly = mineButton.getToggleState();
    // The comparison also covers id 0, which a ComboBox returns when nothing is selected.
    const bool anyFamily = familyBox.getSelectedId() <= allFamiliesId;
    const auto family = familyBox.getText();

    rows.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if ((favouritesOnly && ! entry.starred) || (mineOnly && ! entry.isUser()))
            continue;
        if (! anyFamily && entry.family != family)
            continue;
        // Words match anywhere in the search text and in any order, also inside longer words: "pad
        // warm" finds a sound named "Warm Pads".
        bool all = true;
        for (const auto& word : words)
            all = all && entry.haystack.contains (word);
        if (all)
            rows.push_back ((int) i);
    }

    // The list must learn the new row count before rows are deselected, scrolled or selected. It
    // goes to the top first; highlight then selects the current sound, if it is still shown, and
    // selectRow scrolls to it.
    results.updateContent();
    results.deselectAllRows();
    results.scrollToEnsureRowIsOnscreen (0);
    highlight (current >= 0 ? entries[(size_t) current].id : 0);
    repaint();
}

// Makes the entry with this id the current one, without loading it. An unknown id clears the
// current sound.
void LibraryPanel::highlight (int id)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [id] (const Entry& e) { return e.id == id; });
    current = found == entries.end() ? -1 : (int) std::distance (entries.begin(), found);
    // The current sound is recorded even while the panel is hidden; only the list selection is
    // skipped.
    if (! isVisible())
        return;

    // A current sound that the filters hide stays current but leaves no row selected. The Return
    // key then loads the first match.
    results.deselectAllRows();
    const auto shown = std::find (rows.begin(), rows.end(), current);
    if (current >= 0 && shown != rows.end())
        results.selectRow ((int) std::distance (rows.begin(), shown));
    results.repaint();
}

// Takes a row of the filtered list, not an index into entries. For a good sound it only reports
// the id: neither current nor the selection changes here, that is left to highlight.
void LibraryPanel::choose (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const auto& entry = entries[(size_t) rows[(size_t) row]];
    // The refused row is still selected, because the arrow keys step from the selected row.
    // Without that, the next key press would land on the same unreadable sound again.
    if (entry.problem.isNotEmpty())
    {
        // Never half a sound: a file that fails the checks is not handed on at all.
        results.selectRow (row);
        tell (entry.name + " cannot be loaded: " + entry.problem + ".");
        return;
    }
    status.clear();
    if (onChoose)
        onChoose (entry.id);
}

void LibraryPanel::tell (const juce::String& sentence)
{
    status = sentence;
    repaint();
}

// Factory sounds and indices out of range are ignored. The entry itself is not altered: the work
// is left to onRename, and the list shows the result after the next refresh. Duplicating and
// deleting follow the same pattern.
void LibraryPanel::renameEntry (int entryIndex, const juce::String& newName)
{
    if (entryIndex >= 0 && entryIndex < (int) entries.size() && entries[(size_t) entryIndex].isUser() && onRename)
        onRename (entries[(size_t) entryIndex].id, newName);
}

void LibraryPanel::duplicateEntry (int entryIndex)
{
    if (entryIndex >= 0 && entryIndex < (int) entries.size() && entries[(size_t) entryIndex].isUser() && onDuplicate)
        onDuplicate (entries[(size_t) entryIndex].id);
}

void LibraryPanel::deleteEntry (int entryIndex)
{
    if (entryIndex >= 0 && entryIndex < (int) entries.size() && entries[(size_t) entryIndex].isUser() && onDelete)
        onDelete (entries[(size_t) entryIndex].id);
}

// The index points into entries, so callers must translate a row through rows first. Factory
// sounds get no menu.
void LibraryPanel::showRowMenu (int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size() || ! entries[(size_t) entryIndex].isUser())
        return;
    const auto name = entries[(size_t) entryIndex].name;
    juce::PopupMenu menu;
    // The menu and its dialogs return at once and answer later, so the index and the name are
    // captured by value.
    menu.addItem ("Rename...", [this, entryIndex, name] {
        auto* box = new juce::AlertWindow ("Rename sound", "A new name for \"" + name + "\":", juce::MessageBoxIconType::NoIcon, this);
        box->addTextEditor ("name", name, {});
        box->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The final true lets JUCE delete the window after the callback has run, so its text can
        // still be read there. The safe pointer covers a panel destroyed while the dialog was
        // open. Cancel and Escape give 0 and change nothing.
        box->enterModalState (true, juce::ModalCallbackFunction::create ([panel = juce::Component::SafePointer<LibraryPanel> (this), box, entryIndex] (int result) {
            if (result == 1 && panel != nullptr)
                panel->renameEntry (entryIndex, box->getTextEditorContents ("name"));
        }), true);
    });
    menu.addItem ("Duplicate", [this, entryIndex] { duplicateEntry (entryIndex); });
    menu.addItem ("Delete...", [this, entryIndex, name] {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Delete sound",
                                            "Delete \"" + name + "\" from your library? This cannot be undone.", "Delete", "Cancel", this,
                                            juce::ModalCallbackFunction::create ([panel = juce::Component::SafePointer<LibraryPanel> (this), entryIndex] (int result) {
                                                if (result != 0 && panel != nullptr)
                                                    panel->deleteEntry (entryIndex);
                                            }));
    });
    menu.addSeparator();
    menu.addItem ("Show folder", [this] { if (onShowFolder) onShowFolder(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&results).withMousePosition());
}

// Changes the marker on disk first and the entry in memory only if that worked, so the star shown
// agrees with the file.
void LibraryPanel::toggle (int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return;

    status.clear();
    // Removing a favourite writes "0" and keeps the file; readMarker accepts only "1", so the
    // sound then counts as unmarked.
    auto& entry = entries[(size_t) entryIndex];
    // replaceWithText writes through a temporary file beside the marker, so a failed write leaves
    // the old mark readable.
    if (! storage.createDirectory() || ! entry.starFile.replaceWithText (entry.starred ? "0" : "1", false, false, nullptr))
        status = saveFailed;
    else
        entry.starred = ! entry.starred;

    // The list is filtered again because, with the favourites filter on, a sound that lost its
    // star must leave it. This also repaints, which shows a failure message.
    filter();
    if (onStarsChanged)
        onStarsChanged();
}

// With no current sound the index is -1, which toggle ignores.
void LibraryPanel::toggleStar() { toggle (current); }

bool LibraryPanel::starred() const { return current >= 0 && entries[(size_t) current].starred; }

void LibraryPanel::focusQuery()
{
    // JUCE can give the keyboard focus only to a component that is on screen.
    if (! isShowing())
        return;
    query.grabKeyboardFocus();
    query.selectAll();
}

void LibraryPanel::close()
{
    if (onClose)
        onClose();
}

void LibraryPanel::reset()
{
    // The controls are cleared without notifications, so the list is filtered once, after all of
    // them have their new state.
    query.setText ({}, false);
    favouritesButton.setToggleState (false, juce::dontSendNotification);
    mineButton.setToggleState (false, juce::dontSendNotification);
    familyBox.setSelectedId (allFamiliesId, juce::dontSendNotification);
    status.clear();
    filter();
    focusQuery();
}

juce::String LibraryPanel::countText() const
{
    return juce::String ((int) rows.size()) + " of " + juce::String ((int) entries.size()) + " sounds";
}

int LibraryPanel::getNumRows() { return (int) rows.size(); }

void LibraryPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const auto index = rows[(size_t) row];
    const auto& entry = entries[(size_t) index];
    const bool isCurrent = index == current;

    // The current sound's colour wins over the selection, and the selection over the stripes.
    g.fillAll (isCurrent ? currentRow : selected ? selectedRow : (row % 2 == 1 ? oddRow : evenRow));
    // The star reaches 9.2 pixels from its centre, so it spans about 11 to 29 and stays clear of
    // the name at 43.
    star (g, { 20.0f, (float) height / 2.0f }, entry.starred);

    g.setFont (face (16.0f, true));
    g.setColour (isCurrent ? gold : white);
    g.drawText (entry.name, 43, 0, 213, height, juce::Justification::centredLeft, true);

    g.setFont (face (14.0f, false));
    g.setColour (blue);
    g.drawText (entry.family, 264, 0, 138, height, juce::Justification::centredLeft, true);
    // For an unreadable sound the description holds the problem, so it gets its own colour and its
    // tags are left out.
    g.setColour (entry.problem.isNotEmpty() ? gold.withAlpha (0.8f) : silver);
    g.drawText (entry.tags.isEmpty() || entry.problem.isNotEmpty() ? entry.description
                                                                   : entry.description + "   #" + entry.tags.joinIntoString ("  #"), 410, 0, width - 416, height, juce::Justification::centredLeft, true);
}

void LibraryPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    // The menu test comes first, so a right-click on the star opens the menu and does not change
    // the favourite.
    if (event.mods.isPopupMenu())
        showRowMenu (rows[(size_t) row]);
    else if (event.x < starColumnWidth)
        toggle (rows[(size_t) row]);
    else
        choose (row);
}

// Double-clicks on the star column are left out, so marking favourites quickly does not close the
// panel.
void LibraryPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    // The first click of the pair has already loaded the sound.
    if (row >= 0 && row < (int) rows.size() && event.x >= starColumnWidth)
        close();
}

bool LibraryPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape is handled before the test for an empty list, so the panel can be closed when a
    // search finds nothing.
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (rows.empty())
        return false;

    // Comparing with a bare key code also requires that no modifier is down, so Shift with an
    // arrow passes on to the search field.
    const bool up = key == juce::KeyPress::upKey;
    if (up || key == juce::KeyPress::downKey)
    {
        // With no selection either arrow starts at row 0. Otherwise the step is held within the
        // list: with five rows, Down on row 4 stays on row 4 and chooses it again.
        const auto selected = results.getSelectedRow();
        const auto last = (int) rows.size() - 1;
        choose (selected < 0 ? 0 : juce::jlimit (0, last, selected + (up ? -1 : 1)));
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        // A selected row is not chosen again; only when none is selected does Return take the
        // first match.
        if (results.getSelectedRow() < 0)
            choose (0);
        close();
        return true;
    }
    return false;
}

void LibraryPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);

    g.setFont (face (19.0f, true));
    g.setColour (gold);
    g.drawText ("Sound library", 22, 8, 151, 44, juce::Justification::centredLeft, true);

    // This font serves all the text below, including the footer, so it is set outside the test for
    // an empty list.
    g.setFont (face (14.0f, false));
    if (rows.empty())
    {
        g.setColour (silver);
        g.drawText ("No matches. Reset to see the entire library.", 0, 110, getWidth(), 90, juce::Justification::centred, true);
    }

    g.setColour (blue);
    g.drawText ("Search by name, family, description or tag. Use the up and down arrows to try a sound."
                    + juce::String (reading ? "   Reading your sounds..." : ""),
                24, 422, 760, 28, juce::Justification::centredLeft, true);

    g.setColour (silver);
    g.drawText (status.isNotEmpty() ? status
                                    : juce::String ("Click to load  /  Double-click to return  /  Right-click your sounds for more  /  Esc to close"),
                24, 447, 660, 28, juce::Justification::centredLeft, true);

    g.setColour (blue);
    g.drawText (countText(), 695, 447, 261, 28, juce::Justification::centredRight, true);
}

// The positions are fixed and do not follow the panel's size, so the panel needs at least 960 by
// 475 pixels. The list ends at 60 + 360 = 420, and paint starts the footer text at 422; move them
// together.
void LibraryPanel::resized()
{
    query.setBounds (164, 14, 250, 32);
    familyBox.setBounds (422, 14, 158, 32);
    favouritesButton.setBounds (588, 14, 98, 32);
    mineButton.setBounds (694, 14, 98, 32);
    resetButton.setBounds (800, 14, 72, 32);
    folderButton.setBounds (834, 421, 124, 28);
    doneButton.setBounds (880, 14, 78, 32);
    results.setBounds (20, 60, 940, 360);
}
