// The "MIDI controllers" overview: every control that has a learned controller, with its controller
// number, a Forget button per row and Forget all. A self-contained overlay: it knows the controller map
// and the parameter names, and whoever holds it decides where it opens.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace celvane
{
class ControllerMap;

class ControllersPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int cardWidth = 520;
    static constexpr int cardHeight = 400;

    struct Row
    {
        int parameter;   // host-order index in the controller map
        juce::String name;
        int controller;  // 0..127
    };

    ControllersPanel (ControllerMap& map, juce::AudioProcessorValueTreeState& state);
    ~ControllersPanel() override;

    /** Every learned control in host order. Message thread. */
    std::vector<Row> learnedRows() const;

    /** Shows the overlay with its rows and gives Close the keyboard focus; hides it again. */
    void open();
    void close();
    /** Called after the overlay closed (Close, Escape or a click beside the card). */
    std::function<void()> onClose;

    /** Rebuilds the rows when the learned controllers changed (the timer does so while open). */
    void refresh();

    /** The card's rectangle, centred in the overlay. */
    juce::Rectangle<int> card() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::TextButton forgetAllButton { "Forget all" };
    juce::TextButton closeButton { "Close" };

    /** The Forget button of each shown row, in row order (for tests). */
    std::vector<juce::Button*> forgetButtons();

private:
    struct RowComponent;
    void timerCallback() override { refresh(); }
    /** Scrolls the list so that row shows: a Forget button the keyboard reached may lie below. */
    void scrollToShow (juce::Component& row);

    ControllerMap& map;
    juce::AudioProcessorValueTreeState& state;
    std::vector<Row> shown;
    juce::Viewport viewport;
    juce::Component list;
    std::vector<std::unique_ptr<RowComponent>> rowComponents;
    juce::Label empty;
    bool built = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersPanel)
};
} // namespace celvane
