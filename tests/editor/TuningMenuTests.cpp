// The Chords page's "Tuning" menu, driven as a user would: files opened from a folder the test writes,
// the names and ticks the menu then shows, 12-tone equal, the reset, and refusals that change nothing.
#include "editor/HarmonyPanel.h"
#include "editor/PanelDriving.h"
#include "editor/TuningMenu.h"
#include "support/ProcessorHarness.h"

#include <memory>

using namespace panel_driving;

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with its own processor at
// the default tuning and its own copies of the files.
class TuningMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<HarmonyPanel> (processor);
        panel->setBounds (0, 0, 944, 248);
        // steps (19) gives 18 lines and "2/1" is the 19th note, which matches the count on the
        // file's second line.
        folder.folder.getChildFile ("19-tone.scl").replaceWithText ("19-tone equal\n19\n" + steps (19) + "2/1\n");
        folder.folder.getChildFile ("A432.kbm").replaceWithText ("0\r\n0\r\n127\r\n60\r\n69\r\n432.0\r\n0\r\n");
        // Only the sixth line is not a number, so the refusal has exactly one line to name.
        folder.folder.getChildFile ("broken.kbm").replaceWithText ("12\n0\n127\n60\n69\nloud\n12\n");
        // A Latin-1 description, as older Scala files have.
        const char latin[] = "Pythagor\xe9" "an\n1\n3/1\n";
        // Written as raw bytes so that \xe9 stays a single byte, which is not valid UTF-8 here;
        // the - 1 leaves out the literal's closing null.
        folder.folder.getChildFile ("accent.scl").replaceWithData (latin, sizeof (latin) - 1);
    }

    // The notes inside the octave in cents, for n = 19 from 63.157895 to 1136.842105. The loop
    // stops before n, so the caller adds the octave itself. The decimal point matters: Scala reads
    // a pitch without one as a ratio.
    static juce::String steps (int n)
    {
        juce::String text;
        for (int i = 1; i < n; ++i)
            text << juce::String (1200.0 * i / n, 6) << "\n";
        return text;
    }

    TuningMenu& tuning()
    {
        auto* button = find<TuningMenu> (*panel, "Tuning");
        EXPECT_NE (button, nullptr);
        return *button;
    }

    juce::String info() { return find<juce::Label> (*panel, "Chord info")->getText(); }

    /** The menu's items joined by " | ", each with " [ticked]" or " [off]" marks; separators left out. */
    juce::String items()
    {
        juce::StringArray result;
        // Held in a local so that the items outlive the iterator walking them.
        const auto menu = tuning().menu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            result.add (item.text + (item.isTicked ? " [ticked]" : "") + (item.isEnabled ? "" : " [off]"));
        }
        return result.joinIntoString (" | ");
    }

    juce::File file (const char* name) { return folder.folder.getChildFile (name); }

    TemporaryFolder folder;
    // Declared before the panel, which is built on it, so that the panel is destroyed first.
    CelvaneProcessor processor;
    std::unique_ptr<HarmonyPanel> panel;
};
} // namespace

TEST_F (TuningMenuTest, OpensAScaleAndAMapAndShowsTheirNames)
{
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    EXPECT_EQ (items(), "12-tone equal [ticked] | Open scale" + ellipsis + " | Open keyboard map" + ellipsis
                            + " | Reset to 12-tone equal at 440 Hz [off]");

    // The flag tells the kind of file: true for a scale, false for a keyboard map.
    tuning().fileChosen (true, file ("19-tone.scl"));
    EXPECT_EQ (info(), "Tuning: 19-tone.scl");
    tuning().fileChosen (false, file ("A432.kbm"));
    EXPECT_EQ (info(), "Tuning: A432.kbm");

    const auto session = processor.tuning();
    // The tuning carries the scale's whole text, not just its name.
    EXPECT_EQ (session.scaleText, file ("19-tone.scl").loadFileAsString());
    EXPECT_EQ (session.mapName, "A432.kbm");
    EXPECT_EQ (TuningMenu::label (session), "19-tone / A432");
    // The two name rows are ticked but disabled: they show what is loaded and can't be chosen.
    EXPECT_EQ (items(), "12-tone equal | Open scale" + ellipsis + " | Open keyboard map" + ellipsis
                            + " | Scale: 19-tone.scl [ticked] [off] | Keyboard map: A432.kbm [ticked] [off]"
                            + " | Reset to 12-tone equal at 440 Hz");
}

TEST_F (TuningMenuTest, TwelveToneEqualKeepsTheMapAndTheResetClearsBoth)
{
    tuning().fileChosen (true, file ("19-tone.scl"));
    tuning().fileChosen (false, file ("A432.kbm"));

    tuning().choose (TuningMenu::equalItem);
    EXPECT_TRUE (processor.tuning().scaleText.isEmpty());
    EXPECT_EQ (processor.tuning().mapName, "A432.kbm");
    // The scale is empty now, but the map still differs from the default, so the label names both
    // halves.
    EXPECT_EQ (TuningMenu::label (processor.tuning()), "12-tone equal / A432");

    tuning().choose (TuningMenu::resetItem);
    EXPECT_TRUE (processor.tuning().isDefault());
    EXPECT_EQ (TuningMenu::label (processor.tuning()), "");
    EXPECT_EQ (info(), "Tuning: 12-tone equal at 440 Hz");
}

TEST_F (TuningMenuTest, ARefusedFileSaysWhyAndChangesNothing)
{
    // A scale is loaded first so that a refusal which fell back to the default would show in the
    // last comparison.
    tuning().fileChosen (true, file ("19-tone.scl"));
    // A copy, not a reference, so it keeps the earlier state.
    const auto before = processor.tuning();

    tuning().fileChosen (false, file ("broken.kbm"));
    EXPECT_EQ (info(), "broken.kbm, line 6: \"loud\" is not a reference frequency in Hz (above 0, at most 100000)");
    tuning().fileChosen (true, file ("absent.scl"));
    EXPECT_EQ (info(), "absent.scl is not a file that can be read");
    // A folder exists but is no readable file; its name varies, so only the message's ending is
    // compared.
    tuning().fileChosen (true, folder.folder);
    EXPECT_TRUE (info().endsWith ("is not a file that can be read"));
    EXPECT_TRUE (processor.tuning() == before);
}

TEST_F (TuningMenuTest, ReadsLatinOneScalaFiles)
{
    tuning().fileChosen (true, file ("accent.scl"));
    EXPECT_EQ (info(), "Tuning: accent.scl");
    // The single byte E9 has become é, two bytes in UTF-8. The literal is split because a hex
    // escape would take the "a" as another digit.
    EXPECT_TRUE (processor.tuning().scaleText.startsWith (juce::String::fromUTF8 ("Pythagor\xc3\xa9" "an")));
}
