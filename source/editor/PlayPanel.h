// The play settings panel, opened from the header: voice mode, glide, voice count, velocity curve, A4,
// and the MIDI settings otherwise found in each dial's menu (MPE mode, both bend ranges). It shows what
// the processor holds and changes it as one step of the edit history per change; the header's MPE badge
// lives here too.
#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditHistory.h"

class CelvaneProcessor;

class PlayPanel : public juce::Component, private juce::Timer
{
public:
    PlayPanel (CelvaneProcessor& processor, EditHistory& history);
    ~PlayPanel() override;

    /** Shows the panel with the first control focused, or hides it. Message thread, as is all below. */
    void open (bool show);
    /** Hides the panel and tells onClose, as Escape and the close button do. */
    void close();
    /** Brings the controls up to date with the processor; does nothing when nothing changed. */
    void refresh();

    /** Called after the panel closed itself (Escape or its close button). */
    std::function<void()> onClose;
    /** Called by the "MIDI controllers..." button: the owner shows its overview of learned controllers. */
    std::function<void()> onShowControllers;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The header's note that an expressive (MPE) zone is active: "MPE" in a small outlined box, hidden
        otherwise. */
    class Badge : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
    {
    public:
        explicit Badge (CelvaneProcessor& processor);
        void paint (juce::Graphics& g) override;

    private:
        void timerCallback() override;
        CelvaneProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Badge)
    };

    // The controls, public for tests (which drive them as a user does).
    juce::ComboBox voiceMode, glideMode, velocityCurve, mpe;
    juce::Slider voices, glide, fixedVelocity, a4, memberBend, bend;
    juce::TextButton closeButton, controllersButton;

private:
    void timerCallback() override { refresh(); }
    /** The settings the controls show, written to the processor as one step. */
    void push();
    void prepare (juce::Slider& slider, const juce::String& title, const juce::String& tip);
    void prepare (juce::ComboBox& menu, const juce::String& title, const juce::String& tip, const juce::StringArray& items);

    CelvaneProcessor& processor;
    EditHistory& history;
    std::unique_ptr<EditHistory::Edit> dragStep; // the step a slider drag makes, open while it lasts
    juce::OwnedArray<juce::Label> labels;
    int shownRevision = -1;
    unsigned shownMidi = ~0u;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayPanel)
};
