// The maker's About overlay: an "ABOUT" button for the host window's header and a modal card with the
// instrument's name, version, subtitle and the maker's two web pages. Knows nothing of the instrument
// beyond its accent colour and subtitle.
#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

namespace yelvo
{
class InstrumentAbout : public juce::Component
{
public:
    static constexpr int cardWidth = 430;
    static constexpr int cardHeight = 275;

    /** A dark glass button tinted by the accent. */
    class GlassButton : public juce::Button
    {
    public:
        GlassButton (const juce::String& label, juce::Colour tint);

    private:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        juce::Colour accent;
    };

    InstrumentAbout (juce::Colour accent, juce::String subtitle);

    /** The card's copyright and licence line. */
    static juce::String notice();
    ~InstrumentAbout() override;

    /** The card's rectangle, centred in the overlay. */
    juce::Rectangle<int> card() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void open();
    void close();

    juce::Colour accent;
    juce::String subtitle;

public:
    GlassButton openButton;  // the host window adds this one to its own header
    GlassButton closeButton; // on the card

private:
    std::array<juce::HyperlinkButton, 2> links;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentAbout)
};
} // namespace yelvo
