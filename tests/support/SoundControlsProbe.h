// Reaches the window's sound, library, flight and effect controls for the tests, which then drive them
// as a user would: clicks, menu picks by id, keys, and files passed in where a chooser returns them.
#pragma once

#include "editor/Editor.h"

struct SoundControlsProbe
{
    CelvaneEditor& editor;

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
    LibraryPanel& library() { return editor.library; }
    CelvaneEditor::Flight& flight() { return editor.flight; }
    juce::ComboBox& spaceModules() { return editor.spaceModules; }
    juce::ComboBox& effectMenu (int slot) { return editor.effectMenus[(size_t) slot]; }
    juce::Slider& dial (int row) { return editor.dials[(size_t) row].slider; }
    juce::Label& echoInfo() { return editor.echoInfo; }
    const juce::Array<juce::File>& userFiles() const { return editor.userFiles; }
    const juce::String& status() const { return editor.status; }
    int statusTicks() const { return editor.statusTicks; }
    const juce::String& description() const { return editor.description; }

    void selectSound (int id) { editor.selectSound (id); }
    juce::File browseStart (bool save) const { return editor.browseStart (save); }
    /** What the chooser's completion does with the file the user picked (empty: cancelled). */
    void chooserReturns (bool save, const juce::File& file) { editor.browsed (save, file); }
};
