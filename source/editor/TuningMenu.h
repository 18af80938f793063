// The "Tuning" button of the Chords page: its menu offers 12-tone equal, opening a Scala scale or
// keyboard map, the loaded files' names and a reset. The processor keeps the tuning with the session.
#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "../processor/SessionTuning.h"

class CelvaneProcessor;
class EditHistory;

class TuningMenu : public juce::TextButton
{
public:
    enum Item : int { equalItem = 1, scaleItem, mapItem, resetItem, scaleNameItem, mapNameItem };

    explicit TuningMenu (CelvaneProcessor& processor);
    ~TuningMenu() override;

    /** Called with one line to show after every change or refusal ("Tuning: 19-tone.scl", or a reason). */
    std::function<void (const juce::String&)> onStatus;
    /** The window's undo history; when set, every change of the tuning is one step in it. */
    EditHistory* history = nullptr;

    /** The menu as it stands: items, ticks and the loaded names. Message thread. */
    juce::PopupMenu menu() const;
    /** Does what the menu item does; scaleItem and mapItem open the file dialog. Message thread. */
    void choose (int item);
    /** What the dialog does with a file: reads it as a scale (scale true) or keyboard map and makes it
        part of the session's tuning, or reports why not and changes nothing. Public so that tests can
        hand in a file without a native dialog. Message thread. */
    void fileChosen (bool scale, const juce::File& file);

    /** The folder the dialogs start in; the user's documents folder unless set. */
    void setStartFolder (const juce::File& folder) { startFolder = folder; }

    /** A short name for a tuning, empty for 12-tone equal: the scale's file name (or "12-tone equal")
        and the map's, without extensions, e.g. "19-tone / A432". */
    static juce::String label (const celvane::SessionTuning& tuning);

private:
    void clicked() override;
    void apply (const celvane::SessionTuning& next, const juce::String& success);

    CelvaneProcessor& processor;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File startFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningMenu)
};
