// The sequence panel driven as a user would: the pattern box against edits, rests by double-click,
// velocity drags, the transport and clock, edit mode with key capture, files and the clip drag.
#include "editor/PanelDriving.h"
#include "editor/SequencePanel.h"
#include "support/SequenceHost.h"

#include <dlfcn.h>
#include <memory>
#include <vector>

using namespace panel_driving;
using celvane::Sequence;

namespace
{
class SequencePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<SequencePanel> (host.sequence);
        panel->setFolders (user.folder.getChildFile ("Patterns"), user.folder.getChildFile ("MIDI Clips"));
        panel->setBounds (0, 0, 944, 248);
    }

    SequencePanel::Cell& cell (int step)
    {
        auto* found = find<SequencePanel::Cell> (*panel, "Step " + juce::String (step + 1));
        EXPECT_NE (found, nullptr);
        return *found;
    }

    template <typename T = juce::Component>
    T& control (const juce::String& key)
    {
        auto* found = find<T> (*panel, key);
        EXPECT_NE (found, nullptr) << key.toStdString();
        return *found;
    }

    float value (const juce::String& id) { return host.parameters.getRawParameterValue (id)->load(); }
    void setValue (const juce::String& id, float v) { host.sequence.set (id, v); }

    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        for (auto* parameter : host.processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    TemporaryFolder user;
    testing_support::SequenceHost host;
    std::unique_ptr<SequencePanel> panel;
};

/** Counts change gestures on one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    juce::AudioProcessorParameter& parameter;
    int begun = 0, ended = 0;
};
} // namespace

TEST_F (SequencePanelTest, PatternBoxShowsCustomAfterAnEditAndTheFactoryPatternWhenUndone)
{
    auto& box = control<juce::ComboBox> ("Pattern library");
    EXPECT_EQ (box.getText(), "Telemetry");

    auto& velocity = control<juce::Slider> ("Velocity"); // step 1 is selected
    velocity.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) value ("step1velocity"), 50);
    panel->refresh();
    EXPECT_EQ (box.getText(), "Custom");
    EXPECT_EQ (box.getSelectedId(), 0);

    velocity.setValue (112.0, juce::sendNotificationSync);
    panel->refresh();
    EXPECT_EQ (box.getText(), "Telemetry");

    choose (box, 8); // "Beacon triplets"
    EXPECT_EQ ((int) value ("seqLength"), 12);
    EXPECT_EQ (box.getText(), "Beacon triplets");
    EXPECT_TRUE (cell (11).isActive);
    EXPECT_FALSE (cell (12).isActive); // beyond the length
}

TEST_F (SequencePanelTest, DoubleClickTurnsAStepIntoARestAndBack)
{
    auto& first = cell (4); // step 5 of "Telemetry" plays 7 semitones up at velocity 107
    auto& rest = control<juce::TextButton> ("Rest");
    first.mouseDoubleClick (mouse (first, { 20, 20 }, { 20, 20 }, 2));
    EXPECT_EQ (panel->getSelectedStep(), 4);
    EXPECT_EQ ((int) value ("step5velocity"), 0);
    EXPECT_EQ (first.shownVelocity, 0);
    EXPECT_EQ (rest.getButtonText(), "Enable");

    first.mouseDoubleClick (mouse (first, { 20, 20 }, { 20, 20 }, 2));
    EXPECT_EQ ((int) value ("step5velocity"), SequencePanel::restVelocityRestored);
    EXPECT_EQ (rest.getButtonText(), "Rest");

    click (rest);
    EXPECT_EQ ((int) value ("step5velocity"), 0);
}

TEST_F (SequencePanelTest, VerticalDragEditsVelocityPastAThresholdAndClamps)
{
    struct Case
    {
        float dy;
        int expected;
        bool gesture;
    };
    const Case cases[] = { { -2.0f, 100, false }, { 2.0f, 100, false }, { -30.0f, 127, true }, { 30.0f, 70, true } };
    for (const auto& c : cases)
    {
        setValue ("step3velocity", 100.0f);
        panel->refresh();
        auto& third = cell (2);
        GestureCounter gestures (*third.velocityParameter);

        const juce::Point<float> start { 28, 20 };
        third.mouseDown (mouse (third, start, start));
        third.mouseDrag (mouse (third, start.translated (0, c.dy), start));
        EXPECT_EQ (third.editing, c.gesture) << c.dy;
        third.mouseUp (mouse (third, start.translated (0, c.dy), start));

        EXPECT_EQ ((int) value ("step3velocity"), c.expected) << c.dy;
        EXPECT_EQ (gestures.begun, c.gesture ? 1 : 0) << c.dy;
        EXPECT_EQ (gestures.ended, gestures.begun) << c.dy;
        EXPECT_FALSE (third.editing);
        if (c.gesture)
        {
            EXPECT_EQ (panel->getSelectedStep(), 2);
        }
    }
}

TEST_F (SequencePanelTest, HostClockDisablesTempoAndTheTransportStopsIt)
{
    auto& tempo = control<juce::Slider> ("Tempo");
    auto& transport = control<juce::TextButton> ("Pattern transport");
    EXPECT_TRUE (tempo.isEnabled());
    EXPECT_EQ (transport.getButtonText(), "Play pattern");

    choose (control<juce::ComboBox> ("Sequence clock"), 3);
    EXPECT_EQ ((int) value ("seqClock"), Sequence::host);
    panel->refresh();
    EXPECT_FALSE (tempo.isEnabled());
    EXPECT_EQ (transport.getButtonText(), "Stop pattern");

    click (transport);
    EXPECT_EQ ((int) value ("seqClock"), Sequence::off);
    EXPECT_TRUE (tempo.isEnabled());
    EXPECT_EQ (transport.getButtonText(), "Play pattern");

    click (transport);
    EXPECT_EQ ((int) value ("seqClock"), Sequence::internal);
    EXPECT_TRUE (transport.getToggleState());
}

TEST_F (SequencePanelTest, GridShowsPlayingStepAndRepeats)
{
    choose (control<juce::ComboBox> ("Pattern library"), 6); // "Broken transmission": step 1 hits twice
    host.sequence.playingStep = 3;
    panel->refresh();
    EXPECT_EQ (cell (0).shownRepeats, 2);
    EXPECT_EQ (cell (3).shownRepeats, 1);
    EXPECT_TRUE (cell (3).isPlaying);
    EXPECT_FALSE (cell (0).isPlaying);
    EXPECT_EQ (cell (0).shownNote, 50); // root 50, pitch 0
    EXPECT_EQ (cell (3).shownNote, 57);
}

TEST_F (SequencePanelTest, EditModeCapturesAPlayedKeyAndSwitchesOffWhenHidden)
{
    panel->setVisible (true);
    click (cell (5)); // select step 6
    ASSERT_EQ (panel->getSelectedStep(), 5);
    auto& edit = control<juce::TextButton> ("Edit mode");
    click (edit);
    ASSERT_TRUE (panel->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "Edit mode: On");
    EXPECT_EQ (host.sequence.captureStep.load(), 5);

    // Step 6 of "Telemetry" is a rest; a captured key gives it pitch and the key's velocity.
    const int root = (int) value ("seqRoot");
    host.sequence.captureInput (root + 36, 90);
    // The 40 Hz edit timer moves it into the step; a loaded machine may take a few ticks.
    for (int tick = 0; tick < 100 && (int) value ("step6velocity") == 0; ++tick)
        pump (20);
    EXPECT_EQ ((int) value ("step6pitch"), 0);
    EXPECT_EQ ((int) value ("step6octave"), 3);
    EXPECT_EQ ((int) value ("step6velocity"), 90);
    EXPECT_EQ (cell (5).shownNote, root + 36);

    click (cell (6)); // capture follows the selection
    EXPECT_EQ (host.sequence.captureStep.load(), 6);

    panel->setVisible (false);
    EXPECT_FALSE (panel->isEditMode());
    EXPECT_EQ (edit.getButtonText(), "Edit mode: Off");
    EXPECT_EQ (host.sequence.captureStep.load(), -1);
}

TEST_F (SequencePanelTest, SavesForceTheirExtensionAndProposeFreeNames)
{
    const auto folder = user.folder.getChildFile ("Patterns");
    EXPECT_EQ (panel->proposedFile (false).getFileName(), "Celvane pattern.clvseq");
    EXPECT_EQ (panel->proposedFile (true).getFileName(), "Celvane pattern.mid");

    panel->fileChosen (true, false, folder.getChildFile ("Groove"));
    EXPECT_TRUE (folder.getChildFile ("Groove.clvseq").existsAsFile());
    EXPECT_EQ (panel->getStatus(), "Groove.clvseq");

    panel->fileChosen (true, true, folder.getChildFile ("Groove.txt"));
    const auto midi = folder.getChildFile ("Groove.mid");
    ASSERT_TRUE (midi.existsAsFile());
    juce::MemoryBlock bytes;
    midi.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString().substring (0, 4), "MThd");
    EXPECT_EQ (panel->getStatus(), "Groove.mid");

    folder.getChildFile ("Celvane pattern.clvseq").replaceWithText ("taken");
    EXPECT_EQ (panel->proposedFile (false).getFileName(), "Celvane pattern (2).clvseq");

    // Reading the saved pattern back restores an edited step.
    setValue ("step1velocity", 5.0f);
    panel->fileChosen (false, false, folder.getChildFile ("Groove.clvseq"));
    EXPECT_EQ ((int) value ("step1velocity"), 112);
    EXPECT_EQ (control<juce::ComboBox> ("Pattern library").getText(), "Telemetry");
}

TEST_F (SequencePanelTest, FailedFilesChangeNothingAndSayWhy)
{
    const auto bad = user.folder.getChildFile ("Bad.clvseq");
    bad.replaceWithText ("<CelvanePattern version=\"2\" seqTempo=\"96.0\"/>");
    setValue ("step2velocity", 33.0f);
    const auto before = parameterValues();

    panel->fileChosen (false, false, bad);
    EXPECT_EQ (panel->getStatus(), "File could not be opened or saved");
    EXPECT_EQ (parameterValues(), before);

    const auto blocker = user.folder.getChildFile ("Blocker");
    blocker.replaceWithText ("x");
    panel->fileChosen (true, true, blocker.getChildFile ("Clip"));
    EXPECT_EQ (panel->getStatus(), "File could not be opened or saved");

    choose (control<juce::ComboBox> ("Pattern library"), 2); // a factory pattern clears the sentence
    EXPECT_TRUE (panel->getStatus().isEmpty());
}

TEST_F (SequencePanelTest, HoveringTheDragButtonShowsAHand)
{
    // The framework's own dragging hand came from a GIF decoder that reads outside its buffer: the
    // sanitizer build stopped here. The X cursor library it draws through keeps a cache per display
    // that stays reachable only while the library is loaded; the framework unloads it at shutdown,
    // so it is held here for the process's life, or the leak checker would report that cache.
    dlopen ("libXcursor.so.1", RTLD_NOW | RTLD_NODELETE);
    auto& drag = control<SequencePanel::DragButton> ("Drag MIDI");
    EXPECT_EQ (drag.getMouseCursor(), juce::MouseCursor::NormalCursor);
    drag.mouseEnter (mouse (drag, { 30, 14 }, { 30, 14 }));
    EXPECT_NE (drag.getMouseCursor(), juce::MouseCursor::NormalCursor);
    static_cast<juce::Component&> (drag).mouseExit (mouse (drag, { 30, 40 }, { 30, 14 }));
    drag.mouseEnter (mouse (drag, { 30, 14 }, { 30, 14 }));
    EXPECT_NE (drag.getMouseCursor(), juce::MouseCursor::NormalCursor);
}

TEST_F (SequencePanelTest, TheHandShownWhileAClipIsDraggedOutIsDecodedInsideItsData)
{
    // While a clip is dragged out of the window the system's drag shows the framework's own dragging
    // hand, which its GIF reader decodes; that reader read two bytes before its buffer (the build
    // patches it), and the sanitizer build stopped here. Made directly: no headless drag reaches it.
    dlopen ("libXcursor.so.1", RTLD_NOW | RTLD_NODELETE);
    const juce::MouseCursor hand (juce::MouseCursor::DraggingHandCursor);
    EXPECT_NE (hand, juce::MouseCursor::NormalCursor);
}

TEST_F (SequencePanelTest, DraggingTheDragButtonMakesTheClipOnceAndReportsARefusedDrag)
{
    auto& drag = control<SequencePanel::DragButton> ("Drag MIDI");
    auto& dragComponent = static_cast<juce::Component&> (drag);
    const auto clips = user.folder.getChildFile ("MIDI Clips");
    const juce::Point<float> start { 30, 14 };

    drag.mouseDown (mouse (drag, start, start));
    drag.mouseDrag (mouse (drag, start.translated (3, 0), start));
    EXPECT_FALSE (drag.started);
    EXPECT_FALSE (clips.exists());

    // Without a window on screen the system refuses the drag; the clip was made all the same.
    drag.mouseDrag (mouse (drag, start.translated (4, 3), start));
    EXPECT_TRUE (drag.started);
    EXPECT_EQ (clips.getNumberOfChildFiles (juce::File::findFiles, "Telemetry *.mid"), 1);
    EXPECT_EQ (panel->getStatus(), "Could not start MIDI drag");
    clips.deleteRecursively();
    drag.mouseDrag (mouse (drag, start.translated (20, 3), start)); // one attempt per press
    EXPECT_FALSE (clips.exists());
    dragComponent.mouseUp (mouse (drag, start.translated (4, 3), start));

    // No clip can be made where the clip folder cannot be created.
    const auto blocker = user.folder.getChildFile ("Blocker");
    blocker.replaceWithText ("x");
    panel->setFolders (user.folder.getChildFile ("Patterns"), blocker.getChildFile ("Clips"));
    panel->setEditMode (true); // clears the sentence
    EXPECT_TRUE (panel->getStatus().isEmpty());
    panel->dragClip();
    EXPECT_EQ (panel->getStatus(), "Could not start MIDI drag");
}
