// The searchable sound library shown over the pages: every factory sound and user sound file, filtered
// by words (names, families, descriptions, tags), family, favourite mark and "My sounds". It reports
// picks and the user's rename, duplicate and delete requests by id; loading and file work are the
// window's.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../content/UserSounds.h"

#include <functional>
#include <set>
#include <vector>

class LibraryPanel : public juce::Component,
                     public juce::ListBoxModel,
                     public juce::KeyListener
{
public:
    /** One listed sound. Ids: factory bank index + 1; 1001 + index for the user files given to refresh. */
    struct Entry
    {
        int id = 0;
        juce::String name, family, description;
        juce::StringArray tags;
        juce::File file;       // a user sound's file; none for factory sounds
        juce::String problem;  // why a user file cannot be loaded; empty when it can
        juce::String haystack; // the searched text, lower case
        juce::File starFile;   // its favourite marker in the storage folder
        bool starred = false;

        bool isUser() const noexcept { return file != juce::File(); }
    };

    static constexpr int firstUserId = 1001;
    static constexpr const char* userFamily = celvane::userSounds::defaultFamily; // a user file naming none
    static constexpr int rowHeight = 36;
    static constexpr int starColumnWidth = 40; // clicks left of this toggle the row's favourite

    /** storage: the favourites folder; created on the first toggle. Message thread, as is all below. */
    explicit LibraryPanel (juce::File storage);
    ~LibraryPanel() override;

    /** The favourites folder under the user's application data directory. */
    static juce::File defaultStorage();
    /** The marker file of a favourite key ("Factory/" + name, or a user file's full path) in folder. */
    static juce::File markerFile (const juce::File& folder, const juce::String& key);
    /** Draws one star mark centred at centre: filled in gold, or outlined in silver. */
    static void star (juce::Graphics& g, juce::Point<float> centre, bool filled);

    /** Rebuilds the entries: the factory bank, then these user sounds in their order. Keeps the family
        filter when that family still exists. */
    void refresh (const std::vector<celvane::userSounds::Sound>& userSounds);
    /** As above, for files whose details are not known: each listed by its name alone. */
    void refresh (const juce::Array<juce::File>& userFiles);
    /** Shown while the user folder is still being read. */
    void setReading (bool stillReading);
    /** Rebuilds the shown rows from the search words, family and Favourites filters. */
    void filter();
    /** Marks the sound with this id as the loaded one (none when no entry has it) and selects its row. */
    void highlight (int id);
    /** Reports the sound of a shown row through onChoose; an unreadable file only says why; other
        rows do nothing. */
    void choose (int row);
    /** The library's own actions on a user entry, as its row menu runs them once the user has
        answered: each reports through its callback. Factory entries and bad indexes do nothing. */
    void renameEntry (int entryIndex, const juce::String& newName);
    void duplicateEntry (int entryIndex);
    void deleteEntry (int entryIndex);
    /** Shows a sentence in the footer. */
    void tell (const juce::String& sentence);
    /** Flips the favourite mark of an entry, writing its marker file; a negative index does nothing. */
    void toggle (int entryIndex);
    /** Flips the favourite mark of the loaded sound. */
    void toggleStar();
    /** Whether the loaded sound is a favourite; false when none is loaded. */
    bool starred() const;
    /** Gives the search field focus with its text selected, when the panel is on screen. */
    void focusQuery();

    const std::vector<Entry>& allEntries() const noexcept { return entries; }
    /** Entry indexes of the shown rows, in list order. */
    const std::vector<int>& shownRows() const noexcept { return rows; }
    /** Entry index of the loaded sound, -1 when none. */
    int currentEntry() const noexcept { return current; }
    /** The footer's one-line message; empty normally. */
    const juce::String& statusText() const noexcept { return status; }
    /** The footer's count, for example "12 of 140 sounds". */
    juce::String countText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;

    using juce::Component::keyPressed;
    /** Escape, the arrows and Return, from the search field, the list or the panel itself. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    std::function<void (int)> onChoose;
    std::function<void()> onClose;
    std::function<void()> onStarsChanged;
    std::function<void (int, const juce::String&)> onRename;
    std::function<void (int)> onDuplicate, onDelete;
    std::function<void()> onShowFolder;

private:
    juce::File storage;
    std::vector<Entry> entries;
    std::vector<int> rows;
    int current = -1;
    juce::String status;
    bool reading = false;

public:
    // The controls, public so that the window's tests can drive them as a user would.
    juce::TextEditor query;
    juce::ComboBox familyBox;
    juce::TextButton favouritesButton { "Favourites" };
    juce::TextButton mineButton { "My sounds" };
    juce::TextButton folderButton { "Show folder" };
    juce::TextButton resetButton { "Reset" };
    juce::TextButton doneButton { "Done" };
    juce::ListBox results { "Results", this };

private:
    void close();
    void reset();
    void addEntry (Entry entry, const juce::String& key, const std::set<juce::String>& markers);
    void showRowMenu (int entryIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
