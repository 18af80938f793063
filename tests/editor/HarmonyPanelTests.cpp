// The harmony panel and the performance keyboard, driven as a user would: pads pressed with the mouse
// and heard through the processor, progression and pad menus, bank files, the timing view, key marks.
#include "editor/HarmonyPanel.h"
#include "editor/PerformanceKeyboard.h"
#include "editor/PanelDriving.h"
#include "support/ProcessorHarness.h"

#include <memory>
#include <vector>

using namespace panel_driving;

namespace
{
constexpr int blockSize = 256;

class HarmonyPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, blockSize);
        panel = std::make_unique<HarmonyPanel> (processor);
        panel->setBankFolder (user.folder.getChildFile ("Chord Banks"));
        panel->setBounds (0, 0, 944, 248);
    }

    juce::TextButton& pad (int index)
    {
        // The lookup uses the label the pad should carry at this moment, so it works for any tonic
        // or chord. The returned reference belongs to the button itself and stays usable when the
        // label changes later.
        auto* button = find<juce::TextButton> (*panel, panel->padText (index));
        EXPECT_NE (button, nullptr) << "pad " << index + 1;
        return *button;
    }

    // Press and release are separate calls, so a test can look at the pad while it is still held.
    // Both events use the same point, 20 pixels in from the top left, so the pair never counts as
    // a drag.
    void press (juce::Component& button) { button.mouseDown (mouse (button, { 20, 20 }, { 20, 20 })); }
    void release (juce::Component& button) { button.mouseUp (mouse (button, { 20, 20 }, { 20, 20 })); }

    juce::ComboBox& menu (const juce::String& name)
    {
        auto* box = find<juce::ComboBox> (*panel, name);
        EXPECT_NE (box, nullptr) << name;
        return *box;
    }

    // One block has to be rendered before the sounding keys are read, because a pad only changes a
    // note state and the processor picks that up while rendering. Each call therefore also moves
    // time on by 256 samples, about 5.3 ms at 48 kHz.
    theory::KeySet heard()
    {
        testing_support::renderBlock (processor, blockSize);
        return testing_support::soundingKeys (processor);
    }

    // Pads have a note state of their own, where the note number is the pad's index from 0 and not
    // a pitch: pad 2 is note 1 on channel 1, whatever chord it plays.
    bool padSounds (int index) { return processor.padState.isNoteOn (1, index); }

    // Collects the normalised 0 to 1 values in the processor's parameter order, so two snapshots
    // can be compared as a whole and a change to any parameter shows.
    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    juce::String infoText() { return find<juce::Label> (*panel, "Chord info")->getText(); }

    // Members are destroyed from the last to the first, so the panel goes while the processor it
    // was built on still exists. It stops its held pads on the way out, which needs the
    // processor's pad state, so the panel must stay declared after it.
    TemporaryFolder user;
    CelvaneProcessor processor;
    std::unique_ptr<HarmonyPanel> panel;
};
} // namespace

TEST_F (HarmonyPanelTest, PadSoundsItsChordWhileHeldWithoutLatch)
{
    auto& second = pad (1);
    EXPECT_EQ (second.getButtonText(), "2   Bb"); // the flat the window's typeface can draw
    press (second);
    EXPECT_TRUE (padSounds (1));
    EXPECT_TRUE (second.getToggleState());
    EXPECT_EQ (panel->getSelectedPad(), 1);
    EXPECT_EQ (menu ("Edit pad").getText(), "Pad 2");

    const auto expected = processor.harmony.notes (1, 1);
    EXPECT_EQ (expected.size(), 3); // the minor chord on degree 6 of D minor
    EXPECT_EQ (heard(), expected);

    release (second);
    EXPECT_FALSE (padSounds (1));
    EXPECT_FALSE (second.getToggleState());
    EXPECT_TRUE (heard().empty());
}

TEST_F (HarmonyPanelTest, LatchKeepsPadsUntilPressedAgainOrLatchIsSwitchedOff)
{
    auto& latch = *find<juce::TextButton> (*panel, "Latch");
    click (latch);
    ASSERT_TRUE (latch.getToggleState());

    auto& first = pad (0);
    auto& fourth = pad (3);
    // Each pad is let go before the next one is pressed, so only the latch can be keeping the two
    // of them on.
    press (first);
    release (first);
    press (fourth);
    release (fourth);
    EXPECT_TRUE (padSounds (0));
    EXPECT_TRUE (padSounds (3));
    EXPECT_TRUE (first.getToggleState());

    // The expected sound is the union of both chords. The loop climbs through the fourth pad's
    // keys from the lowest and ends when above returns a negative number; a key that both chords
    // share is simply set twice.
    auto both = processor.harmony.notes (0, 0);
    const auto fourthNotes = processor.harmony.notes (3, 3);
    for (int key = fourthNotes.lowest(); key >= 0; key = fourthNotes.above (key))
        both.set (key, true);
    EXPECT_EQ (heard(), both);

    press (first); // the second press stops a latched pad, the release keeps it stopped
    EXPECT_FALSE (padSounds (0));
    release (first);
    EXPECT_FALSE (padSounds (0));
    EXPECT_FALSE (first.getToggleState());
    EXPECT_TRUE (padSounds (3));

    // Pad 4 is no longer pressed at this point, so switching the latch off has to end it without
    // any mouse event on the pad.
    click (latch);
    EXPECT_FALSE (padSounds (3));
    EXPECT_FALSE (fourth.getToggleState());
    EXPECT_TRUE (heard().empty());
}

TEST_F (HarmonyPanelTest, ReleaseAndDestructionStopEveryPad)
{
    // Neither pad gets a mouse-up here, so the notes can only end through releasePads.
    press (pad (2));
    press (pad (5));
    panel->releasePads();
    EXPECT_FALSE (padSounds (2));
    EXPECT_FALSE (padSounds (5));

    press (pad (4));
    EXPECT_TRUE (padSounds (4));
    // The panel is destroyed with a pad still down. Without a note-off from its destructor the pad
    // would stay on in the processor, where no button would be left to stop it.
    panel.reset();
    EXPECT_FALSE (padSounds (4));
}

TEST_F (HarmonyPanelTest, ProgressionRewritesAllPadsAndAnEditedPadMakesACustomBank)
{
    // The last two pads are changed first, so the bank matches no progression and the choice below
    // must rewrite them along with the others.
    processor.harmony.setPad (true, 6, 9);
    processor.harmony.setPad (false, 7, 11);
    panel->refresh();
    auto& bank = menu ("Chord bank");
    EXPECT_EQ (bank.getText(), "Custom bank");

    // Menu ids start at 1, because a JUCE combo box uses 0 for no selection, so id 5 is
    // progressions[4]. The name check that follows stops the test if the table is ever reordered.
    choose (bank, 5); // "Tidal mirror"
    const auto& tidal = celvane::Harmony::progressions[4];
    ASSERT_STREQ (tidal.name, "Tidal mirror");
    auto& parameters = processor.parameters;
    for (int index = 0; index < 8; ++index)
    {
        EXPECT_EQ ((int) parameters.getRawParameterValue (celvane::Harmony::padId (false, index))->load(), tidal.degrees[(size_t) index]);
        // A progression sets only degrees of its own; each pad's shape goes back to 0, the "From
        // scale" entry, which clears the shape given to pad 7 above.
        EXPECT_EQ ((int) parameters.getRawParameterValue (celvane::Harmony::padId (true, index))->load(), 0);
        EXPECT_NE (find<juce::TextButton> (*panel, panel->padText (index)), nullptr);
    }
    panel->refresh();
    EXPECT_EQ (bank.getText(), "Tidal mirror");

    choose (menu ("Edit pad"), 3);
    // Ids are one above the parameter value here too: id 1 is "From scale" with value 0, so id 2
    // stores 1 in padShape3.
    choose (menu ("Pad formula"), 2); // the first catalogue chord instead of "From scale"
    EXPECT_EQ ((int) parameters.getRawParameterValue ("padShape3")->load(), 1);
    EXPECT_EQ (bank.getText(), "Custom bank");
    // "Custom bank" is text shown without a chosen item, hence id 0. It appears as soon as one pad
    // is edited, with no refresh in between.
    EXPECT_EQ (bank.getSelectedId(), 0);

    choose (menu ("Pad degree"), 1);
    EXPECT_EQ ((int) parameters.getRawParameterValue ("padDegree3")->load(), 0);
}

TEST_F (HarmonyPanelTest, AutomationShowsUpInPadLabelsAndMenus)
{
    testing_support::setParameter (processor, "tonic", 0.0f);     // C natural minor
    // The degree counts scale steps from 0, not semitones: C is 0, D 1, Eb 2, F 3 and G 4. The
    // menu shows the same step as id 4 + 1 = 5, and the chord built on G from this scale is minor,
    // hence "Gm".
    testing_support::setParameter (processor, "padDegree1", 4.0f); // G
    // The parameters were set behind the panel's back, as a host would do it; refresh is what
    // brings labels and menus in line with them.
    panel->refresh();
    EXPECT_NE (find<juce::TextButton> (*panel, "1   Gm"), nullptr);
    EXPECT_EQ (menu ("Pad degree").getSelectedId(), 5);
    EXPECT_EQ (menu ("Tonic").getText(), "C");
}

TEST_F (HarmonyPanelTest, SaveProposesAFreeNameAndBanksRoundTrip)
{
    const auto folder = panel->getBankFolder();
    EXPECT_EQ (panel->proposedBankFile(), folder.getChildFile ("Celvane bank.clvbank"));
    folder.createDirectory();
    // The content does not matter for the proposal: a file that exists under the name is enough to
    // move it on to "(2)", so a save does not propose to overwrite an earlier bank.
    folder.getChildFile ("Celvane bank.clvbank").replaceWithText ("taken");
    EXPECT_EQ (panel->proposedBankFile(), folder.getChildFile ("Celvane bank (2).clvbank"));

    testing_support::setParameter (processor, "padShape2", 12.0f);
    // The flag selects saving (true) or loading (false). The chosen name has no extension, and the
    // save adds ".clvbank" before it writes and before it shows the name.
    panel->bankChosen (true, folder.getChildFile ("Evening"));
    const auto saved = folder.getChildFile ("Evening.clvbank");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (infoText(), "Evening.clvbank");

    // The shape is put back to 0 first, so the 12 found after loading can only have come from the
    // file.
    testing_support::setParameter (processor, "padShape2", 0.0f);
    panel->bankChosen (false, saved);
    EXPECT_EQ ((int) processor.parameters.getRawParameterValue ("padShape2")->load(), 12);
    EXPECT_EQ (infoText(), "Evening.clvbank");
}

TEST_F (HarmonyPanelTest, BadBanksChangeNothingAndSayWhy)
{
    const auto folder = panel->getBankFolder();
    folder.createDirectory();
    const auto broken = folder.getChildFile ("Broken.clvbank");
    // The element is never closed, so this is not well-formed XML and the load has to fail before
    // any parameter is touched.
    broken.replaceWithText ("<OstrelChordBank version=\"2\"");
    const auto before = parameterValues();

    panel->bankChosen (false, broken);
    EXPECT_EQ (infoText(), "Could not read or write this bank.");
    EXPECT_EQ (parameterValues(), before);

    // A save below a plain file cannot create its folder.
    const auto blocker = folder.getChildFile ("Blocker");
    blocker.replaceWithText ("x");
    panel->bankChosen (true, blocker.getChildFile ("Bank"));
    EXPECT_EQ (infoText(), "Could not read or write this bank.");
    EXPECT_FALSE (blocker.getChildFile ("Bank.clvbank").exists());
}

TEST_F (HarmonyPanelTest, TimingViewSwapsMenusForGapSliders)
{
    // The button is found by a fixed name and not by its text, which switches between "Timing >"
    // and "< Chord setup". The slider is found while still hidden, so the same reference can be
    // watched through both views.
    auto& timing = *find<juce::TextButton> (*panel, "Chord timing");
    auto& gap = *find<juce::Slider> (*panel, "Gap before tone 2");
    EXPECT_FALSE (gap.isVisible());

    click (timing);
    EXPECT_TRUE (panel->isTimingShown());
    EXPECT_EQ (timing.getButtonText(), "< Chord setup");
    EXPECT_TRUE (gap.isVisible());
    // Gaps start at tone 2, since tone 1 has nothing before it to wait for. The first and the last
    // slider stand for the row.
    EXPECT_TRUE (find<juce::Slider> (*panel, "Gap before tone 8")->isVisible());
    EXPECT_FALSE (menu ("Play mode").isVisible());
    EXPECT_FALSE (menu ("Chord bank").isVisible());
    EXPECT_TRUE (find<juce::TextButton> (*panel, "Latch")->isVisible());
    EXPECT_EQ (infoText(), "Tone 1 starts immediately. Each gap follows the previous tone.");

    // No refresh follows: the slider has to track its parameter by itself. The tolerance allows
    // for rounding on the way through the normalised float value.
    testing_support::setParameter (processor, "chordGap2", 1.5f);
    EXPECT_NEAR (gap.getValue(), 1.5, 1e-3);
    EXPECT_EQ (gap.getTextFromValue (gap.getValue()), "1.500 s");
    EXPECT_TRUE (gap.isDoubleClickReturnEnabled());
    EXPECT_EQ (gap.getDoubleClickReturnValue(), 0.0);

    click (timing);
    EXPECT_EQ (timing.getButtonText(), "Timing >");
    EXPECT_FALSE (gap.isVisible());
    EXPECT_TRUE (menu ("Play mode").isVisible());
    EXPECT_EQ (infoText(), "Pads 1 to 8: the white keys C3 to C4.");
}

//==============================================================================
namespace
{
class PerformanceKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, blockSize);
        keyboard.setBounds (0, 0, 718, 62);
        // Keys 48 to 83 are C3 to B5, three octaves with 21 white keys. At the widest setting used
        // below, 20 pixels, they take 420 of the 718 pixels, so every key a test samples is in
        // view.
        keyboard.setAvailableRange (48, 83);
        keyboard.setLowestVisibleKey (48);
    }

    // The snapshot is drawn at scale 1 and needs no window, so the rectangles from
    // getRectangleForKey can be used directly as pixel positions in the image.
    juce::Image paint() { return keyboard.createComponentSnapshot (keyboard.getLocalBounds(), false); }

    CelvaneProcessor processor;
    PerformanceKeyboard keyboard { processor };
};

// The area has to lie inside the image: JUCE returns transparent black for a pixel outside it, and
// its brightness of 0 would count as dark.
bool hasDarkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.45f)
                return true;
    return false;
}
} // namespace

TEST_F (PerformanceKeyboardTest, MarksDNaturalMinorWithTheTonicApart)
{
    keyboard.refresh(); // the defaults: tonic D, natural minor
    const juce::Colour tonic (PerformanceKeyboard::tonicMarkColour), scale (PerformanceKeyboard::scaleMarkColour);
    struct Case
    {
        int note;
        juce::Colour expected;
    };
    // D natural minor is D, E, F, G, A, Bb and C. The tonic colour has to appear in more than one
    // octave (62 and 74), and the five remaining keys keep the default, fully transparent colour.
    const Case cases[] = { { 62, tonic }, { 74, tonic }, { 60, scale }, { 64, scale }, { 65, scale }, { 67, scale },
                           { 69, scale }, { 70, scale }, { 61, {} }, { 63, {} }, { 66, {} }, { 68, {} }, { 71, {} } };
    for (const auto& c : cases)
        EXPECT_EQ (keyboard.scaleColour (c.note), c.expected) << juce::MidiMessage::getMidiNoteName (c.note, true, true, 4);

    testing_support::setParameter (processor, "tonic", 0.0f);
    keyboard.refresh();
    EXPECT_EQ (keyboard.scaleColour (60), tonic);
    EXPECT_EQ (keyboard.scaleColour (62), scale);
    EXPECT_EQ (keyboard.scaleColour (64), juce::Colour()); // E is outside C natural minor
}

TEST_F (PerformanceKeyboardTest, ATuningsKeysAreMarkedByThePitchTheyPlay)
{
    // 19-tone equal from middle C: key 60 + n plays 1200 n / 19 cents, so key 62 plays about a C#
    // (126 cents), key 63 about a D (189), keys 64 and 65 about a D# (253, 316), key 66 about an E (379).
    juce::String text = "19-tone equal\n19\n";
    // Scala scale text: a description, the number of tones, then one pitch per line. The six
    // decimals matter, because a decimal point marks a value as cents. The list runs from
    // 63.157895 to 1200.000000, the octave that closes the scale.
    for (int i = 1; i <= 19; ++i)
        text << juce::String (1200.0 * i / 19.0, 6) << "\n";
    celvane::SessionTuning tuning;
    tuning.scaleText = text;
    juce::String reason;
    ASSERT_TRUE (processor.retune (tuning, reason)) << reason;
    keyboard.refresh(); // tonic D, natural minor
    const juce::Colour tonic (PerformanceKeyboard::tonicMarkColour), scale (PerformanceKeyboard::scaleMarkColour);
    struct Case
    {
        int note;
        juce::Colour expected;
    };
    // The mark follows the nearest semitone of the pitch. Key 61 plays 63 cents, nearer to C# at
    // 100 than to C at 0, so it has none, and the tonic mark moves from key 62 to key 63.
    const Case cases[] = { { 60, scale }, { 61, {} }, { 62, {} }, { 63, tonic }, { 64, {} }, { 65, {} }, { 66, scale } };
    for (const auto& c : cases)
        EXPECT_EQ (keyboard.scaleColour (c.note), c.expected) << c.note;

    ASSERT_TRUE (processor.retune ({}, reason));
    keyboard.refresh();
    EXPECT_EQ (keyboard.scaleColour (62), tonic) << "12-tone equal again";
}

TEST_F (PerformanceKeyboardTest, SoundingNotesGetADotAndWideCKeysTheirName)
{
    processor.keyboardState.noteOn (1, 62, 0.8f);
    // The note reaches the processor's sounding keys only with a rendered block, so the render
    // must come before the refresh that reads them.
    testing_support::renderBlock (processor, blockSize);
    keyboard.refresh();

    keyboard.setKeyWidth (20.0f);
    auto image = paint();
    const auto d = keyboard.getRectangleForKey (62);
    // With keys 62 pixels high, 0.72 of the height is row 44. The same spot on the silent E key is
    // checked next, so a dot drawn on every key would not pass.
    const auto dot = image.getPixelAt ((int) (d.getX() + 0.5f * d.getWidth()), (int) (d.getY() + 0.72f * d.getHeight()));
    EXPECT_EQ (dot, juce::Colour (PerformanceKeyboard::soundingDotColour));
    const auto e = keyboard.getRectangleForKey (64);
    EXPECT_NE (image.getPixelAt ((int) (e.getX() + 0.5f * e.getWidth()), (int) (e.getY() + 0.72f * e.getHeight())),
               juce::Colour (PerformanceKeyboard::soundingDotColour));

    // The area is worked out on every call because setKeyWidth moves and resizes the keys. Two
    // pixels are left out at each side to keep the key's edges from being taken for lettering; on
    // a 20-pixel key that leaves 16 by 10 pixels.
    const auto nameArea = [this]
    {
        const auto c = keyboard.getRectangleForKey (60).toNearestInt();
        return juce::Rectangle<int> (c.getX() + 2, c.getBottom() - 14, c.getWidth() - 4, 10); // below the black keys
    };
    EXPECT_TRUE (hasDarkPixels (image, nameArea())) << "C4 named on a 20-pixel key";

    keyboard.setKeyWidth (15.0f);
    // A snapshot does not follow the component, so the new width needs a new image.
    image = paint();
    EXPECT_FALSE (hasDarkPixels (image, nameArea())) << "no name on a 15-pixel key";
}

TEST_F (PerformanceKeyboardTest, KeysATuningSilencesAreDimmed)
{
    celvane::SessionTuning tuning;
    // Scala keyboard map: 12 entries repeat from key 60, and "x" leaves a key unmapped. The marks
    // at positions 3 and 10 silence keys 63 and 70, and 75 an octave up. Only 11 entries are
    // listed, so position 11 has none and keys 71 and 59 are silent too.
    tuning.mapText = "12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n";
    juce::String reason;
    ASSERT_TRUE (processor.retune (tuning, reason)) << reason;
    keyboard.refresh();
    for (int note : { 63, 70, 71, 75, 59 })
        EXPECT_TRUE (keyboard.isSilent (note)) << note;
    for (int note : { 60, 62, 64, 69, 72 })
        EXPECT_FALSE (keyboard.isSilent (note)) << note;

    keyboard.setKeyWidth (20.0f);
    const auto image = paint();
    const auto brightness = [&image, this] (int note) {
        const auto k = keyboard.getRectangleForKey (note);
        return image.getPixelAt ((int) k.getCentreX(), (int) (k.getY() + 0.9f * k.getHeight())).getBrightness();
    };
    // Both are neighbouring white keys sampled at the same height, so the comparison shows the
    // dimming without depending on an exact colour.
    EXPECT_LT (brightness (71), 0.6f * brightness (72)) << "B is silent, C is not";

    ASSERT_TRUE (processor.retune ({}, reason));
    keyboard.refresh();
    EXPECT_FALSE (keyboard.isSilent (63));
}
