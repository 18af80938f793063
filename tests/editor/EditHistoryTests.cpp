// Undo and redo in the window: each edit a user makes (a dial drag, a menu choice, a pad or step edit,
// the flight pad, sound loads, Inspire, Evolve, A/B, the tuning) is one step; the keys work wherever the focus is;
// host automation is never recorded; the history is bounded. User data stays in a temporary folder.
#include <gtest/gtest.h>

#include <thread>

#include "content/Bank.h"
#include "editor/PanelDriving.h"
#include "files/UserData.h"
#include "support/CelvaneEditorProbe.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
/** Everything an undo must bring back: every parameter, the sound's bookkeeping, the slot shown and the
    session's tuning. */
struct Shown
{
    // Normalised values in the order the processor lists its parameters, so equal positions in two
    // snapshots belong to the same parameter.
    std::vector<float> values;
    juce::String name;
    // Zero-based, while the sound menu's ids start at 1: picking id 20 gives 19 here.
    int factory = 0;
    float trimDb = 0.0f;
    bool slotB = false;
    std::array<juce::MemoryBlock, 2> slots;
    celvane::SessionTuning tuning;

    // Floats are compared exactly: an undo has to restore the very same values, not values close
    // to them. A field added to Shown must be added here too, or the tests will not notice when it
    // is not restored.
    bool operator== (const Shown& other) const
    {
        // Empty blocks are compared by size: the library's comparison hands memcmp null pointers.
        const auto same = [] (const juce::MemoryBlock& a, const juce::MemoryBlock& b) {
            return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
        };
        return values == other.values && name == other.name && factory == other.factory && trimDb == other.trimDb
               && slotB == other.slotB && same (slots[0], other.slots[0]) && same (slots[1], other.slots[1])
               && tuning == other.tuning;
    }
};

// GoogleTest finds this through the argument's namespace and prints it when a comparison fails, so
// it has to stay in the same namespace as Shown.
void PrintTo (const Shown& s, std::ostream* out)
{
    // Counts the values that are not zero, not the differences from another snapshot, so two
    // unequal states can print the same line.
    int differing = 0;
    for (auto v : s.values)
        differing += v != 0.0f;
    *out << s.name << " #" << s.factory << (s.slotB ? " on B" : " on A") << ", slots of " << s.slots[0].getSize() << " and "
         << s.slots[1].getSize() << " bytes, " << differing << " non-zero values, scale \"" << s.tuning.scaleName
         << "\", map \"" << s.tuning.mapName << "\"";
}

// GoogleTest builds a new one for each test, so a test starts with an empty history. The members
// depend on each other in the order declared, and are destroyed in reverse: the editor goes before
// the processor it refers to, and the temporary folder last.
struct History : testing::Test
{
    TemporaryFolder folder;
    // Set before the processor and the editor are built, so both already see the temporary data
    // folder while they are constructed.
    celvane::userData::ScopedRoot userData { folder.file ("Yelvo Audio/Celvane") };
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor = std::make_unique<CelvaneEditor> (processor);
    // Mutable because shown() is const yet has to reach the window's controls through it.
    mutable CelvaneEditorProbe probe { *editor };

    void SetUp() override { editor->setSize (CelvaneEditor::designWidth, CelvaneEditor::designHeight); }

    // A triggered click is only posted to the message queue. Without the pump the caller would
    // check the window before the button had acted.
    void press (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }
    // The synchronous notification runs the menu's handler before this returns, so no pump is
    // needed. Ids count from 1.
    void pick (int id) { probe.soundMenu().setSelectedId (id, juce::sendNotificationSync); }
    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    // Gathers the state from three places: the processor for values, name, factory index, trim and
    // tuning, the probe for the stored slots, and button B's toggle for the slot shown. The page
    // on show is left out, so a page change alone does not make two snapshots differ.
    Shown shown() const
    {
        Shown s { {}, {}, 0, 0.0f, false, probe.slots(), {} };
        for (auto* parameter : processor.getParameters())
            s.values.push_back (parameter->getValue());
        s.name = processor.soundName();
        s.factory = processor.factoryIndex.load();
        s.trimDb = processor.trimDb.load();
        s.slotB = probe.compareB().getToggleState();
        s.tuning = processor.tuning();
        return s;
    }

    /** A drag on a control, as the mouse makes it: press, moves, release. */
    static void drag (juce::Component& control, juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        // With an empty path this is a plain click: no move is sent, and the release lands on the
        // press point because last still holds it.
        control.mouseDown (mouseAt (control, from.x, from.y));
        auto last = from;
        for (auto to : path)
        {
            control.mouseDrag (mouseAt (control, to.x, to.y, 1, true, from));
            last = to;
        }
        control.mouseUp (mouseAt (control, last.x, last.y, 1, true, from));
        pump(); // the step closes once the gesture's turn of the message loop is over
    }

    // Hands the key straight to the editor, whatever has the focus, and returns whether the editor
    // consumed it. The test on screen at the end covers the way there from a focused control.
    bool key (juce::juce_wchar letter, bool shift)
    {
        const auto modifiers = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
        return editor->keyPressed (juce::KeyPress ((int) letter, juce::ModifierKeys (modifiers), letter));
    }
};
} // namespace

TEST_F (History, ADialDragIsOneStepThatTheButtonsAndKeysUndoAndRedo)
{
    editor->showPage (0);
    auto& slider = probe.dial (celvane::sound::foundation).slider;
    const auto before = shown();
    EXPECT_FALSE (probe.undo().isEnabled());
    EXPECT_FALSE (probe.redo().isEnabled());

    // Three moves, 40 units upwards in total, between one press and one release: the count below
    // has to be 1, not 3.
    drag (slider, { 54, 60 }, { { 54, 50 }, { 54, 35 }, { 54, 20 } });
    const auto after = shown();
    // Stops here if the drag had no effect, since the undo checks below would then pass without
    // proving anything.
    ASSERT_NE (after, before);
    EXPECT_EQ (probe.history().undoCount(), 1);
    EXPECT_TRUE (probe.undo().isEnabled());

    press (probe.undo());
    EXPECT_EQ (shown(), before);
    // The only step has moved from the undo side to the redo side, so the two buttons swap their
    // enabled states.
    EXPECT_FALSE (probe.undo().isEnabled());
    EXPECT_TRUE (probe.redo().isEnabled());
    press (probe.redo());
    EXPECT_EQ (shown(), after);

    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo; other letters pass on.
    EXPECT_TRUE (key ('z', false));
    EXPECT_EQ (shown(), before);
    EXPECT_TRUE (key ('Z', true));
    EXPECT_EQ (shown(), after);
    EXPECT_TRUE (key ('z', false));
    EXPECT_TRUE (key ('y', false));
    EXPECT_EQ (shown(), after);
    // Not consumed, so the key stays available to whoever handles it next.
    EXPECT_FALSE (key ('x', false));
    // The letter without the command modifier is no undo either.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z')));
    EXPECT_EQ (shown(), after);

    // A click that moves nothing leaves no step.
    drag (slider, { 54, 60 }, {});
    // The undos and redos above are balanced, so the drag's step is again the only one that can be
    // undone.
    EXPECT_EQ (probe.history().undoCount(), 1);
}

TEST_F (History, EveryKindOfWindowEditUndoesAndRedoesInOrder)
{
    const auto sounds = folder.file ("Yelvo Audio/Celvane/Sounds");
    // The saved file holds sound 12 while the window moves on to sound 30, so opening the file
    // later in the list is a real change.
    pick (12);
    ASSERT_TRUE (processor.writePatch (sounds.getChildFile ("Mine.clv")));
    pick (30);
    const auto scale = folder.file ("Fifths.scl");
    // A two-note scale: a fifth of 3/2 and the octave 2/1.
    ASSERT_TRUE (scale.replaceWithText ("Pure fifths\n 2\n 3/2\n 2/1\n"));
    const auto map = folder.file ("A432.kbm");
    // Maps all notes from 0 to 127, with note 69 tuned to 432 Hz.
    ASSERT_TRUE (map.replaceWithText ("0\n0\n127\n60\n69\n432.0\n0\n"));
    probe.history().settle();
    // The loads above can be steps of their own, so the counts below are taken relative to this
    // number.
    const int alreadyRecorded = probe.history().undoCount();

    auto& harmony = probe.harmonyPanel();
    auto& steps = probe.sequencePanel();
    const auto harmonyMenu = [&harmony] (const char* name) -> juce::ComboBox& {
        return *panel_driving::find<juce::ComboBox> (harmony, name);
    };
    struct Case
    {
        const char* edit;
        std::function<void()> make;
    };
    // The order matters. Slot B must be on show before a sound is loaded into it and copied, and
    // the tuning reset changes something only because a scale and a map were opened before it.
    // Some cases also change the page or choose which pad to edit. Neither may add a step, since
    // each case is allowed exactly one.
    const std::vector<Case> cases {
        { "sound menu", [&] { pick (40); } },
        { "next sound", [&] { press (probe.next()); } },
        { "Inspire", [&] { press (probe.inspire()); } },
        { "Evolve", [&] { press (probe.evolve()); } },
        { "effect preset", [&] { editor->showPage (2); probe.effectMenus()[1].setSelectedId (3, juce::sendNotificationSync); } },
        { "compare B", [&] { press (probe.compareB()); } },
        { "sound in B", [&] { pick (77); } },
        { "copy B to A", [&] { press (probe.copy()); } },
        { "compare A", [&] { press (probe.compareA()); } },
        { "flight pad", [&] { drag (probe.flight(), { 40, 120 }, { { 90, 80 }, { 200, 30 } }); } },
        { "tonic menu", [&] { editor->showPage (3); panel_driving::choose (harmonyMenu ("Tonic"), 8); pump(); } },
        { "pad formula", [&] { panel_driving::choose (harmonyMenu ("Edit pad"), 4); panel_driving::choose (harmonyMenu ("Pad formula"), 5); pump(); } },
        { "step velocity", [&] { editor->showPage (5); drag (*panel_driving::find<juce::Slider> (steps, "Velocity"), { 30, 14 }, { { 50, 14 }, { 70, 14 } }); } },
        { "factory pattern", [&] { panel_driving::choose (*panel_driving::find<juce::ComboBox> (steps, "Pattern library"), 8); pump(); } },
        { "open a file", [&] { probe.chooserReturns (false, sounds.getChildFile ("Mine.clv")); } },
        { "open a scale", [&] { harmony.getTuningMenu().fileChosen (true, scale); } },
        { "open a keyboard map", [&] { harmony.getTuningMenu().fileChosen (false, map); } },
        { "tuning reset", [&] { harmony.getTuningMenu().choose (TuningMenu::resetItem); } },
    };

    // states[0] is the window before any edit and states[i + 1] the window after case i, so the
    // list is always one longer than the number of edits made.
    std::vector<Shown> states { shown() };
    for (const auto& c : cases)
    {
        c.make();
        states.push_back (shown());
        EXPECT_NE (states.back(), states[states.size() - 2]) << c.edit << " changed nothing";
        // After the first case states holds two entries, so one step more than alreadyRecorded is
        // expected.
        EXPECT_EQ (probe.history().undoCount(), alreadyRecorded + (int) states.size() - 1) << c.edit << " is not one step";
    }

    // Counts down from size() and stops before 0, because an unsigned index cannot go below zero.
    // Undoing case i - 1 has to lead back to states[i - 1].
    for (size_t i = cases.size(); i > 0; --i)
    {
        press (probe.undo());
        EXPECT_EQ (shown(), states[i - 1]) << "undoing " << cases[i - 1].edit;
    }
    for (size_t i = 0; i < cases.size(); ++i)
    {
        press (probe.redo());
        EXPECT_EQ (shown(), states[i + 1]) << "redoing " << cases[i].edit;
    }
    // The last redo used up everything the undos had put aside.
    EXPECT_FALSE (probe.redo().isEnabled());
}

TEST_F (History, UndoBringsBackTheComparisonSlotsAndSoundsAfterOtherSoundChanges)
{
    pick (10);
    // The reference for slot A. Sound changes made on B must leave it alone, and it is checked
    // again at the very end.
    const auto soundA = processor.readValues();
    press (probe.compareB()); // the first switch keeps the sound
    pick (20);
    press (probe.compareA());
    EXPECT_EQ (processor.readValues(), soundA);

    // Inspire, then a sound from the menu: both undo, the Inspire too.
    const auto beforeInspire = shown();
    press (probe.inspire());
    pick (50);
    press (probe.undo());
    press (probe.undo());
    EXPECT_EQ (shown(), beforeInspire);

    // Takes back the press on A, the last step before the Inspire.
    press (probe.undo()); // back on B, with its sound
    EXPECT_TRUE (probe.compareB().getToggleState());
    // The sound picked as id 20 while B was on show.
    EXPECT_EQ (processor.factoryIndex.load(), 19);
    // The button's text names the slot on show as the source, so it has to follow the undo as
    // well.
    EXPECT_EQ (probe.copy().getButtonText(), "B > A");
    press (probe.compareA()); // slot A still holds its own sound
    EXPECT_EQ (processor.readValues(), soundA);
}

TEST_F (History, HostAutomationAndOtherThreadsAreNeverRecordedAndUndoLeavesThemAlone)
{
    editor->showPage (0);
    auto* carrier = processor.parameters.getParameter ("cloud");
    auto* foundation = processor.parameters.getParameter ("foundation");
    const auto foundationBefore = foundation->getValue();

    // The wrappers hand a host's automation on without gestures; a gesture on another thread is none of the window's.
    carrier->setValueNotifyingHost (0.2f);
    // Joined at once, so the whole gesture is over before the next line and the test does not
    // depend on timing.
    std::thread ([foundation] {
        foundation->beginChangeGesture();
        foundation->setValueNotifyingHost (0.9f);
        foundation->endChangeGesture();
    }).join();
    // Back to the old value, this time on the window's own thread but without a gesture, which
    // must not make a step either.
    foundation->setValueNotifyingHost (foundationBefore);

    // A session the host restores replaces the state at once, without gestures.
    {
        CelvaneProcessor other;
        other.factory (3);
        juce::MemoryBlock session;
        other.getStateInformation (session);
        processor.setStateInformation (session.getData(), (int) session.getSize());
    }
    // A step that is only added by a queued message would appear now, before the history is
    // checked.
    pump();
    ASSERT_EQ (processor.factoryIndex.load(), 3);
    EXPECT_FALSE (probe.history().canUndo());
    EXPECT_FALSE (probe.undo().isEnabled());

    // A dial edit, then automation of another row: undo takes back only the dial's own change.
    const auto restored = foundation->getValue();
    drag (probe.dial (celvane::sound::foundation).slider, { 54, 60 }, { { 54, 20 } });
    ASSERT_NE (foundation->getValue(), restored);
    // Comes after the dial's step was recorded. An undo that put back a whole snapshot would reset
    // this row as well, and the last check would fail.
    carrier->setValueNotifyingHost (0.7f);
    press (probe.undo());
    EXPECT_EQ (foundation->getValue(), restored);
    EXPECT_FLOAT_EQ (carrier->getValue(), 0.7f);
}

TEST_F (History, TheHistoryIsBoundedAndANewEditForgetsWhatCouldBeRedone)
{
    // Twenty more than fit, so the twenty oldest steps have to be dropped.
    const int edits = (int) EditHistory::mostSteps + 20;
    std::vector<Shown> states { shown() };
    for (int i = 0; i < edits; ++i)
    {
        // Ids run from 1 to the number of factory sounds and then start again.
        pick (1 + i % celvane::numFactorySounds);
        states.push_back (shown());
    }
    EXPECT_EQ (probe.history().undoCount(), (int) EditHistory::mostSteps);
    while (probe.history().canUndo())
        probe.history().undo();
    // states[k] is the window after k picks. With the first 20 steps gone, undoing everything ends
    // at states[20], not at states[0].
    EXPECT_EQ (shown(), states[(size_t) (edits - (int) EditHistory::mostSteps)]);

    probe.history().redo();
    // One redo leaves others waiting, so the new pick really has something to forget.
    ASSERT_TRUE (probe.history().canRedo());
    pick (100);
    EXPECT_FALSE (probe.history().canRedo());
    EXPECT_FALSE (probe.redo().isEnabled());
}

TEST_F (History, TheUndoKeysReachTheWindowFromAFocusedControlOnScreen)
{
    const TolerantXErrors tolerant;
    // Creates the native window, without which there is no keyboard focus and no peer to send keys
    // to.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pump();
    if (! editor->isShowing())
        GTEST_SKIP() << "no display to show the window on";

    pick (44);
    const auto before = shown();
    pick (45);
    const auto after = shown();
    auto& keyboard = probe.keyboard(); // which plays notes from letter keys, Y among them
    keyboard.grabKeyboardFocus();
    ASSERT_TRUE (keyboard.hasKeyboardFocus (false));
    auto* peer = editor->getPeer();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    // Sent through the peer, the key goes to the focused keyboard first and reaches the editor
    // only if the keyboard lets it pass.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', ctrl, 'z')));
    EXPECT_EQ (shown(), before);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('y', ctrl, 'y')));
    EXPECT_EQ (shown(), after);

    // The library's search field undoes its own typing instead.
    press (probe.browse());
    auto& query = probe.library().query;
    query.grabKeyboardFocus();
    ASSERT_TRUE (query.hasKeyboardFocus (false));
    query.insertTextAtCaret ("glass");
    // The focused field gets the key first and takes it, so the sound checked below must not move.
    peer->handleKeyPress (juce::KeyPress ('z', ctrl, 'z'));
    EXPECT_EQ (query.getText(), "");
    EXPECT_EQ (shown(), after);
    editor->removeFromDesktop();
}
