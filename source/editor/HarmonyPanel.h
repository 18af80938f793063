// The "Chords" page: play mode, key and chord menus, the eight chord pads with their editing menus and
// progressions, chord bank files, and a second view with the strum gaps. Everything it shows is read
// back from the harmony parameters; pads sound through the processor's pad key state.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ControllerLearning.h"
#include "TuningMenu.h"

class CelvaneProcessor;

class HarmonyPanel : public juce::Component
{
public:
    static constexpr int numPads = 8;
    static constexpr int numGapSliders = 7;
    static constexpr int numParameterMenus = 8;
    static constexpr int numWatched = 26; // ten choices, eight pad degrees, eight pad shapes

    explicit HarmonyPanel (CelvaneProcessor& processor);
    ~HarmonyPanel() override;

    /** Brings menus and pad labels up to date with the parameters; does nothing when none changed.
        Message thread, about 12 times a second. */
    void refresh();

    /** Stops every pad sounding from the panel and unlights the pads. Message thread. */
    void releasePads();

    /** Shows the seven strum-gap sliders (on) or the chord setup menus (off). */
    void showTiming (bool on);

    /** Opens the asynchronous bank dialog: save (true) or open (false). */
    void fileBank (bool save);

    /** What the bank dialog does with the file it returns: writes (save) or reads the bank, then shows
        the file's name or the failure sentence. Public so that a chosen file can be handed in without a
        native dialog. */
    void bankChosen (bool save, const juce::File& file);

    /** The folder of chord bank files; by default "Chord Banks" beside the sound library. */
    void setBankFolder (const juce::File& folder) { bankFolder = folder; }
    const juce::File& getBankFolder() const noexcept { return bankFolder; }

    /** The file the save dialog starts at: "Celvane bank.clvbank", numbered when that name is taken. */
    juce::File proposedBankFile() const;

    /** A pad button's text: its number, three spaces and the pad's chord name, e.g. "2   A#". */
    juce::String padText (int pad) const;

    bool isTimingShown() const noexcept { return timingShown; }
    TuningMenu& getTuningMenu() noexcept { return tuningMenu; }
    int getSelectedPad() const noexcept { return selectedPad; }

    void parentHierarchyChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 backgroundColour = 0xff14242e;
    static constexpr juce::uint32 captionColour = 0xffc0cde1;
    static constexpr juce::uint32 infoColour = 0xff79dbd6;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void padStateChanged (int pad);
    void stopPad (int pad);
    void showSelectedPad();
    void setInfo (const juce::String& text);

    bool timingShown = false;
    juce::TextButton timingButton;
    std::array<celvane::LearnableSlider, numGapSliders> gapSliders;
    std::array<std::unique_ptr<SliderAttachment>, numGapSliders> gapAttachments;
    CelvaneProcessor& processor;
    std::array<celvane::LearnableComboBox, numParameterMenus> parameterMenus;
    std::array<std::unique_ptr<ComboBoxAttachment>, numParameterMenus> menuAttachments;
    juce::ComboBox bankMenu, editPadMenu, degreeMenu, formulaMenu;
    juce::TextButton openButton, saveButton, latchButton, releaseButton;
    std::array<juce::TextButton, numPads> padButtons;
    std::array<bool, numPads> padDown {};
    std::array<bool, numPads> padOn {};
    std::array<int, numWatched> snapshot {};
    juce::Label info;
    TuningMenu tuningMenu;
    int selectedPad = 0;
    std::unique_ptr<juce::FileChooser> chooser;

    std::array<const std::atomic<float>*, numWatched> watched {};
    juce::File bankFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonyPanel)
};
