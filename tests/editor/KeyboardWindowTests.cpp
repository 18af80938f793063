// The window by keyboard, on screen under Xvfb with keys delivered through the window's peer as the
// system delivers them: the order of focus on every page, key steps on dials and sliders, buttons and
// menus by keys, the page shortcuts and Escape, the window sizes, the learned controllers' overview, and
// an accessibility walk of every page.
#include <gtest/gtest.h>

#include <set>

#include "editor/Editor.h"
#include "editor/KeyboardOperation.h"
#include "parameters/Sentences.h"
#include "processor/CelvaneProcessor.h"
#include "support/CelvaneEditorProbe.h"
#include "support/ProcessorHarness.h"
#include "support/TolerantXErrors.h"

namespace
{
// Runs the message loop for the given time. Focus changes, triggered clicks and closing menus
// arrive as messages, so a check made before pumping would still see the old state.
void pump (int milliseconds = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

const juce::KeyPress tab { juce::KeyPress::tabKey };
const juce::KeyPress shiftTab { juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0 };

juce::KeyPress key (int code, int modifiers = 0) { return { code, juce::ModifierKeys (modifiers), 0 }; }

class KeyboardWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // HOME belongs to the whole process, so the old value is kept for TearDown to put back.
        // Meanwhile the editor finds an empty folder in place of the user's own files.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        home.createDirectory();
        // The editor takes its opening size from this stored width, so it must be set before the
        // editor is built. 980 is the 100 percent size.
        processor.editorWidth.store (980);
        editor = std::make_unique<CelvaneEditor> (processor);
        // Key presses are delivered through the window's peer, which exists only once the
        // component is on the desktop.
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        pump (50);
    }

    void TearDown() override
    {
        // Menus close through the message loop, so they are dismissed and pumped away while the
        // editor they belong to still exists. HOME is restored after the editor is gone, so its
        // destructor still sees the temporary folder.
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
        editor.reset();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    /** A key as the system delivers it: to the focused control first, then up to the window. */
    void press (const juce::KeyPress& k)
    {
        editor->getPeer()->handleKeyPress (k);
        pump();
    }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    // Converts the normalised value back to the parameter's own units, such as 0 to 100 for
    // "foundation". The id must name an existing parameter, as the pointer is used unchecked.
    float value (const char* id) const
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    bool onScreen()
    {
        // The system's focus events for the new window arrive a moment after it shows.
        pump (200);
        if (editor->isShowing())
            editor->grabKeyboardFocus();
        // Focus is granted by the system and not at once, so there is a second wait before the
        // result is read. The final check asks for focus on the editor itself (false leaves
        // children out), which is how a run without a usable display is recognised.
        pump (100);
        return editor->isShowing() && editor->hasKeyboardFocus (false);
    }

    const TolerantXErrors tolerant;
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("celvane-keyboard-home-" + juce::Uuid().toString());
    juce::String previousHome;
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor;
};

/** The first descendant of type T whose tooltip is tip. */
template <typename T>
T* withTooltip (juce::Component& root, const juce::String& tip)
{
    // The search goes depth first: a child, then everything inside it, then the next sibling. The
    // root itself is not tested.
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && typed->getTooltip() == tip)
            return typed;
        if (auto* deeper = withTooltip<T> (*child, tip))
            return deeper;
    }
    return nullptr;
}

// This has to be a macro, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would run on. Tests without it need no key
// focus.
#define REQUIRE_SCREEN()                                                                                       \
    if (! onScreen())                                                                                          \
    GTEST_SKIP() << "no display to show the window on"
} // namespace

TEST_F (KeyboardWindowTest, TabVisitsBannerTabsPageHeaderAndKeyboardStripInOrderOnEveryPage)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };

    for (int page = 0; page < CelvaneEditor::numPages; ++page)
    {
        SCOPED_TRACE ("page " + juce::String (page));
        editor->showPage (page);
        const auto order = editor->focusOrder();
        // Makes the fixed positions below valid to read: the flight pad at 0, the orbit dial at 1,
        // six tabs at 2 to 7 and Inspire at 8.
        ASSERT_GE (order.size(), 12u);

        // The banner, the tabs, the page, the header, the strip: each later band starts lower or is the header.
        EXPECT_EQ (order[0], &probe.flight());
        EXPECT_EQ (order[1], &probe.dial (celvane::sound::orbitDepth).slider);
        for (int t = 0; t < CelvaneEditor::numPages; ++t)
            EXPECT_EQ (order[(size_t) (2 + t)], &probe.tab (t));
        EXPECT_EQ (order[8], &probe.inspire());
        EXPECT_EQ (order.back(), &probe.dial (celvane::sound::master).slider);
        const auto window = std::find (order.begin(), order.end(), &probe.windowButton());
        const auto keyboard = std::find (order.begin(), order.end(), &probe.keyboard());
        ASSERT_NE (window, order.end());
        ASSERT_NE (keyboard, order.end());
        // The window button has no fixed position, because the number of controls on the page
        // before it varies. Only its place ahead of the strip is checked.
        EXPECT_LT (window, keyboard);
        // Counted from the end, the output dial is the last stop, the two menus are the two before
        // it and the keyboard is the fourth from last.
        EXPECT_EQ (keyboard + 3, order.end() - 1) << "the strip: keyboard, its two menus, the output";

        // Every dial of the page is a stop of its own, left to right; no value box is one.
        std::vector<juce::Component*> dials;
        // The editable value boxes of sliders are labels; one in the order would add a second stop
        // for the same dial.
        for (auto* c : order)
            EXPECT_EQ (dynamic_cast<juce::Label*> (c), nullptr) << c->getName();
        if (page != 3 && page != 5)
        {
            for (int row = 0; row < CelvaneEditor::numDials; ++row)
            {
                // The output and orbit dials are left out because their places were checked above.
                // Hidden dials belong to other pages and must not be required here.
                if (probe.dial (row).slider.isVisible() && row != celvane::sound::master && row != celvane::sound::orbitDepth)
                {
                    EXPECT_NE (std::find (order.begin(), order.end(), &probe.dial (row).slider), order.end()) << row;
                }
            }
        }

        // Tab walks the order through the window's own key handling and comes round again.
        editor->grabKeyboardFocus();
        press (tab);
        for (size_t i = 0; i < order.size(); ++i)
        {
            // A fatal check, since after one wrong stop every later comparison would fail as well.
            ASSERT_EQ (focused(), order[i]) << i << " " << order[i]->getTitle();
            press (tab);
        }
        EXPECT_EQ (focused(), order.front());
        press (shiftTab);
        EXPECT_EQ (focused(), order.back());
    }
}

TEST_F (KeyboardWindowTest, DialsStepAHundredthOfTheirTravelAndChoicesOneChoice)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };
    editor->showPage (0);
    // On a skewed dial equal steps of travel are unequal steps in value, so the table states
    // changes as a share of the travel and not in the parameter's units.
    auto& cutoff = probe.dial (celvane::sound::cutoff).slider; // skewed
    auto& foundation = probe.dial (celvane::sound::foundation).slider;

    struct Case
    {
        juce::Slider* slider;
        const char* id;
        double start;
        juce::KeyPress key;
        double proportionChange; // of the travel; NaN: an end
        double expected;         // used when proportionChange is NaN
    };
    // NaN marks the rows that expect a fixed value. It does not compare equal even to itself, so
    // the loop has to test for it with isnan.
    const double end = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { &foundation, "foundation", 50.0, key (juce::KeyPress::upKey), 0.01, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::rightKey), 0.01, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::downKey), -0.01, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::leftKey), -0.01, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier), 0.001, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::pageUpKey), 0.1, 0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::pageDownKey), -0.1, 0 },
        { &foundation, "foundation", 99.5, key (juce::KeyPress::upKey), end, 100.0 }, // stops at the end
        { &foundation, "foundation", 50.0, key (juce::KeyPress::homeKey), end, 0.0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::endKey), end, 100.0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::deleteKey), end, 34.0 },
        { &foundation, "foundation", 50.0, key (juce::KeyPress::backspaceKey), end, 34.0 },
        { &cutoff, "cutoff", 2200.0, key (juce::KeyPress::upKey), 0.01, 0 },
        { &cutoff, "cutoff", 2200.0, key (juce::KeyPress::pageDownKey), -0.1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.key.getTextDescription());
        testing_support::setParameter (processor, c.id, (float) c.start);
        c.slider->grabKeyboardFocus();
        // The travel is measured from the parameter before and after the key, so the step must
        // have reached the processor and not just moved the picture. For foundation, 50 to 51 is
        // 0.50 to 0.51, a change of 0.01.
        const auto before = c.slider->valueToProportionOfLength (value (c.id));
        press (c.key);
        if (std::isnan (c.proportionChange))
            EXPECT_NEAR (value (c.id), c.expected, 1.0e-3);
        else
            EXPECT_NEAR (c.slider->valueToProportionOfLength (value (c.id)) - before, c.proportionChange, 0.002);
    }

    // A double-click does with the mouse what Delete does with keys.
    testing_support::setParameter (processor, "foundation", 80.0f);
    const auto now = juce::Time::getCurrentTime();
    const auto centre = foundation.getLocalBounds().getCentre().toFloat();
    // A hand-built event with a click count of 2, the same point for press and release, and the
    // last argument false for no drag.
    foundation.mouseDoubleClick ({ juce::Desktop::getInstance().getMainMouseSource(), centre,
                                   juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, &foundation, &foundation, now, centre, now, 2, false });
    EXPECT_NEAR (value ("foundation"), 34.0f, 1.0e-3);

    // A choice dial moves one choice per key, never zero.
    editor->showPage (2);
    // The index one past the sound dials addresses the echo clock, whose values are whole choices
    // and start at 0.
    auto& clock = probe.dial (CelvaneEditor::numDials).slider;
    clock.grabKeyboardFocus();
    press (key (juce::KeyPress::upKey));
    EXPECT_EQ (value ("echoSync"), 1.0f);
    // Shift makes the step of a continuous dial ten times finer. On a choice dial that would round
    // to no movement, so it still has to advance by one, from 1 to 2.
    press (key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (value ("echoSync"), 2.0f);
    press (key (juce::KeyPress::endKey));
    EXPECT_EQ (value ("echoSync"), (float) (celvane::echoClock::numTimes - 1));

    // Ctrl with an arrow is the window's, not the dial's.
    const auto echo = value ("echoSync");
    // Down is used because the dial stands at its last choice, where a step up could not show.
    press (key (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (value ("echoSync"), echo);
}

TEST_F (KeyboardWindowTest, ReturnTypesAValueAndOneKeyIsOneUndoableStep)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };
    editor->showPage (0);
    auto& foundation = probe.dial (celvane::sound::foundation).slider;
    foundation.grabKeyboardFocus();
    const auto start = value ("foundation");
    // Page Up moves a tenth of the 0 to 100 travel, hence the 10 in the check.
    press (key (juce::KeyPress::pageUpKey));
    EXPECT_NEAR (value ("foundation"), start + 10.0f, 0.05f);
    EXPECT_TRUE (probe.undo().isEnabled());
    // The focus is still on the dial, so this also shows that the dial lets Ctrl+Z through to the
    // window. A single undo has to take back the entire key step.
    press (key ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (value ("foundation"), start, 0.05f) << "one key, one step back";

    press (key (juce::KeyPress::returnKey));
    auto* typing = dynamic_cast<juce::TextEditor*> (focused());
    ASSERT_NE (typing, nullptr) << "Return opens the value for typing";
    // The text field is opened inside the dial; isParentOf accepts it at any depth below.
    EXPECT_TRUE (foundation.isParentOf (typing));
}

TEST_F (KeyboardWindowTest, SpaceAndReturnPressButtonsAndMenusOpenByKeys)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };

    // Only a change of the revision is checked and not its amount, so the test holds however many
    // updates one press causes.
    const int before = processor.soundRevision.load();
    probe.inspire().grabKeyboardFocus();
    press (key (juce::KeyPress::spaceKey));
    EXPECT_NE (processor.soundRevision.load(), before) << "Space pressed Inspire";
    const int afterSpace = processor.soundRevision.load();
    press (key (juce::KeyPress::returnKey));
    EXPECT_NE (processor.soundRevision.load(), afterSpace) << "Return pressed it again";

    probe.tab (3).grabKeyboardFocus();
    press (key (juce::KeyPress::spaceKey));
    EXPECT_EQ (editor->currentPage(), 3);

    // A chord pad plays while Space holds it, as it does while the mouse does.
    auto* pad = withTooltip<juce::TextButton> (probe.harmonyPanel(), "Play pad 1");
    ASSERT_NE (pad, nullptr);
    pad->grabKeyboardFocus();
    // press sends only the key-down, so the pad counts as held until the key-up is reported
    // separately below.
    press (key (juce::KeyPress::spaceKey));
    // The mask 0xffff looks at all 16 channels, and note 0 is the first pad.
    EXPECT_TRUE (processor.padState.isNoteOnForChannels (0xffff, 0)) << "the pad sounds while the key is down";
    editor->getPeer()->handleKeyUpOrDown (false);
    pump();
    EXPECT_FALSE (processor.padState.isNoteOnForChannels (0xffff, 0)) << "and stops when it comes up";

    for (const auto& opening : { key (juce::KeyPress::returnKey), key (juce::KeyPress::downKey), key (juce::KeyPress::spaceKey) })
    {
        SCOPED_TRACE (opening.getTextDescription());
        probe.keyboardSize().grabKeyboardFocus();
        press (opening);
        EXPECT_TRUE (probe.keyboardSize().isPopupActive());
        // The menu is closed before the next key is tried, or the check would find the previous
        // one still open.
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
    }
}

TEST_F (KeyboardWindowTest, CtrlDigitsChangePagesAndEscapeClosesOverlays)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };
    // The output dial is a stop on every page, so it can keep the focus while the pages change
    // beneath it.
    probe.dial (celvane::sound::master).slider.grabKeyboardFocus();

    // Whatever has the focus, also a dial that takes the plain digits' neighbours.
    for (int page = 0; page < CelvaneEditor::numPages; ++page)
    {
        // Character codes of digits follow one another, so '1' + 2 is '3' and shows page index 2.
        press (key ('1' + page, juce::ModifierKeys::ctrlModifier));
        EXPECT_EQ (editor->currentPage(), page);
    }
    press (key ('3', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (editor->currentPage(), 2) << "Ctrl+3 shows the Space page";
    EXPECT_EQ (probe.tab (2).getButtonText(), "Space");

    // A dial of the page left behind hands the focus to the new page's tab, so no key moves a hidden dial.
    auto& echo = probe.dial (celvane::sound::echo).slider;
    echo.grabKeyboardFocus();
    const auto sent = value ("echo");
    press (key ('1', juce::ModifierKeys::ctrlModifier));
    // Focus moves to the tab of the page now shown. The arrow key after it therefore reaches a
    // visible tab, and the echo amount must stay as it was.
    EXPECT_EQ (focused(), &probe.tab (0));
    press (key (juce::KeyPress::upKey));
    EXPECT_EQ (value ("echo"), sent);
    probe.dial (celvane::sound::master).slider.grabKeyboardFocus();

    probe.browse().triggerClick();
    // triggerClick only posts the click, so the library opens during the pump and not before.
    pump();
    ASSERT_TRUE (probe.library().isVisible());
    press (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (probe.library().isVisible());

    editor->showControllers (true);
    pump();
    ASSERT_TRUE (probe.controllers().isVisible());
    // True counts a focused control inside the overview as well; the false further down asks for
    // the window button itself.
    EXPECT_TRUE (probe.controllers().hasKeyboardFocus (true));
    press (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (probe.controllers().isVisible());
    EXPECT_TRUE (probe.windowButton().hasKeyboardFocus (false)) << "the focus returns to where the overview opened";

    // A page shortcut leaves the library for the page.
    probe.browse().triggerClick();
    pump();
    press (key ('5', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (probe.library().isVisible());
    EXPECT_EQ (editor->currentPage(), 4);
}

TEST_F (KeyboardWindowTest, TheKeyboardStripKeepsItsKeysAndTheRingFollowsKeyFocus)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };
    // All parameters are compared, because a key that the strip let through could move any dial
    // and not only a particular one.
    const auto values = [&] {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    };
    probe.keyboard().grabKeyboardFocus();
    pump();
    ASSERT_EQ (focused(), &probe.keyboard());
    EXPECT_EQ (probe.ringed(), &probe.keyboard());
    const auto before = values();
    for (const int code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::homeKey, (int) juce::KeyPress::spaceKey })
        press (key (code));
    EXPECT_EQ (values(), before) << "no key of the strip moves a parameter";
    // The strip holds back arrows, Home and Space but must pass Tab on, or a keyboard user could
    // not get out of it. The ring has to move along with the focus.
    press (tab);
    EXPECT_NE (focused(), &probe.keyboard()) << "Tab still leaves the strip";
    EXPECT_EQ (probe.ringed(), focused());
}

TEST_F (KeyboardWindowTest, TheSizeMenuOffersFiveStepsWithinTheScreenAndTheSizeTravelsWithTheSession)
{
    // Each size is 980 by 660 times the percentage: 125 percent gives 1225 by 825. setZoom applies
    // every step whatever the screen holds; only the menu restricts the choice.
    const struct
    {
        int percent, width, height;
    } steps[] = { { 90, 882, 594 }, { 100, 980, 660 }, { 125, 1225, 825 }, { 150, 1470, 990 }, { 180, 1764, 1188 } };

    for (const auto& s : steps)
    {
        editor->setZoom (s.percent);
        EXPECT_EQ (editor->getWidth(), s.width);
        EXPECT_EQ (editor->getHeight(), s.height);
        EXPECT_EQ (processor.editorWidth.load(), s.width);
    }
    editor->setZoom (150);
    // The size is read back into a second processor, so 1470 can only have come through the saved
    // session.
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    CelvaneProcessor restored;
    restored.setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (restored.editorWidth.load(), 1470);

    // A window that opens at a stored size scales its window menu with everything else.
    {
        processor.editorWidth.store (1470);
        CelvaneEditor reopened (processor);
        CelvaneEditorProbe probe { reopened };
        // The about button serves as the reference: equal transforms mean equal scaling, and the
        // check against identity rules out that both were left unscaled.
        EXPECT_EQ (probe.windowButton().getTransform(), probe.about().openButton.getTransform());
        EXPECT_EQ (probe.controllers().getTransform(), probe.about().getTransform());
        EXPECT_FALSE (probe.windowButton().getTransform().isIdentity());
    }

    // The menu: the five sizes, the current one ticked, those larger than the screen unavailable.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    std::vector<int> ids;
    const auto menu = editor->windowMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators and headings have id 0 in a JUCE menu and are passed over.
        if (item.itemID == 0)
            continue;
        ids.push_back (item.itemID);
        if (item.itemID == CelvaneEditor::controllersItem)
            continue;
        // The id of a size entry is its percentage, so the size follows from it: id 150 means 1470
        // by 990. An entry is enabled only if both measures fit the usable part of the screen.
        const int width = juce::roundToInt (980 * item.itemID / 100.0), height = juce::roundToInt (660 * item.itemID / 100.0);
        EXPECT_EQ (item.isTicked, item.itemID == 150) << item.text;
        if (display != nullptr)
        {
            EXPECT_EQ (item.isEnabled, width <= display->userArea.getWidth() && height <= display->userArea.getHeight()) << item.text;
        }
    }
    EXPECT_EQ (ids, (std::vector<int> { 90, 100, 125, 150, 180, CelvaneEditor::controllersItem }));
}

TEST_F (KeyboardWindowTest, LearnedControllersShowAMarkATooltipAndTheOverviewForgetsThem)
{
    CelvaneEditorProbe probe { *editor };
    auto& map = processor.controllers;
    // This is a copy. Editing it has no effect until apply hands it back to the map.
    auto settings = map.settings();
    settings.learned[(size_t) map.indexOf ("cutoff")] = 74;
    settings.learned[(size_t) map.indexOf ("seqSwing")] = 21;
    settings.learned[(size_t) map.indexOf ("playMode")] = 5;
    map.apply (settings);

    editor->showPage (0);
    auto& cutoff = probe.dial (celvane::sound::cutoff).slider;
    auto& foundation = probe.dial (celvane::sound::foundation).slider;
    EXPECT_EQ (cutoff.learnedControllerNumber(), 74);
    // -1 stands for no learned controller; 0 could not, as it is a valid controller number.
    EXPECT_EQ (foundation.learnedControllerNumber(), -1);
    const auto tip = cutoff.getTooltip();
    EXPECT_TRUE (tip.startsWith ("Low-pass: " + CelvaneEditor::valueText (celvane::sound::cutoff, value ("cutoff")))) << tip;
    EXPECT_TRUE (tip.contains (juce::String (celvane::sentence ("cutoff").data()))) << tip;
    EXPECT_TRUE (tip.endsWith ("MIDI controller: CC 74")) << tip;
    EXPECT_FALSE (foundation.getTooltip().contains ("MIDI controller")) << foundation.getTooltip();
    // Only the first line is compared, as the sentence about the control follows on later lines.
    EXPECT_EQ (foundation.getTooltip().upToFirstOccurrenceOf ("\n", false, false),
               "Foundation: " + CelvaneEditor::valueText (celvane::sound::foundation, value ("foundation")));

    // The mark: the dial's corner turns copper only where a controller is learned.
    const auto corner = [] (juce::Slider& s) {
        const auto image = s.createComponentSnapshot (s.getLocalBounds());
        return image.getPixelAt (image.getWidth() - 6, 6);
    };
    EXPECT_GT (corner (cutoff).getRed(), 200);
    EXPECT_LT (corner (foundation).getRed(), 120);

    // Every control's learn menu leads to the overview too.
    cutoff.learnMenuChosen (celvane::LearnableControl::overviewItem);
    auto& overview = probe.controllers();
    ASSERT_TRUE (overview.isVisible());
    const auto rows = overview.learnedRows();
    // Fatal, because the rows are indexed right after it.
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].name, "Low-pass");
    EXPECT_EQ (rows[0].controller, 74);
    EXPECT_EQ (rows[1].name, "Play mode"); // host order: sound, harmony, sequencer
    EXPECT_EQ (rows[2].name, "Pattern swing");
    ASSERT_EQ (overview.forgetButtons().size(), 3u);

    // The buttons stand in the order of the rows, so the second belongs to "Play mode"; the other
    // two controllers must survive.
    overview.forgetButtons()[1]->triggerClick();
    // The click arrives as a message and the list is rebuilt after it, so this pump is longer than
    // the usual one.
    pump (60);
    EXPECT_EQ (map.learnedController (map.indexOf ("playMode")), -1);
    EXPECT_EQ (map.learnedController (map.indexOf ("cutoff")), 74);
    EXPECT_EQ (overview.forgetButtons().size(), 2u);

    overview.forgetAllButton.triggerClick();
    pump (60);
    EXPECT_TRUE (overview.learnedRows().empty());
    EXPECT_TRUE (overview.forgetButtons().empty());
    EXPECT_FALSE (overview.forgetAllButton.isEnabled());
    // Brings the dial marks up to date at once, so the next snapshot shows the state after
    // forgetting.
    editor->updateIndicators();
    EXPECT_LT (corner (cutoff).getRed(), 120) << "the mark goes with the controller";
}

TEST_F (KeyboardWindowTest, EveryControlOfEveryPageIsNamedValuedAndInTheFocusOrder)
{
    CelvaneEditorProbe probe { *editor };
    const std::set<juce::AccessibilityRole> interactive {
        juce::AccessibilityRole::button,   juce::AccessibilityRole::toggleButton, juce::AccessibilityRole::radioButton,
        juce::AccessibilityRole::comboBox, juce::AccessibilityRole::slider,       juce::AccessibilityRole::editableText,
        juce::AccessibilityRole::list,     juce::AccessibilityRole::hyperlink,
    };

    // What an open overlay covers takes no focus and needs none: the library covers the page, the
    // overview the whole window.
    const auto covered = [&] (juce::Component& c) {
        if (c.getParentComponent() != editor.get())
            return false;
        if (probe.controllers().isVisible())
            return &c != &probe.controllers();
        return probe.library().isVisible() && &c != &probe.library() && c.getY() >= 52 && c.getY() < 540;
    };
    const auto walk = [&] (const juce::String& view) {
        SCOPED_TRACE (view);
        const auto order = editor->focusOrder();
        int controls = 0;
        // A lambda cannot call itself by name unless it is stored, hence the std::function
        // captured by reference. Returning early leaves out the whole branch below a component,
        // not just the component.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (! c.isVisible() || &c == &probe.about() || covered (c))
                return;
            // Interactive by its role, or by taking keys (the flight pad, the keyboard strip).
            const bool takesKeys = c.getWantsKeyboardFocus() && &c != editor.get() && dynamic_cast<juce::Label*> (&c) == nullptr;
            if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored()
                                                              && (takesKeys || interactive.count (handler->getRole()) > 0))
            {
                ++controls;
                const auto what = c.getName() + " (" + c.getComponentID() + ")";
                EXPECT_TRUE (handler->getTitle().isNotEmpty()) << "unnamed " << what;
                // A disabled control, such as Forget all with nothing learned, still needs a title
                // but need not be reachable.
                if (c.isEnabled())
                {
                    EXPECT_NE (std::find (order.begin(), order.end(), &c), order.end())
                        << "not in the focus order: " << handler->getTitle() << " " << what;
                }
                // Sliders and menus must offer a value that can be read out. Any other control is
                // checked only if it has a value interface at all.
                if (handler->getRole() == juce::AccessibilityRole::slider || handler->getRole() == juce::AccessibilityRole::comboBox
                    || handler->getValueInterface() != nullptr)
                {
                    auto* valueInterface = handler->getValueInterface();
                    // The fatal check returns from this visit only; the walk goes on with the next
                    // component.
                    ASSERT_NE (valueInterface, nullptr) << what;
                    EXPECT_TRUE (valueInterface->getCurrentValueAsString().isNotEmpty()) << "no value text: " << what;
                }
            }
            // A control's own parts (value boxes, menu labels) are the control's.
            if (dynamic_cast<juce::Slider*> (&c) == nullptr && dynamic_cast<juce::ComboBox*> (&c) == nullptr)
                for (auto* child : c.getChildren())
                    visit (*child);
        };
        visit (*editor);
        // Guards against a walk that passes because it found next to nothing.
        EXPECT_GE (controls, 3);
    };

    for (int page = 0; page < CelvaneEditor::numPages; ++page)
    {
        editor->showPage (page);
        walk ("page " + juce::String (page));
    }
    for (int pair = 1; pair <= 2; ++pair)
    {
        // Ids are one above the pair index, so this selects 2 and 3. The synchronous notification
        // switches the controls before the walk begins.
        probe.spaceModules().setSelectedId (pair + 1, juce::sendNotificationSync);
        walk ("space pair " + juce::String (pair));
    }
    probe.browse().triggerClick();
    pump();
    walk ("library");
    // The library is hidden again so that it does not stay open behind the next view.
    probe.library().setVisible (false);

    auto settings = processor.controllers.settings();
    // With one controller learned the overview has a row with its Forget button, so the walk
    // covers that too.
    settings.learned[(size_t) processor.controllers.indexOf ("cutoff")] = 74;
    processor.controllers.apply (settings);
    editor->showControllers (true);
    walk ("MIDI controllers");
}

TEST_F (KeyboardWindowTest, TheControllersOverviewWorksByKeys)
{
    REQUIRE_SCREEN();
    CelvaneEditorProbe probe { *editor };
    auto& map = processor.controllers;
    auto settings = map.settings();
    settings.learned[(size_t) map.indexOf ("cutoff")] = 74;
    settings.learned[(size_t) map.indexOf ("drift")] = 1;
    map.apply (settings);

    // Opened from the window menu's item, as the menu would pick it.
    probe.windowButton().grabKeyboardFocus();
    editor->showControllers (true);
    pump();
    auto& overview = probe.controllers();
    ASSERT_EQ (focused(), &overview.forgetAllButton);
    const auto buttons = overview.forgetButtons();
    // Two learned controllers give two rows, with cutoff first and drift last.
    ASSERT_EQ (buttons.size(), 2u);

    press (shiftTab);
    ASSERT_EQ (focused(), buttons[1]) << "Shift+Tab goes back from Forget all to the last row";
    press (key (juce::KeyPress::spaceKey));
    // The click, then the overview's rebuild after it, each come through the message loop.
    for (int waited = 0; waited < 2000 && focused() != &overview.forgetAllButton; waited += 20)
        pump (20);
    EXPECT_EQ (map.learnedController (map.indexOf ("drift")), -1);
    EXPECT_EQ (map.learnedController (map.indexOf ("cutoff")), 74);
    EXPECT_EQ (focused(), &overview.forgetAllButton) << "the focus moves on from the row that went";

    press (tab);
    EXPECT_EQ (focused(), &overview.closeButton);
    press (tab);
    EXPECT_EQ (focused(), overview.forgetButtons().front()) << "round within the overview";

    // A long list scrolls to the row the focus reaches.
    for (int i = 0; i < 30; ++i)
        settings.learned[(size_t) i] = (std::int8_t) (i + 1 == 6 ? 110 : i + 1);
    map.apply (settings);
    overview.refresh();
    pump();
    // The buttons are fetched again after the rebuild, since the earlier list describes rows that
    // are no longer current.
    auto* last = overview.forgetButtons().back();
    last->grabKeyboardFocus();
    pump();
    // The button lies inside a scrolled list, so its bounds are converted to the overview's
    // coordinates before they are compared with the card. The whole button has to be inside, not
    // just a part.
    const auto shown = overview.getLocalArea (last, last->getLocalBounds());
    EXPECT_TRUE (overview.card().contains (shown)) << "the last row's Forget is scrolled into the card";

    press (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overview.isVisible());
    EXPECT_EQ (focused(), &probe.windowButton());
}
