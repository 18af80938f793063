// The "Steps" page: the 32-step grid, the pattern's global and step controls, play and stop, pattern
// files, MIDI export, a MIDI clip dragged onto a host track, and the edit mode in which played keys
// set the selected step's pitch. It edits only the sequencer's parameters.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ControllerLearning.h"

namespace celvane
{
class Sequence;
}

class SequencePanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int numSteps = 32;
    static constexpr int numStepSliders = 5;
    static constexpr int numGlobalSliders = 4;
    static constexpr int restVelocityRestored = 96; // what "Enable" gives a rest

    /** One step of the grid: shows note, velocity and repeats; a vertical drag edits the velocity. */
    class Cell : public juce::Button
    {
    public:
        Cell();

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        /** Ends an open velocity gesture. */
        void endEdit();

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        int stepIndex = 0;
        int shownVelocity = -1, shownNote = -1, shownRepeats = 1;
        juce::RangedAudioParameter* velocityParameter = nullptr;
        std::function<void()> onPress, onEdit, onDoubleClick;
        int dragStart = 0;
        bool editing = false, isSelected = false, isPlaying = false, isActive = true;
    };

    /** A button that, dragged by a few pixels, starts an external drag once per press. */
    class DragButton : public juce::TextButton
    {
    public:
        DragButton();

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;

        std::function<void()> onDragStart;
        bool started = false;

    private:
        bool handCursor = false; // the dragging-hand cursor is set on the first hover
    };

    explicit SequencePanel (celvane::Sequence& sequence);
    ~SequencePanel() override;

    /** Makes step (0..31) the selected step: the step sliders, the rest button and, in edit mode, key
        capture follow it. */
    void select (int step);

    /** Brings every shown state up to date with the model; repaints only cells that changed.
        Message thread: the editor's timer, the 40 Hz edit timer and every action of the panel. */
    void refresh();

    /** Switches edit mode, in which keys played into the instrument set the selected step's pitch. */
    void setEditMode (bool on);

    /** Opens the asynchronous file dialog: open or save a pattern, or export a MIDI clip (save and midi). */
    void browse (bool save, bool midi);

    /** What the file dialog does with the file it returns. Public so that a chosen file can be handed
        in without a native dialog. */
    void fileChosen (bool save, bool midi, const juce::File& file);

    /** The drag button's action: makes the pattern's clip file and starts an external drag of it. */
    void dragClip();

    /** The file a save dialog starts at: "Celvane pattern" with ".mid" or ".clvseq", numbered when taken. */
    juce::File proposedFile (bool midi) const;

    /** Folders for pattern files and dragged clips; by default "Patterns" and "MIDI Clips" in the user folder. */
    void setFolders (const juce::File& patterns, const juce::File& clips);

    int getSelectedStep() const noexcept { return selectedStep; }
    bool isEditMode() const noexcept { return editButton.getToggleState(); }
    const juce::String& getStatus() const noexcept { return status; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void timerCallback() override;
    void toggleRest();
    int truncated (const std::atomic<float>* value) const { return (int) value->load(); }

    DragButton dragButton;
    celvane::Sequence& sequence;
    juce::ComboBox patternBox;
    celvane::LearnableComboBox clockBox, divisionBox;
    std::array<celvane::LearnableSlider, numGlobalSliders> globalSliders;
    std::array<celvane::LearnableSlider, numStepSliders> stepSliders;
    std::array<Cell, numSteps> cells;
    std::array<std::unique_ptr<SliderAttachment>, numGlobalSliders> globalAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numStepSliders> stepAttachments;
    std::unique_ptr<ComboBoxAttachment> clockAttachment, divisionAttachment;
    juce::TextButton openButton, saveButton, restButton, playButton, midiButton, editButton;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String status;
    int selectedStep = 0;

    const std::atomic<float>* clockValue = nullptr;
    const std::atomic<float>* lengthValue = nullptr;
    const std::atomic<float>* rootValue = nullptr;
    juce::File patternFolder, clipFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencePanel)
};
