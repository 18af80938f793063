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
const char* const factoryKeyPrefix = "Factory/";

constexpr int allFamiliesId = 1;

// The window's one typeface, so the panel's text matches the rest of the window.
juce::Font face (float size, bool bold) { return celvane::look::type (size, bold); }

/** The 64-bit string hash of the marker names: hash = hash x 101 + code point, modulo 2^64. It equals
    juce::String::hashCode64, computed unsigned so that its wrap-around is defined. */
juce::uint64 keyHash (const juce::String& key)
{
    juce::uint64 hash = 0;
    for (auto text = key.getCharPointer(); ! text.isEmpty();)
        hash = hash * 101u + (juce::uint64) (juce::uint32) text.getAndAdvance();
    return hash;
}

/** A sound is a favourite exactly when its marker holds the single byte "1"; anything else
    (missing, unreadable, longer, a folder) is not. Only one byte is ever read. */
bool readMarker (const juce::File& marker)
{
    if (! marker.existsAsFile() || marker.getSize() != 1)
        return false;
    juce::FileInputStream stream (marker);
    return stream.openedOk() && stream.readByte() == '1';
}
} // namespace

LibraryPanel::LibraryPanel (juce::File folder) : storage (std::move (folder))
{
    setOpaque (true);
    setName ("Preset browser");

    query.setName ("Find sounds");
    query.setFont (face (16.0f, false));
    query.setIndents (10, 7);
    query.setTextToShowWhenEmpty ("Search names, families and descriptions", silver);
    query.onTextChange = [this] { filter(); };
    addAndMakeVisible (query);

    familyBox.setName ("Family filter");
    familyBox.onChange = [this] { filter(); };
    addAndMakeVisible (familyBox);

    favouritesButton.setClickingTogglesState (true);
    favouritesButton.onClick = [this] { filter(); };
    addAndMakeVisible (favouritesButton);

    resetButton.onClick = [this] { reset(); };
    addAndMakeVisible (resetButton);

    doneButton.onClick = [this] { close(); };
    addAndMakeVisible (doneButton);

    results.setRowHeight (rowHeight);
    results.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    results.getViewport()->setScrollBarThickness (10);
    addAndMakeVisible (results);

    query.addKeyListener (this);
    results.addKeyListener (this);
    addKeyListener (this);
}

LibraryPanel::~LibraryPanel()
{
    query.removeKeyListener (this);
    results.removeKeyListener (this);
    removeKeyListener (this);
    results.setModel (nullptr);
}

juce::File LibraryPanel::defaultStorage()
{
    return celvane::userData::root().getChildFile ("Favourites");
}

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

void LibraryPanel::addEntry (int id, const juce::String& name, const juce::String& family,
                             const juce::String& description, const juce::String& key)
{
    Entry entry;
    entry.id = id;
    entry.name = name;
    entry.family = family;
    entry.description = description;
    entry.starFile = markerFile (storage, key);
    entry.starred = readMarker (entry.starFile);
    entries.push_back (std::move (entry));
}

void LibraryPanel::refresh (const juce::Array<juce::File>& userFiles)
{
    const auto chosenFamily = familyBox.getText();
    juce::StringArray families { allFamilies };
    entries.clear();
    current = -1;

    const auto& sounds = celvane::bank();
    entries.reserve (sounds.size() + (size_t) userFiles.size());
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        const auto& sound = sounds[i];
        addEntry ((int) i + 1, sound.name, sound.family, sound.description,
                  juce::String (factoryKeyPrefix) + sound.name);
        families.addIfNotAlreadyThere (sound.family);
    }
    for (int i = 0; i < userFiles.size(); ++i)
    {
        const auto& file = userFiles.getReference (i);
        addEntry (firstUserId + i, file.getFileNameWithoutExtension(), userFamily, file.getFileName(),
                  file.getFullPathName());
        families.addIfNotAlreadyThere (userFamily);
    }

    familyBox.clear (juce::dontSendNotification);
    familyBox.addItemList (families, 1);
    const auto kept = families.indexOf (chosenFamily);
    familyBox.setSelectedId (kept >= 0 ? kept + 1 : allFamiliesId, juce::dontSendNotification);

    filter();
}

void LibraryPanel::filter()
{
    juce::StringArray words;
    const auto text = query.getText().trim();
    if (text.isNotEmpty())
        words.addTokens (text, " \t", {});

    const bool favouritesOnly = favouritesButton.getToggleState();
    const bool anyFamily = familyBox.getSelectedId() <= allFamiliesId;
    const auto family = familyBox.getText();

    rows.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if (favouritesOnly && ! entry.starred)
            continue;
        if (! anyFamily && entry.family != family)
            continue;
        const auto haystack = entry.name + " " + entry.family + " " + entry.description;
        bool all = true;
        for (const auto& word : words)
            all = all && haystack.containsIgnoreCase (word);
        if (all)
            rows.push_back ((int) i);
    }

    results.updateContent();
    results.deselectAllRows();
    results.scrollToEnsureRowIsOnscreen (0);
    highlight (current >= 0 ? entries[(size_t) current].id : 0);
    repaint();
}

void LibraryPanel::highlight (int id)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [id] (const Entry& e) { return e.id == id; });
    current = found == entries.end() ? -1 : (int) std::distance (entries.begin(), found);
    if (! isVisible())
        return;

    results.deselectAllRows();
    const auto shown = std::find (rows.begin(), rows.end(), current);
    if (current >= 0 && shown != rows.end())
        results.selectRow ((int) std::distance (rows.begin(), shown));
    results.repaint();
}

void LibraryPanel::choose (int row)
{
    if (row >= 0 && row < (int) rows.size() && onChoose)
        onChoose (entries[(size_t) rows[(size_t) row]].id);
}

void LibraryPanel::toggle (int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return;

    status.clear();
    auto& entry = entries[(size_t) entryIndex];
    // replaceWithText writes through a temporary file beside the marker, so a failed write leaves
    // the old mark readable.
    if (! storage.createDirectory() || ! entry.starFile.replaceWithText (entry.starred ? "0" : "1", false, false, nullptr))
        status = saveFailed;
    else
        entry.starred = ! entry.starred;

    filter();
    if (onStarsChanged)
        onStarsChanged();
}

void LibraryPanel::toggleStar() { toggle (current); }

bool LibraryPanel::starred() const { return current >= 0 && entries[(size_t) current].starred; }

void LibraryPanel::focusQuery()
{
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
    query.setText ({}, false);
    favouritesButton.setToggleState (false, juce::dontSendNotification);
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

    g.fillAll (isCurrent ? currentRow : selected ? selectedRow : (row % 2 == 1 ? oddRow : evenRow));
    star (g, { 20.0f, (float) height / 2.0f }, entry.starred);

    g.setFont (face (16.0f, true));
    g.setColour (isCurrent ? gold : white);
    g.drawText (entry.name, 43, 0, 213, height, juce::Justification::centredLeft, true);

    g.setFont (face (14.0f, false));
    g.setColour (blue);
    g.drawText (entry.family, 264, 0, 138, height, juce::Justification::centredLeft, true);
    g.setColour (silver);
    g.drawText (entry.description, 410, 0, width - 416, height, juce::Justification::centredLeft, true);
}

void LibraryPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    if (event.x < starColumnWidth)
        toggle (rows[(size_t) row]);
    else
        choose (row);
}

void LibraryPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    // The first click of the pair has already loaded the sound.
    if (row >= 0 && row < (int) rows.size() && event.x >= starColumnWidth)
        close();
}

bool LibraryPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (rows.empty())
        return false;

    const bool up = key == juce::KeyPress::upKey;
    if (up || key == juce::KeyPress::downKey)
    {
        const auto selected = results.getSelectedRow();
        const auto last = (int) rows.size() - 1;
        choose (selected < 0 ? 0 : juce::jlimit (0, last, selected + (up ? -1 : 1)));
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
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

    g.setFont (face (14.0f, false));
    if (rows.empty())
    {
        g.setColour (silver);
        g.drawText ("No matches. Reset to see the entire library.", 0, 110, getWidth(), 90, juce::Justification::centred, true);
    }

    g.setColour (blue);
    g.drawText ("Search by name, family or description. Use the up and down arrows to try a sound.",
                24, 422, 860, 28, juce::Justification::centredLeft, true);

    g.setColour (silver);
    g.drawText (status.isNotEmpty() ? status
                                    : juce::String ("Click to load     /     Double-click to return     /     Esc to close"),
                24, 447, 660, 28, juce::Justification::centredLeft, true);

    g.setColour (blue);
    g.drawText (countText(), 695, 447, 261, 28, juce::Justification::centredRight, true);
}

void LibraryPanel::resized()
{
    query.setBounds (164, 14, 310, 32);
    familyBox.setBounds (485, 14, 170, 32);
    favouritesButton.setBounds (666, 14, 112, 32);
    resetButton.setBounds (787, 14, 76, 32);
    doneButton.setBounds (880, 14, 78, 32);
    results.setBounds (20, 60, 940, 360);
}
