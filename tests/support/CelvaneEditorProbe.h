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
    juce::ComboBox& spaceModules() { return editor.spaceModules; }
    juce::ComboBox& keyboardSize() { return editor.keyboardSize; }
    juce::ComboBox& keyboardOctave() { return editor.keyboardOctave; }
    std::array<juce::ComboBox, 2>& effectMenus() { return editor.effectMenus; }
    PerformanceKeyboard& keyboard() { return editor.keyboard; }
    yelvo::InstrumentAbout& about() { return editor.about; }
    HarmonyPanel& harmonyPanel() { return editor.harmonyPanel; }
    SequencePanel& sequencePanel() { return editor.sequencePanel; }
    float meterLeft() const { return editor.meterLeft; }
    float meterRight() const { return editor.meterRight; }
};
