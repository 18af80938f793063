// MIDI learn from the window: every dial, slider and menu tied to a parameter opens the learn menu on a
// right-click or Ctrl+click (without moving), and its items learn, show and forget a controller.
#include <gtest/gtest.h>

#include <set>

#include "editor/Editor.h"
#include "processor/CelvaneProcessor.h"
#include "support/CelvaneEditorProbe.h"
#include "support/ProcessorHarness.h"
#include "support/TolerantXErrors.h"

namespace
{
using celvane::LearnableControl;

// Walks the tree depth first and appends each match to found, so results gather across the
// recursion. The root itself is not tested, only what lies below it. The pointers belong to the
// component tree and are good only while the editor lives.
void collect (juce::Component& root, std::vector<LearnableControl*>& found)
{
    for (auto* child : root.getChildren())
    {
        // The cast goes sideways from juce::Component, so it gives null for plain components. A
        // control with an empty parameter id is left out, but its children are still searched.
        if (auto* control = dynamic_cast<LearnableControl*> (child); control != nullptr && control->learnedParameterId().isNotEmpty())
            found.push_back (control);
        collect (*child, found);
    }
}

struct Item
{
    int id;
    juce::String text;
    bool enabled;
};

// Flattens the top level of a menu. Separators and submenu headings are dropped, so an index into
// the result counts plain items only; the tests rely on that when they read items[0] and items[1].
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator && item.subMenu == nullptr)
            items.push_back ({ item.itemID, item.text, item.isEnabled });
    }
    return items;
}

// Builds a single, undragged click at the component's centre. The press position equals the
// current position, so the event carries no movement of its own.
juce::MouseEvent press (juce::Component& component, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, centre, now, 1, false };
}

class LearnMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        // HOME must point at the temporary folder before the editor is built, so that anything
        // looked up through it from then on stays out of the real home.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        home.createDirectory();
        processor.prepareToPlay (48000.0, 256);
        editor = std::make_unique<CelvaneEditor> (processor);
    }

    void TearDown() override
    {
        // Menus go first, and the short loop run delivers their pending callbacks while the editor
        // still exists. Only after the editor is destroyed is HOME put back and the folder
        // deleted.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        editor.reset();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // Feeds one controller message on channel 1 at the first sample of a 64-sample block, well
    // inside the 256 samples prepared in SetUp.
    void sendController (int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        testing_support::renderBlock (processor, 64, midi);
    }

    // Members are destroyed in reverse order, so standing first keeps this one alive longest. The
    // editor likewise comes after the processor it refers to.
    const TolerantXErrors tolerant; // menus and windows on a bare Xvfb, until the editor has gone
    // The Uuid gives each test its own folder, so parallel runs do not share or delete one
    // another's files.
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("celvane-learn-home-" + juce::Uuid().toString());
    juce::String previousHome;
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor;
};
} // namespace

TEST_F (LearnMenuTest, EveryParameterControlOfTheWindowAnswersIt)
{
    std::vector<LearnableControl*> controls;
    collect (*editor, controls);
    std::set<juce::String> ids;
    for (auto* control : controls)
    {
        EXPECT_GE (processor.controllers.indexOf (control->learnedParameterId()), 0) << control->learnedParameterId();
        EXPECT_GT (control->learnMenu().getNumItems(), 0);
        ids.insert (control->learnedParameterId());
    }
    // The check now runs the other way, from parameter to control. A set counts 0 or 1, so two
    // controls sharing one id still pass.
    for (const auto& spec : celvane::specs)
        EXPECT_EQ (ids.count (spec.id), 1u) << spec.id;
    for (const char* id : { "echoSync", "playMode", "chordGap2", "keyboardKeys", "seqClock", "seqDivision", "seqTempo", "step1pitch" })
        EXPECT_EQ (ids.count (id), 1u) << id;
}

TEST_F (LearnMenuTest, ARightClickOrCtrlClickOpensItWithoutMovingTheControl)
{
    CelvaneEditorProbe probe { *editor };
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    if (! editor->isShowing())
        GTEST_SKIP() << "no display to show the window on";
    juce::Slider& output = probe.dial (celvane::sound::master).slider; // a linear slider: a left press would move it
    juce::ComboBox& size = probe.keyboardSize();
    // JUCE itself treats Ctrl with the left button as a popup click only on macOS, so elsewhere
    // the second combination is a case of its own.
    for (auto modifiers : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        for (juce::Component* control : { (juce::Component*) &output, (juce::Component*) &size })
        {
            // Both values are read again on every pass and both are compared afterwards, whichever
            // control was pressed.
            const double before = output.getValue();
            const int shown = size.getSelectedId();
            control->mouseDown (press (*control, modifiers));
            control->mouseUp (press (*control, modifiers));
            // The call returns true only if a menu was open, so it is both the proof and the
            // clean-up before the next pass.
            EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the learn menu opened";
            EXPECT_EQ (output.getValue(), before);
            EXPECT_EQ (size.getSelectedId(), shown);
        }
    }
}

TEST_F (LearnMenuTest, LearnsShowsAndForgetsTheController)
{
    CelvaneEditorProbe probe { *editor };
    // A reference cast throws if the dial is not learnable, which fails the test here.
    auto& cutoff = dynamic_cast<LearnableControl&> (probe.dial (celvane::sound::cutoff).slider);
    const int index = processor.controllers.indexOf ("cutoff");

    auto items = itemsOf (cutoff.learnMenu());
    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items[0].text, "Learn MIDI controller");
    EXPECT_FALSE (items[1].enabled) << "nothing to forget yet";

    // Choosing the item only arms learning for this parameter; the next controller message, number
    // 21 below, makes the link.
    cutoff.learnMenuChosen (LearnableControl::learnItem);
    EXPECT_EQ (processor.controllers.learning(), index);
    sendController (21, 5);
    EXPECT_EQ (processor.controllers.learnedController (index), 21);

    items = itemsOf (cutoff.learnMenu());
    EXPECT_EQ (items[1].text, "Forget MIDI controller");
    EXPECT_TRUE (items[1].enabled);
    EXPECT_TRUE (std::any_of (items.begin(), items.end(), [] (const Item& i) { return i.text == "CC 21"; }));

    // The dial follows the controller once it picks it up: the sound at once, the parameter and the dial
    // when the message loop hands the value over.
    sendController (21, 0);
    // Going from 0 to 127 sweeps the controller's whole range, so it passes the dial's position
    // wherever that is.
    sendController (21, 127);
    EXPECT_EQ (*processor.parameters.getRawParameterValue ("cutoff"), celvane::specs[celvane::sound::cutoff].maximum);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // getValue() is normalised, so the maximum reads as 1.0 here, while the raw value and the
    // slider use the parameter's own units.
    EXPECT_NEAR (processor.parameters.getParameter ("cutoff")->getValue(), 1.0f, 1.0e-4f);
    EXPECT_EQ (probe.dial (celvane::sound::cutoff).slider.getValue(), celvane::specs[celvane::sound::cutoff].maximum);

    cutoff.learnMenuChosen (LearnableControl::forgetItem);
    // -1 stands for no controller linked.
    EXPECT_EQ (processor.controllers.learnedController (index), -1);

    cutoff.learnMenuChosen (LearnableControl::mpeOffItem);
    EXPECT_EQ (processor.controllers.settings().mpe, celvane::ExpressionSettings::Mpe::off);
    // These item ids carry their value as an offset from a base: memberRangeItem + 24 sets a range
    // of 24. Both choices are made before either is checked, which also shows that the second
    // leaves the first alone.
    cutoff.learnMenuChosen (LearnableControl::memberRangeItem + 24);
    cutoff.learnMenuChosen (LearnableControl::bendRangeItem + 12);
    EXPECT_EQ (processor.controllers.settings().memberBendRange, 24);
    EXPECT_EQ (processor.controllers.settings().bendRange, 12);
}

TEST_F (LearnMenuTest, TheMenuOpensAtThePointerNotTheDialsCorner)
{
    // A page's dials run from below the tabs to above the keyboard: the menu at the dial's own bounds
    // came up over the keyboard, far from a click near the dial's top.
    CelvaneEditorProbe probe { *editor };
    auto& slider = probe.dial (celvane::sound::cutoff).slider;
    auto& cutoff = dynamic_cast<LearnableControl&> (slider);
    const auto bounds = slider.getScreenBounds();
    // Half way across and 12 pixels below the top edge: a dial at (100, 200) that is 80 wide gives
    // (140, 212), clearly apart from its corner.
    const auto click = bounds.getTopLeft() + juce::Point<int> (bounds.getWidth() / 2, 12);
    const auto area = cutoff.learnMenuOptions (click).getTargetScreenArea();
    EXPECT_EQ (area.getPosition(), click);
    // The target must be a point, not the dial's rectangle, since a popup menu is placed around
    // its target area.
    EXPECT_LE (area.getWidth(), 1);
    EXPECT_LE (area.getHeight(), 1);
}
