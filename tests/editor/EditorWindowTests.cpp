// The editor window driven as a user would: sizes and scaling, tabs and page contents, dial texts,
// the stored width, keyboard ranges, meters, the About card and opening the window while audio runs.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "content/Bank.h"
#include "editor/Editor.h"
#include "editor/Palette.h"
#include "processor/CelvaneProcessor.h"
#include "support/CelvaneEditorProbe.h"
#include "support/GuiHarness.h"
#include "support/TolerantXErrors.h"
#include "editor/AudioOutput.h"
#include "support/ProcessorHarness.h"

namespace
{
// Lets queued clicks and async updates run.
void pump (int milliseconds = 20)
{
    // Runs the message loop for the given time, so it has to be called on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A slider draws its value in a Label of its own, which is found here among its children. The
// result is empty if the slider has no text box.
juce::String shownText (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

// Builds the event of a release at one point after a press at another. The last argument marks it
// as a drag when the two points differ, which is how a click is told from a drag.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> up, juce::Point<float> down)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             up,
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             juce::Time::getCurrentTime(),
             down,
             juce::Time::getCurrentTime(),
             1,
             up != down };
}

// A home folder of its own, so nothing the window does can reach the user's real settings.
class EditorTest : public testing::Test
{
protected:
    // Runs before the test's body, so the windows opened there find the temporary HOME. The old
    // value is read before it is overwritten.
    void SetUp() override
    {
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        home.createDirectory();
    }

    // By now the editors a test held as locals are gone, so none is still using the folder when it
    // is deleted.
    void TearDown() override
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The width is stored first because the editor takes its size from the processor while it is
    // being built. At the default of 980 one design unit is one pixel. The caller owns the window
    // and has to drop it before the processor goes.
    std::unique_ptr<CelvaneEditor> open (int width = 980)
    {
        processor.editorWidth.store (width);
        return std::make_unique<CelvaneEditor> (processor);
    }

    // The random part of the name keeps test runs at the same time out of each other's folder.
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("celvane-editor-home-" + juce::Uuid().toString());
    juce::String previousHome;
    CelvaneProcessor processor;
};

TEST_F (EditorTest, OpensAtTheStoredWidthOnTheStepsPageWithinTheResizeLimits)
{
    auto editor = open (1120);
    EXPECT_EQ (editor->getWidth(), 1120);
    // 1120 x 660 / 980 = 754.3, rounded to whole pixels.
    EXPECT_EQ (editor->getHeight(), 754);
    EXPECT_EQ (editor->currentPage(), 5);
    CelvaneEditorProbe probe { *editor };
    EXPECT_TRUE (probe.tab (5).getToggleState());
    EXPECT_TRUE (probe.sequencePanel().isVisible());
    EXPECT_TRUE (editor->isResizable());

    struct Case
    {
        juce::Rectangle<int> asked;
        int minWidth, maxWidth;
    };
    // Too wide, too small and square. The second case has equal limits, so its width must be
    // exactly 840.
    for (const auto& c : { Case { { 0, 0, 3000, 600 }, 840, 1764 }, Case { { 0, 0, 100, 100 }, 840, 840 },
                           Case { { 0, 0, 1300, 1300 }, 840, 1764 } })
    {
        // Goes through the window's constrainer, as a resize by the user does. A plain setSize
        // would skip the limits.
        editor->setBoundsConstrained (c.asked);
        EXPECT_GE (editor->getWidth(), c.minWidth);
        EXPECT_LE (editor->getWidth(), c.maxWidth);
        // The heights follow from the width limits: 840 x 660 / 980 = 565.7 and 1764 x 660 / 980 =
        // 1188.
        EXPECT_GE (editor->getHeight(), 566);
        EXPECT_LE (editor->getHeight(), 1188);
        // The tolerance allows for whole pixels: 840 / 566 is 1.4841, against an ideal 1.4848.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 980.0 / 660.0, 0.01) << c.asked.toString();
    }
}

TEST_F (EditorTest, EveryChildScalesUniformlyAndTheDesignStaysCentred)
{
    auto editor = open();
    struct Case
    {
        int width, height;
        float scale, left, top;
    };
    // 1.5 x; exact fit; too wide (centred across); too tall (centred down).
    for (const auto& c : { Case { 1470, 990, 1.5f, 0.0f, 0.0f }, Case { 980, 660, 1.0f, 0.0f, 0.0f },
                           Case { 1600, 660, 1.0f, 310.0f, 0.0f }, Case { 980, 860, 1.0f, 0.0f, 100.0f } })
    {
        editor->setSize (c.width, c.height);
        for (auto* child : editor->getChildren())
        {
            // The resize corner and the tooltip window are not part of the scaled design, so they
            // must carry no transform.
            if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr
                || dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
            {
                EXPECT_TRUE (child->getTransform().isIdentity());
                continue;
            }
            // getBounds() ignores the transform and so gives design units. Applying the transform
            // to them gives the place in the window.
            const auto design = child->getBounds().toFloat();
            const auto placed = design.transformedBy (child->getTransform());
            EXPECT_NEAR (placed.getX(), c.left + design.getX() * c.scale, 0.01f) << child->getName();
            EXPECT_NEAR (placed.getY(), c.top + design.getY() * c.scale, 0.01f) << child->getName();
            EXPECT_NEAR (placed.getWidth(), design.getWidth() * c.scale, 0.01f) << child->getName();
        }
    }

    // The overlay spans the whole design, so equal margins show the centring.
    editor->setSize (1600, 660);
    CelvaneEditorProbe probe { *editor };
    // getBoundsInParent() does include the transform. At this size the overlay runs from 310 to
    // 1290, which leaves 310 on the right as well.
    const auto overlay = probe.about().getBoundsInParent();
    EXPECT_EQ (overlay.getX(), editor->getWidth() - overlay.getRight());

    // A window of no size neither lays out nor paints anything that fails.
    editor->setSize (0, 0);
    juce::Image image (juce::Image::RGB, 4, 4, true);
    juce::Graphics g (image);
    editor->paintEntireComponent (g, true);
}

TEST_F (EditorTest, WidthsBelow840AreNeverStored)
{
    auto editor = open (1000);
    struct Case
    {
        int width, stored;
    };
    // 840 itself is stored. One pixel less leaves the earlier value in place.
    for (const auto& c : { Case { 839, 1000 }, Case { 500, 1000 }, Case { 840, 840 }, Case { 1764, 1764 } })
    {
        // Set again for each case, so that a width which was not stored shows up as 1000 and not
        // as the previous case's result.
        processor.editorWidth.store (1000);
        // setSize skips the constrainer, which is how a width below the limit can reach the editor
        // at all.
        editor->setSize (c.width, juce::roundToInt (c.width * 660.0 / 980.0));
        EXPECT_EQ (processor.editorWidth.load(), c.stored) << c.width;
    }
}

TEST_F (EditorTest, TheWindowReopensOnThePageItLastShowed)
{
    // Each open() here is a temporary window that is destroyed at the end of its statement, so the
    // page can only be carried over by the processor.
    EXPECT_EQ (open()->currentPage(), 5) << "a new instance opens on Steps";
    open()->showPage (1);
    EXPECT_EQ (open()->currentPage(), 1);
    processor.editorPage.store (3); // as a restored session sets it
    EXPECT_EQ (open()->currentPage(), 3);
}

TEST_F (EditorTest, TheWindowWidthTravelsWithTheSession)
{
    auto editor = open (980);
    editor->setSize (1300, juce::roundToInt (1300 * 660.0 / 980.0));
    // Closed before the session is taken, so the width has to have reached the processor by then.
    editor.reset();

    juce::MemoryBlock session;
    processor.getStateInformation (session);
    CelvaneProcessor restored;
    restored.setStateInformation (session.getData(), (int) session.getSize());
    // Built directly and not through open(), which would store a width of its own over the
    // restored one.
    CelvaneEditor reopened (restored);
    EXPECT_EQ (reopened.getWidth(), 1300);
    // 1300 x 660 / 980 = 875.5, rounded up.
    EXPECT_EQ (reopened.getHeight(), 876);
}

TEST_F (EditorTest, TabsShowTheirPagesDialsAndPanels)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };

    // Stops before the clock dial, whose index is numDials and which is checked on its own below.
    const auto visibleRows = [&] {
        std::vector<int> rows;
        for (int r = 0; r < CelvaneEditor::numDials; ++r)
            if (probe.dial (r).slider.isVisible())
                rows.push_back (r);
        return rows;
    };
    // Builds the rows expected on a page. Rows 24 and 49 are on show on every page, so they are
    // kept out of the loop and added once at the end. A call with from above to, such as (1, 0),
    // gives just those two, for the pages that have a panel in place of dials.
    const auto range = [] (int from, int to) {
        std::vector<int> rows;
        for (int r = from; r <= to; ++r)
            if (r != 24 && r != 49)
                rows.push_back (r);
        rows.push_back (24);
        rows.push_back (49);
        std::sort (rows.begin(), rows.end());
        return rows;
    };

    struct Case
    {
        int page;
        std::vector<int> rows;
        bool clock, harmony, sequence;
    };
    // A new window shows page 5, so starting at 4 and ending at 5 makes every click a real change
    // of page.
    const Case cases[] = {
        { 4, range (41, 48), false, false, false }, { 0, range (0, 7), false, false, false },
        { 1, range (8, 15), false, false, false },  { 2, range (16, 23), true, false, false },
        { 3, range (1, 0), false, true, false },    { 5, range (1, 0), false, false, true },
    };
    for (const auto& c : cases)
    {
        probe.tab (c.page).triggerClick();
        pump();
        EXPECT_EQ (editor->currentPage(), c.page);
        EXPECT_EQ (visibleRows(), c.rows) << "page " << c.page;
        // Exactly one tab may be lit at a time.
        for (int i = 0; i < CelvaneEditor::numPages; ++i)
            EXPECT_EQ (probe.tab (i).getToggleState(), i == c.page);
        EXPECT_EQ (probe.dial (CelvaneEditor::numDials).slider.isVisible(), c.clock);
        EXPECT_EQ (probe.echoInfo().isVisible(), c.clock);
        EXPECT_EQ (probe.harmonyPanel().isVisible(), c.harmony);
        EXPECT_EQ (probe.sequencePanel().isVisible(), c.sequence);
        EXPECT_EQ (probe.spaceModules().isVisible(), c.page == 2);
        EXPECT_FALSE (probe.dial (24).label.isVisible()); // Output is labelled by the footer's caption
        EXPECT_TRUE (probe.dial (49).label.isVisible());
    }
}

TEST_F (EditorTest, TheSpaceModulesMenuSwitchesPairsAndGoesToTheSpacePage)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };
    ASSERT_EQ (editor->currentPage(), 5);

    struct Case
    {
        int id, firstRow;
        const char *first, *second;
        bool clock;
    };
    // The first choice is made from the Steps page, so it also tests the jump to Space. The echo
    // pair comes last because the bounds checked after the loop are those of its layout.
    for (const auto& c : { Case { 2, 25, "Reverb presets", "Chorus presets", false },
                           Case { 3, 33, "Saturation presets", "Flanger presets", false },
                           Case { 1, 16, "Stereo echo presets", "Diffuse space presets", true } })
    {
        probe.spaceModules().setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (editor->currentPage(), 2);
        // Menu ids are one above the module index, since a ComboBox keeps id 0 for nothing
        // selected.
        EXPECT_EQ (editor->currentSpaceModule(), c.id - 1);
        // A pair of modules owns eight rows in a run: id 2 shows rows 25 to 32 and id 3 rows 33 to
        // 40. Row 24 is visible whichever pair is chosen.
        for (int r = 16; r <= 40; ++r)
            EXPECT_EQ (probe.dial (r).slider.isVisible(), r == 24 || (r >= c.firstRow && r < c.firstRow + 8)) << r;
        EXPECT_EQ (probe.dial (CelvaneEditor::numDials).slider.isVisible(), c.clock);
        EXPECT_EQ (probe.echoInfo().isVisible(), c.clock);
        EXPECT_EQ (probe.effectMenus()[0].getName(), c.first);
        EXPECT_EQ (probe.effectMenus()[1].getName(), c.second);
        EXPECT_EQ (probe.effectMenus()[0].getNumItems(), 8);
    }

    // The echo pair's first dials make room for the clock dial between them.
    EXPECT_EQ (probe.dial (16).slider.getBounds(), juce::Rectangle<int> (21, 394, 92, 126));
    // Places 92 wide start at 21, and this fourth dial sits in the fifth, 21 + 4 x 92 = 389, which
    // leaves one place in between for the clock dial.
    EXPECT_EQ (probe.dial (19).slider.getBounds(), juce::Rectangle<int> (389, 394, 92, 126));
    EXPECT_EQ (probe.dial (20).slider.getBounds(), juce::Rectangle<int> (503, 394, 108, 126));
}

TEST_F (EditorTest, DialsShowTheirValuesInTheirUnits)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };
    using testing_support::setParameter;

    struct Case
    {
        const char* id;
        int row;
        float value;
        const char* text;
    };
    // The number of decimals depends on the dial and sometimes on the value: 34 % has none but
    // 34.5 % has one, and the rise shows thousandths of a second where the decay shows tenths. The
    // clock dial's value is an index into its choices, shown as a note length.
    const Case cases[] = {
        { "echoTime", 17, 530.0f, "530 ms" }, { "rise", 8, 0.006f, "0.006 s" },   { "period", 10, 43.0f, "43.0 s" },
        { "decay", 21, 10.0f, "10.0 s" },     { "echoSync", 50, 11.0f, "1/4" },    { "cutoff", 5, 2200.0f, "2200 Hz" },
        { "foundation", 0, 34.0f, "34 %" },   { "foundation", 0, 34.5f, "34.5 %" }, { "detune", 4, 8.0f, "8.0 ct" },
        { "sweep", 12, 1.1f, "1.10 oct" },    { "fall", 9, 0.05f, "0.050 s" },     { "master", 24, -6.0f, "-6.0 dB" },
        { "orbitDepth", 49, 42.0f, "42 %" },  { "satTone", 35, 6800.0f, "6800 Hz" }, { "decay", 21, 0.5f, "0.5 s" },
    };
    for (const auto& c : cases)
    {
        setParameter (processor, c.id, c.value);
        EXPECT_EQ (shownText (probe.dial (c.row).slider), c.text) << c.id << " " << c.value;
    }

    // The clock dial's text is not typed into; the others are.
    EXPECT_FALSE (probe.dial (50).slider.isTextBoxEditable());
    EXPECT_TRUE (probe.dial (17).slider.isTextBoxEditable());
}

TEST_F (EditorTest, DialAccentsAreCopperThenAquaOnEveryPage)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };
    for (int r = 0; r <= CelvaneEditor::numDials; ++r)
    {
        // Counts the dials without row 24, so that groups of eight line up again after it: row 25
        // becomes 0 and row 29 becomes 4, the first aqua one of its group.
        const int k = r < 24 ? r : r - 25;
        // Four copper dials, then four aqua, in each group of eight. Rows 24 and 50 are named
        // because they stand outside the groups.
        const bool copper = r == 50 || r == 24 || k % 8 < 4;
        const auto accent = probe.dial (r).slider.findColour (juce::Slider::rotarySliderFillColourId);
        EXPECT_EQ (accent, copper ? celvane::look::copper : celvane::look::aqua) << r;
    }
    EXPECT_EQ (probe.dial (24).slider.findColour (juce::Slider::textBoxTextColourId), celvane::look::ivory);
}

TEST_F (EditorTest, TextsFitTheirBoxesInTheEmbeddedFace)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };

    // The face really is the embedded one, whatever the machine has installed.
    EXPECT_EQ (celvane::look::type (15.0f, false).getTypefaceName(), "Open Sans");
    // Checks the style of the typeface actually loaded, so a plain face made bold by other means
    // would not pass.
    EXPECT_TRUE (celvane::look::type (15.0f, true).getTypefacePtr()->getStyle().containsIgnoreCase ("Bold"));
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), celvane::look::type (14.0f, false).getTypefacePtr())
        << "JUCE's own default-face texts use it too";
    EXPECT_LE (celvane::look::type (15.0f, true).getHeight(), 24.0f);
    EXPECT_LE (celvane::look::type (12.0f, true).getHeight(), 20.0f);

    for (int r = 0; r <= CelvaneEditor::numDials; ++r)
    {
        auto& slider = probe.dial (r).slider;
        // Rotary dials are measured in bold and linear ones in the regular weight.
        const auto font = celvane::look::type (15.0f, slider.isRotary());
        const int box = slider.getTextBoxWidth();
        // The ends of the range stand for the widest texts, and the current value adds one more
        // sample.
        for (const double x : { slider.getMinimum(), slider.getMaximum(), slider.getValue() })
        {
            const auto text = CelvaneEditor::valueText (r, x);
            EXPECT_LE (font.getStringWidthFloat (text), (float) box) << slider.getName() << ": " << text;
        }
        // Dial names fit their labels: 92 units for the echo pair and the clock, 108 elsewhere.
        if (r != 24 && r != 49)
        {
            // The widths match the dial bounds checked in the Space page test: 92 where five dials
            // share the room of the echo pair, 108 elsewhere.
            const float room = (r >= 16 && r <= 19) || r == 50 ? 92.0f : 108.0f;
            EXPECT_LE (celvane::look::type (16.0f, false).getStringWidthFloat (slider.getName()), room) << slider.getName();
        }
    }
    // Every factory sound's description wraps into the banner's two lines.
    for (const auto& sound : celvane::bank())
    {
        juce::AttributedString text;
        text.append (sound.description, celvane::look::type (16.5f, false));
        juce::TextLayout layout;
        // Lays the text out at a fixed width of 359 units, so a longer description adds lines and
        // fails the next check instead of being cut off.
        layout.createLayout (text, 359.0f);
        EXPECT_LE (layout.getNumLines(), 2) << sound.name;
    }
    for (const char* tab : { "Layers", "Motion", "Space", "Chords", "Strike", "Steps" })
        EXPECT_LE (celvane::look::type (16.5f, true).getStringWidthFloat (tab), 109.0f - 43.0f);
}

TEST_F (EditorTest, CurveTracesFollowTheirDials)
{
    auto editor = open (980);
    // Needed for the snapshots: a hidden window would give two equal pictures and no trace would
    // seem to move.
    editor->setVisible (true);
    CelvaneEditorProbe probe { *editor };
    probe.tab (0).triggerClick();
    pump();

    // Pixels of one trace strip (design units at scale 1) that differ between two pictures.
    const auto changedIn = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        // Any difference in a pixel counts, however faint, which is what lets the checks for an
        // unchanged area ask for exactly 0.
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++changed;
        return changed;
    };
    // Two strips of equal size at the same height. The header serves as a control: a picture that
    // changes there changed for some other reason than the dial.
    const juce::Rectangle<int> waveform (296, 301, 171, 33), lowPass (774, 301, 171, 33), header (0, 0, 980, 52);

    struct Case
    {
        int row;
        double value;
        juce::Rectangle<int> moves, stays;
    };
    const Case cases[] = {
        { 5, 300.0, lowPass, waveform }, // Low-pass moves the filter response, not the waveform
        { 2, 90.0, waveform, lowPass },  // Overtone reshapes the waveform
        { 0, 0.0, waveform, lowPass },   // Foundation too
    };
    // The dials are not put back between cases. Each case takes its own picture beforehand, so
    // only its own change is measured.
    for (const auto& c : cases)
    {
        const auto before = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        probe.dial (c.row).slider.setValue (c.value, juce::sendNotificationSync); // as a drag would
        const auto after = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // More than 50 pixels means the curve itself was redrawn, not just a few pixels along its
        // edge.
        EXPECT_GT (changedIn (before, after, c.moves), 50) << c.row;
        EXPECT_EQ (changedIn (before, after, c.stays), 0) << c.row;
        EXPECT_EQ (changedIn (before, after, header), 0) << c.row;
    }
}

TEST_F (EditorTest, KeyboardMenusSetTheKeyboardRange)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };

    // For every case high = low + number of keys - 1, for example 21 + 88 - 1 = 108. The white
    // keys set the key width: notes 48 to 72 are two octaves of 7 and the closing C, so 15.
    struct Case
    {
        int sizeId, octaveId; // menu ids: choice index + 1
        int low, high, whites;
        bool octaveEnabled;
    };
    const Case cases[] = {
        { 7, 3, 21, 108, 52, true },  // 88 keys
        { 8, 3, 0, 127, 75, false },  // 128 keys
        { 1, 3, 48, 72, 15, true },   // 25 keys
        { 4, 1, 0, 60, 36, true },    // 61 keys, lowest octave: clamped at note 0
        { 3, 5, 60, 108, 29, true },  // 49 keys, two octaves up
        { 6, 3, 28, 103, 45, true },  // 76 keys
        { 5, 5, 48, 120, 43, true },  // 73 keys, two up
    };
    for (const auto& c : cases)
    {
        probe.keyboardSize().setSelectedId (c.sizeId, juce::sendNotificationSync);
        // Set after the size, so the range read below results from both menus together.
        probe.keyboardOctave().setSelectedId (c.octaveId, juce::sendNotificationSync);
        auto& keys = probe.keyboard();
        EXPECT_EQ (keys.getRangeStart(), c.low) << c.sizeId;
        EXPECT_EQ (keys.getRangeEnd(), c.high) << c.sizeId;
        EXPECT_EQ (keys.getLowestVisibleKey(), c.low);
        // The white keys always share the same 718 units, so fewer keys are wider ones.
        EXPECT_FLOAT_EQ (keys.getKeyWidth(), 718.0f / (float) c.whites);
        // With 128 keys every note is already on show and there is nothing to shift, so the octave
        // menu is disabled.
        EXPECT_EQ (probe.keyboardOctave().isEnabled(), c.octaveEnabled);
    }
}

TEST_F (EditorTest, MetersHoldPeaksAndFallByAQuarterPerTick)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };

    processor.peakLeft.store (1.0f);
    processor.peakRight.store (0.25f);
    // Called directly, without running the message loop, so the test decides exactly how many
    // ticks the meter sees.
    editor->updateIndicators();
    EXPECT_FLOAT_EQ (probe.meterLeft(), 1.0f);
    EXPECT_FLOAT_EQ (probe.meterRight(), 0.25f);
    EXPECT_EQ (processor.peakLeft.load(), 0.0f); // taken, so the audio thread starts a new peak

    editor->updateIndicators();
    // No new peak arrived, so the meter falls to 0.76 of its last value.
    EXPECT_FLOAT_EQ (probe.meterLeft(), 0.76f);
    processor.peakLeft.store (0.5f); // below the falling meter: the meter keeps falling
    editor->updateIndicators();
    // The fall gives 0.5776, still above the new peak of 0.5, so the higher of the two wins.
    EXPECT_FLOAT_EQ (probe.meterLeft(), 0.76f * 0.76f);
    processor.peakRight.store (0.9f); // above: the meter jumps to it
    editor->updateIndicators();
    EXPECT_FLOAT_EQ (probe.meterRight(), 0.9f);

    int ticks = 0;
    // The limit of 100 ends the test with a failed count, and not an endless loop, if the meter
    // never reaches zero.
    while (probe.meterLeft() > 0.0f && ticks < 100)
    {
        editor->updateIndicators();
        ++ticks;
    }
    // Exactly zero: a level that drops below 0.0001 is cut off, as multiplying alone would go on
    // for far longer.
    EXPECT_EQ (probe.meterLeft(), 0.0f);
    // The left meter had already fallen three times above, the last time in the update meant for
    // the right one, so 3 + 31 = 34 falls in all.
    EXPECT_EQ (ticks, 31); // 0.76^34 is the first power below 0.0001
}

TEST_F (EditorTest, MetersLightTheirSegmentsByLevel)
{
    auto editor = open (980);
    editor->setVisible (true); // a hidden component paints nothing into its snapshot
    const juce::Colour unlit (0xff314759);
    // The counts fit a scale even in decibels, with 60 dB across 36 segments: 0.1 is -20 dB, so 40
    // / 60 x 36 = 24 are lit, and 0.001 is -60 dB, so none.
    struct Case
    {
        float peak;
        int lit;
    };
    for (const auto& c : { Case { 1.0f, 36 }, Case { 0.001f, 0 }, Case { 0.1f, 24 } })
    {
        processor.peakLeft.store (c.peak);
        processor.peakRight.store (c.peak);
        // Starting from a dark meter, a single tick is enough, because a meter jumps up to a
        // higher peak at once.
        editor->updateIndicators();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        int lit = 0;
        for (int i = 0; i < 36; ++i)
        {
            // Segments are 4.93 pixels apart, and the extra 2 puts the sample inside the segment
            // and not on its edge.
            const auto pixel = image.getPixelAt ((int) (781.0f + 4.93f * (float) i + 2.0f), 620);
            // The last two segments, 34 and 35, light in copper and the others in aqua.
            const auto expected = i < 34 ? celvane::look::aqua : celvane::look::copper;
            // The margin of 12 allows for blending at the edges. A segment that is not lit must
            // match the unlit colour instead, so a wrong colour fails rather than being counted as
            // dark.
            if (std::abs (pixel.getRed() - expected.getRed()) < 12 && std::abs (pixel.getGreen() - expected.getGreen()) < 12)
                ++lit;
            else
                EXPECT_LT (std::abs (pixel.getGreen() - unlit.getGreen()), 12) << "segment " << i;
        }
        EXPECT_EQ (lit, c.lit) << c.peak;
        // Let the meter fall away before the next case.
        for (int t = 0; t < 60; ++t)
            editor->updateIndicators();
    }
}

TEST_F (EditorTest, AboutCardOpensOnceAndClosesByButtonEscapeAndOutsideClick)
{
    auto editor = open();
    CelvaneEditorProbe probe { *editor };
    auto& about = probe.about();
    const auto inside = about.card().getCentre().toFloat();
    // A point near the window's corner, on the overlay but outside the card.
    const juce::Point<float> veil (10.0f, 10.0f);

    // An ASSERT inside this lambda leaves only the lambda. The test goes on afterwards, and the
    // failure is still reported.
    const auto openCard = [&] {
        about.openButton.triggerClick();
        pump();
        ASSERT_TRUE (about.isVisible());
        ASSERT_TRUE (about.isCurrentlyModal());
    };

    openCard();
    about.openButton.triggerClick(); // a second press changes nothing
    pump();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // Calls the handler directly, so its effect can be checked without a pump.
    about.mouseUp (mouseAt (about, inside, inside)); // on the card's text
    EXPECT_TRUE (about.isVisible());
    // Where the press began counts too: only a press and a release both outside the card close it,
    // as the next click shows.
    about.mouseUp (mouseAt (about, veil, inside)); // a drag out of the card
    EXPECT_TRUE (about.isVisible());
    about.mouseUp (mouseAt (about, veil, veil));
    EXPECT_FALSE (about.isVisible());
    EXPECT_FALSE (about.isCurrentlyModal());

    openCard();
    EXPECT_TRUE (about.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (about.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); // hidden: still consumed
    // Other keys are not consumed, even though Escape is.
    EXPECT_FALSE (about.keyPressed (juce::KeyPress ('a')));

    openCard();
    about.closeButton.triggerClick();
    pump();
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Closing the window while the card is open leaves nothing modal behind.
    openCard();
    // The window is destroyed while its card is still modal, so the count below shows whether the
    // card ended its modal state by itself.
    editor.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (EditorTest, AStandaloneWithoutAnOpenOutputSaysSoAndOffersItsAudioSettings)
{
    // Inside a host nobody provides the output's state: never a notice.
    auto editor = open();
    CelvaneEditorProbe probe { *editor };
    editor->updateIndicators();
    EXPECT_FALSE (probe.outputNotice().isVisible());

    // Captured by reference below, so a later change of this flag is what the window sees at its
    // next update.
    bool deviceOpen = false;
    int settingsShown = 0;
    celvane::audioOutput::provide ({ [&deviceOpen] { return deviceOpen; }, [&settingsShown] { ++settingsShown; } });
    // Takes the callbacks back on every way out of the test, a failed ASSERT included, so later
    // tests do not inherit them. Declared after the two variables the callbacks refer to, it is
    // destroyed before them.
    const struct Withdraw
    {
        ~Withdraw() { celvane::audioOutput::provide ({}); }
    } withdraw;

    // The output's state is asked for again on an update, so a window that is already open picks
    // up the change.
    editor->updateIndicators();
    EXPECT_TRUE (probe.outputNotice().isVisible());
    EXPECT_TRUE (probe.outputNotice().getText().startsWith ("No audio output is open"));
    ASSERT_TRUE (probe.outputSettings().isVisible());
    probe.outputSettings().triggerClick();
    pump();
    EXPECT_EQ (settingsShown, 1);

    deviceOpen = true;
    editor->updateIndicators();
    EXPECT_FALSE (probe.outputNotice().isVisible());
    EXPECT_FALSE (probe.outputSettings().isVisible());

    // A window opened while the device is closed shows the notice from the start.
    deviceOpen = false;
    // The old window is closed first. Assigning the new one directly would build it while the old
    // one still existed.
    editor.reset();
    editor = open();
    EXPECT_TRUE (CelvaneEditorProbe { *editor }.outputNotice().isVisible());
}

TEST (AboutCard, ItsNoticeNamesTheLicenceTheSourceShipsUnder)
{
    // The licence is looked up two folders above the test data.
    const auto licence = juce::File (CELVANE_TEST_DATA).getParentDirectory().getParentDirectory().getChildFile ("LICENSE");
    ASSERT_TRUE (licence.existsAsFile());
    const auto text = licence.loadFileAsString();
    // Ties the notice to the file itself: if the licence text is ever replaced, this stops the
    // test, and the wording expected below has to be looked at again.
    ASSERT_TRUE (text.contains ("GNU GENERAL PUBLIC LICENSE") && text.contains ("Version 3"));
    const auto notice = yelvo::InstrumentAbout::notice();
    EXPECT_TRUE (notice.contains ("GNU GPL v3")) << notice;
    EXPECT_FALSE (notice.containsIgnoreCase ("all rights reserved")) << notice;
}

TEST_F (EditorTest, AboutCardTakesAndGivesBackKeyboardFocusOnScreen)
{
    const testing_support::TolerantXErrors tolerant;
    auto editor = open();
    // Keyboard focus exists only for a component in a real native window, which the other tests do
    // without. Where there is no display the test is skipped.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pump (50);
    if (! editor->isShowing())
        GTEST_SKIP() << "no display to show the window on";

    CelvaneEditorProbe probe { *editor };
    auto& about = probe.about();
    about.openButton.triggerClick();
    pump();
    // Opening the card moves the focus to its close button, so the keyboard can dismiss it
    // straight away.
    EXPECT_TRUE (about.closeButton.hasKeyboardFocus (false));
    EXPECT_TRUE (about.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (about.isVisible());
    // The focus returns to the button that opened the card and is not lost with it.
    EXPECT_TRUE (about.openButton.hasKeyboardFocus (false));
    editor->removeFromDesktop();
}

TEST_F (EditorTest, OpeningAndClosingFiftyTimesWhileAudioRunsLeavesNothingBehind)
{
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    // Done before the thread starts, because processing must not begin on an unprepared processor.
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // The buffers belong to this thread alone. Only the processor and the two atomics are shared
    // with the window's thread.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;
        while (running.load())
        {
            // Emptied for each block, or the events of earlier blocks would be sent again.
            midi.clear();
            // A note starts every 40 blocks and is released 20 blocks later, so windows open and
            // close both over sounding notes and over their release. The notes vary: blocks 0, 40
            // and 80 give 48, 64 and 56.
            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, 0.8f), 0);
            if (n % 40 == 20)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            processor.processBlock (buffer, midi);
            ++n;
            blocks.store (n);
        }
    });

    // Taken before the first window opens, as other components may already be on the desktop.
    const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        // Goes the way a host does, which also registers the window as the processor's active
        // editor. The caller owns the result.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        if (auto* window = dynamic_cast<CelvaneEditor*> (editor.get()))
        {
            // Goes round all the pages, so every page is shown several times in the 50 rounds
            // while audio runs.
            window->showPage (i % CelvaneEditor::numPages);
            window->updateIndicators();
        }
        // Lets messages the window has posted run while it is still open. Closing it after so
        // short a time also tests what is still waiting.
        pump (2);
        editor.reset();
        // A closed window has to sign off from the processor, otherwise the next round would be
        // given a pointer to the destroyed one.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    // The flag has to fall before the join, or the join would wait for ever.
    running.store (false);
    audio.join();

    // Proves that the audio thread really ran. Without it the test could pass with no audio at
    // all.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace
