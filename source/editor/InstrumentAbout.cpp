// The About overlay's card, its glass buttons and the modal open/close behaviour.
#include "InstrumentAbout.h"

namespace yelvo
{
namespace
{
const juce::Colour glass { 0xff0a0a11 };
const juce::Colour cardInk { 0xff0a0d13 };
const juce::Colour brightText { 0xffeeeef5 };
const juce::Colour softText { 0xffb5b1c2 };

struct Page
{
    const char* text;
    const char* url;
};
const std::array<Page, 2> pages { { { "yelvo.audio", "https://yelvo.audio" },
                                    { "yelvo.audio/celvane", "https://yelvo.audio/celvane" } } };
} // namespace

InstrumentAbout::GlassButton::GlassButton (const juce::String& label, juce::Colour tint)
    : juce::Button (label), accent (tint)
{
}

void InstrumentAbout::GlassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto r = getLocalBounds().toFloat().reduced (1.5f);
    r.setSize (juce::jmax (r.getWidth(), 0.0f), juce::jmax (r.getHeight(), 0.0f));
    const bool focused = hasKeyboardFocus (true);
    // Strength of the accent tint: strongest while pressed, weaker for hover or keyboard focus,
    // faint at rest. The middle gradient stop takes 0.38 of it, about 0.16 when pressed, so the
    // glow falls off quickly towards the edge.
    const float t = down ? 0.42f : (highlighted || focused) ? 0.28f : 0.16f;

    juce::ColourGradient fill (glass.interpolatedWith (accent, t), r.getCentre(), glass, r.getTopRight(), true);
    fill.addColour (0.62, glass.interpolatedWith (accent, 0.38f * t));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (accent.withAlpha ((highlighted || focused) ? 0.95f : 0.52f));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    g.setColour (juce::Colour (0xfff0eff5));
    g.setFont (juce::Font (14.0f).withExtraKerningFactor (0.11f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

InstrumentAbout::InstrumentAbout (juce::Colour tint, juce::String line)
    : accent (tint),
      subtitle (std::move (line)),
      openButton ("ABOUT", tint),
      closeButton ("CLOSE", tint),
      // Built with their addresses: assigning a URL later copies an empty block through a null pointer.
      links { { { pages[0].text, juce::URL (pages[0].url) }, { pages[1].text, juce::URL (pages[1].url) } } }
{
    setComponentID ("instrument-about");
    setTitle ("About Celvane");
    // Uses the subtitle member because line was already moved from in the initialiser list.
    setDescription ("Celvane by Yelvo Audio. Version 5.2.0 / 2027 reissue. " + subtitle);
    // Keeps Tab moving among the overlay's own links and close button.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    openButton.setComponentID ("open-about");
    closeButton.setComponentID ("close-about");
    openButton.setTitle (getTitle());
    closeButton.setTitle ("Close About");

    for (auto& link : links)
    {
        addAndMakeVisible (link);
        link.setColour (juce::HyperlinkButton::textColourId, accent);
        link.setFont (juce::Font (14.0f), false, juce::Justification::centred);
    }
    // The open button is not added here: it has to stay visible while the overlay is hidden, so it
    // needs a parent other than this component.
    addAndMakeVisible (closeButton);

    openButton.onClick = [this] { open(); };
    closeButton.onClick = [this] { close(); };
}

// Ends the modal state if the overlay is destroyed while open.
InstrumentAbout::~InstrumentAbout()
{
    if (isCurrentlyModal())
        exitModalState (0);
}

// Centres a card of fixed size; in a smaller component it overhangs equally on both sides. Layout,
// painting and the click test all use it, so the area that counts as inside is the area drawn.
juce::Rectangle<int> InstrumentAbout::card() const
{
    const auto b = getLocalBounds();
    return { b.getX() + (b.getWidth() - cardWidth) / 2, b.getY() + (b.getHeight() - cardHeight) / 2, cardWidth,
             cardHeight };
}

// Calling it again while open does not enter the modal state a second time and just returns focus
// to the close button. The last false keeps the component from being deleted on dismissal, as it
// is reused. Focus is requested only once the overlay is really on screen.
void InstrumentAbout::open()
{
    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
        enterModalState (false, nullptr, false);
    }
    if (isShowing())
        closeButton.grabKeyboardFocus();
}

// Ends the modal state, hides the overlay and gives focus back to the button that opened it, so
// keyboard use continues from there. The checks skip that last step when the button or the window
// is not on screen.
void InstrumentAbout::close()
{
    if (! isVisible())
        return;
    exitModalState (0);
    setVisible (false);
    if (openButton.isShowing() && getPeer() != nullptr)
        openButton.grabKeyboardFocus();
}

// Closes when both the press and the release were outside the card, so a drag that starts or ends
// on it does not dismiss the overlay.
void InstrumentAbout::mouseUp (const juce::MouseEvent& e)
{
    const auto inside = card();
    if (inside.contains (e.getPosition()) || inside.contains (e.getMouseDownPosition()))
        return;
    close();
}

juce::String InstrumentAbout::notice()
{
    // Says what LICENSE says: whoever has the instrument may pass it on and change it under the GPL.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2027 Yelvo Audio. Free software under the GNU GPL v3."));
}

// Claims Escape and lets other keys pass on.
bool InstrumentAbout::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

void InstrumentAbout::resized()
{
    const auto c = card();
    links[0].setBounds (c.getX() + 24, c.getY() + 165, 382, 23);
    links[1].setBounds (c.getX() + 24, c.getY() + 188, 382, 23);
    closeButton.setBounds (c.getX() + 165, c.getY() + 237, 100, 30);
}

void InstrumentAbout::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.68f));

    const auto c = card().toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    // Painted from back to front: the dimmed window, a shadow 8 pixels lower, then the card and
    // its two outlines.
    g.fillRoundedRectangle (c.translated (0.0f, 8.0f), 18.0f);

    juce::ColourGradient fill (cardInk.interpolatedWith (accent, 0.14f), c.getTopLeft(), cardInk, c.getBottomRight(),
                               false);
    fill.addColour (0.48, cardInk.interpolatedWith (accent, 0.07f));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (c, 18.0f);
    g.setColour (accent.withAlpha (0.36f));
    g.drawRoundedRectangle (c, 18.0f, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (c.reduced (3.0f), 15.0f, 1.0f);

    // One row of the card: strip is the height it takes and size the font height. A size of 0
    // marks a gap, which uses its height but draws nothing.
    struct Line
    {
        juce::String text;
        int strip;
        float size;
        juce::Colour colour;
    };
    const Line lines[] = {
        { "Celvane", 34, 26.0f, brightText },
        { "by Yelvo Audio", 22, 15.0f, softText },
        { {}, 7, 0.0f, {} },
        { "Version 5.2.0  /  2027 reissue", 24, 15.0f, accent },
        { {}, 7, 0.0f, {} },
        { subtitle, 22, 15.0f, brightText },
        { notice(), 22, 14.0f, softText },
    };

    // The strips add up to 34 + 22 + 7 + 24 + 7 + 22 + 22 = 138, so the text ends 18 + 138 = 156
    // below the card's top. The first link starts at 165 in resized(), which leaves 9 pixels for
    // any taller row.
    auto column = card().withTrimmedLeft (24).withTrimmedTop (18).withWidth (382).withHeight (239);
    for (const auto& line : lines)
    {
        const auto strip = column.removeFromTop (juce::jmin (line.strip, column.getHeight()));
        if (line.size <= 0.0f)
            continue; // a gap
        g.setColour (line.colour);
        g.setFont (juce::Font (line.size));
        g.drawText (line.text, strip, juce::Justification::centred, false);
    }
}
} // namespace yelvo
