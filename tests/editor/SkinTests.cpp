// The skin's drawing, checked on rendered pixels: accents of enabled and disabled dials, toggled tabs,
// and the fonts of tall and short buttons.
#include <gtest/gtest.h>

#include "editor/Editor.h"
#include "editor/Palette.h"

namespace
{
// Compares each channel on its own and ignores alpha. With tolerance 10, reds of 100 and 110 match
// while 100 and 111 do not; the channel values widen to int before subtracting, so a negative
// difference does not wrap.
bool near (juce::Colour a, juce::Colour b, int tolerance = 10)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The result is a number of pixels, so thresholds compared with it depend on the component's size
// and the snapshot's scale.
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 10)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++n;
    return n;
}

// The skin is declared before the slider so that it outlives it, and the destructor detaches it
// first, because a component does not own its look.
struct SkinnedSlider
{
    explicit SkinnedSlider (double value)
    {
        slider.setLookAndFeel (&skin);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Angles are radians clockwise from the top. The sweep is about 4.90 radians, or 281
        // degrees, and lies evenly on both sides of the top.
        slider.setRotaryParameters (3.8327432f, 8.733627f, true);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, celvane::look::copper);
        slider.setBounds (0, 0, 108, 127);
        slider.setVisible (true);
    }
    ~SkinnedSlider() { slider.setLookAndFeel (nullptr); }

    // Scale 2 turns the 108 by 127 slider into a 216 by 254 image, and the pixel counts in the
    // tests rest on that.
    juce::Image render() { return slider.createComponentSnapshot (slider.getLocalBounds(), true, 2.0f); }

    CelvaneEditor::Skin skin;
    juce::Slider slider;
};
} // namespace

TEST (Skin, ADisabledDialDrawsItsScaleAndPointerInTheRuleColour)
{
    SkinnedSlider dial (0.7);
    // The enabled count shows that copper can be found at all; without it, the zero expected after
    // disabling would prove nothing.
    const int enabledCopper = countNear (dial.render(), celvane::look::copper);
    EXPECT_GT (enabledCopper, 200);

    dial.slider.setEnabled (false);
    const auto disabled = dial.render();
    EXPECT_EQ (countNear (disabled, celvane::look::copper), 0);
    EXPECT_GT (countNear (disabled, celvane::look::line), 100);
}

TEST (Skin, ADialAtItsMinimumLightsLittleMoreThanItsFirstTick)
{
    SkinnedSlider low (0.0), high (1.0);
    // The wider tolerance of 40 also counts blended edge pixels, which matter when little is lit.
    const int atMinimum = countNear (low.render(), celvane::look::copper, 40);
    const int atMaximum = countNear (high.render(), celvane::look::copper, 40);
    EXPECT_GT (atMinimum, 0);               // the first tick and the pointer
    EXPECT_GT (atMaximum, 8 * atMinimum);   // every tick and the whole value arc
}

TEST (Skin, ToggledTabsGlowCopperAndIdleTabsDrawNoBackground)
{
    CelvaneEditor::Skin skin;
    juce::TextButton tab ("Layers");
    tab.setLookAndFeel (&skin);
    tab.setComponentID ("tab0");
    tab.setBounds (0, 0, 109, 44);
    tab.setVisible (true);

    const auto snapshot = [&] { return tab.createComponentSnapshot (tab.getLocalBounds(), true, 1.0f); };
    const auto idle = snapshot();
    // The underline bar sits two units above the bottom edge.
    EXPECT_FALSE (near (idle.getPixelAt (54, 42), celvane::look::copper));
    tab.setToggleState (true, juce::dontSendNotification);
    const auto toggled = snapshot();
    EXPECT_TRUE (near (toggled.getPixelAt (54, 42), celvane::look::copper, 30));
    tab.setLookAndFeel (nullptr);
}

TEST (Skin, TallButtonsUseTheLargeBoldFace)
{
    CelvaneEditor::Skin skin;
    juce::TextButton button ("Inspire");
    // The two heights sit on either side of the switch: 43 gives the 18-point bold face, 42 the
    // 14.5-point regular one.
    const auto tall = skin.getTextButtonFont (button, 43), short_ = skin.getTextButtonFont (button, 42);
    EXPECT_FLOAT_EQ (tall.getHeight(), 18.0f);
    EXPECT_TRUE (tall.getTypefacePtr()->getStyle().containsIgnoreCase ("Bold"));
    EXPECT_FLOAT_EQ (short_.getHeight(), 14.5f);
    EXPECT_FALSE (short_.getTypefacePtr()->getStyle().containsIgnoreCase ("Bold"));
}
