// The editor window's children as tests reach them: one definition for every test file.
#pragma once

#include "editor/Editor.h"

// The window's children, as the tests reach them; the editor names this struct its friend.
struct CelvaneEditorProbe
{
    CelvaneEditor& editor;

    juce::TextButton& tab (int i) { return editor.tabs[(size_t) i]; }
    CelvaneEditor::Dial& dial (int row) { return row == CelvaneEditor::numDials ? editor.clockDial : editor.dials[(size_t) row]; }
    juce::Label& echoInfo() { return editor.echoInfo; }
    juce::Label& outputNotice() { return editor.outputNotice; }
    juce::TextButton& outputSettings() { return editor.outputSettingsButton; }
    juce::ComboBox& spaceModules() { return editor.spaceModules; }
    juce::ComboBox& keyboardSize() { return editor.keyboardSize; }
    juce::ComboBox& keyboardOctave() { return editor.keyboardOctave; }
    std::array<celvane::MenuBox, 2>& effectMenus() { return editor.effectMenus; }
    PerformanceKeyboard& keyboard() { return editor.keyboard; }
    yelvo::InstrumentAbout& about() { return editor.about; }
    HarmonyPanel& harmonyPanel() { return editor.harmonyPanel; }
    SequencePanel& sequencePanel() { return editor.sequencePanel; }
    juce::Component* focusRing() { return editor.focusRing.get(); }
    /** The control the focus ring is drawn around, or null. */
    juce::Component* ringed() { return editor.focusRing->target(); }
    juce::TextButton& windowButton() { return editor.windowButton; }
    celvane::ControllersPanel& controllers() { return editor.controllersPanel; }
    juce::TooltipWindow& tooltips() { return editor.tooltips; }
    float meterLeft() const { return editor.meterLeft; }
    float meterRight() const { return editor.meterRight; }

    // The sound controls, the library and the flight pad.
    juce::ComboBox& soundMenu() { return editor.soundMenu; }
    juce::TextButton& previous() { return editor.previousButton; }
    juce::TextButton& next() { return editor.nextButton; }
    juce::TextButton& browse() { return editor.browseButton; }
    juce::TextButton& favourite() { return editor.favouriteButton; }
    juce::TextButton& compareA() { return editor.compareA; }
    juce::TextButton& compareB() { return editor.compareB; }
    juce::TextButton& copy() { return editor.copyButton; }
    juce::TextButton& inspire() { return editor.inspireButton; }
    juce::TextButton& evolve() { return editor.evolveButton; }
    juce::TextButton& undo() { return editor.undoButton; }
    juce::TextButton& redo() { return editor.redoButton; }
    EditHistory& history() { return editor.history; }
    const std::array<juce::MemoryBlock, 2>& slots() const { return editor.slots; }
    LibraryPanel& library() { return editor.library; }
    CelvaneEditor::Flight& flight() { return editor.flight; }
    const juce::Array<juce::File>& userFiles() const { return editor.userFiles; }
    const std::vector<celvane::userSounds::Sound>& userSounds() const { return editor.userSounds; }
    SavePanel& savePanel() { return editor.savePanel; }
    juce::TextButton& save() { return editor.saveButton; }
    /** Lets the background reading of the user folders finish and shows its result, as the window's
        next tick would. */
    /** What the window does when a reading has arrived: the library's rows and the sound menu. */
    void showUserSounds() { editor.showUserSounds(); }
    void awaitLibrary()
    {
        editor.scanner.wait (10000);
        editor.pollLibrary();
    }
    const juce::String& status() const { return editor.status; }
    int statusTicks() const { return editor.statusTicks; }
    const juce::String& description() const { return editor.description; }

    juce::TextButton& playButton() { return editor.playButton; }
    PlayPanel& playPanel() { return editor.playPanel; }
    PlayPanel::Badge& mpeBadge() { return editor.mpeBadge; }

    void selectSound (int id) { editor.selectSound (id); }
    juce::File browseStart (bool save) const { return editor.browseStart (save); }
    /** What the chooser's completion does with the file the user picked (empty: cancelled). */
    void chooserReturns (bool save, const juce::File& file)
    {
        editor.browsed (save, file);
        awaitLibrary();
    }
};
