// The play settings panel as a user meets it: opened from the header, closed with Escape, every control
// titled and explained, each change one step of the edit history, and the header's MPE badge.
#include <gtest/gtest.h>

#include "files/UserData.h"
#include "support/CelvaneEditorProbe.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
using Play = celvane::PlaySettings;

// Members are built in declaration order: the temporary user-data root stands before the processor
// and editor are made, and it outlives both because destruction runs in reverse. The probe and
// panel refer into the editor, so they must stay declared after it.
struct PlayWindow : testing::Test
{
    TemporaryFolder folder;
    celvane::userData::ScopedRoot userData { folder.file ("Yelvo Audio/Celvane") };
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor = std::make_unique<CelvaneEditor> (processor);
    CelvaneEditorProbe probe { *editor };
    PlayPanel& panel = probe.playPanel();

    void SetUp() override
    {
        editor->setSize (CelvaneEditor::designWidth, CelvaneEditor::designHeight);
        // A triggered click is posted, not run at once, so the message loop has to turn before the
        // panel's visibility means anything. A fatal failure in SetUp also keeps the test body
        // from running against a closed panel.
        probe.playButton().triggerClick();
        pump();
        ASSERT_TRUE (panel.isVisible());
    }

    // Both go straight to the history, not through a control. Tests that then read a control call
    // panel.refresh() first, so that it shows the restored value.
    void undo() { probe.history().undo(); pump(); }
    void redo() { probe.history().redo(); pump(); }

    // The title and tooltip test sees just the controls listed here, so a new control has to be
    // added to be covered.
    std::vector<juce::Component*> controls()
    {
        return { &panel.voiceMode, &panel.voices, &panel.glide, &panel.glideMode, &panel.velocityCurve,
                 &panel.fixedVelocity, &panel.a4, &panel.mpe, &panel.memberBend, &panel.bend, &panel.controllersButton, &panel.closeButton };
    }
};
} // namespace

TEST_F (PlayWindow, TheHeaderButtonOpensItAndEscapeClosesIt)
{
    // Escape from a control inside, as the focus leaves it there.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    probe.playButton().triggerClick();
    pump();
    EXPECT_TRUE (panel.isVisible());
    // Escape that reaches the window itself (the focus outside the panel) closes it too.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    // With the panel already closed the window must report the key as unused, so that Escape is
    // swallowed only when it closed something.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "nothing left to close";
    // Two separate clicks, each pumped: the first reopens the panel, the second must close it and
    // leave the button's toggle state off.
    probe.playButton().triggerClick();
    pump();
    probe.playButton().triggerClick();
    pump();
    EXPECT_FALSE (panel.isVisible()) << "the button toggles";
    EXPECT_FALSE (probe.playButton().getToggleState());
}

TEST_F (PlayWindow, TheLearnedControllersOverviewOpensFromTheMidiSettings)
{
    panel.controllersButton.triggerClick();
    pump();
    EXPECT_FALSE (panel.isVisible()) << "the overview takes the panel's place";
    EXPECT_TRUE (probe.controllers().isVisible());
    // Escape goes to the window here, not to the overview, so the window itself has to know that
    // the overview is open.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (probe.controllers().isVisible());
}

TEST_F (PlayWindow, EveryControlHasATitleAndATooltip)
{
    for (auto* control : controls())
    {
        EXPECT_TRUE (control->getTitle().isNotEmpty()) << control->getName();
        // juce::Component has no settable tooltip of its own, so this is a cross-cast to a second
        // base. It gives null for a control class without one, and the assertion stops the test
        // before the pointer is used.
        auto* tip = dynamic_cast<juce::SettableTooltipClient*> (control);
        ASSERT_NE (tip, nullptr);
        EXPECT_TRUE (tip->getTooltip().isNotEmpty()) << control->getTitle();
        // getBounds() is relative to a control's parent, so comparing it with the panel's local
        // bounds works for direct children of the panel. A control nested deeper would be measured
        // in the wrong coordinates.
        EXPECT_TRUE (control->isVisible() && panel.getLocalBounds().contains (control->getBounds())) << control->getTitle();
    }
    EXPECT_TRUE (probe.playButton().getTitle().isNotEmpty());
    EXPECT_TRUE (panel.voiceMode.getTooltip().contains ("top tone")) << "says what a chord does in mono";
}

TEST_F (PlayWindow, EachChangeIsOneStepOfTheHistory)
{
    // One edit through the real control, and a check that reads the processor instead of the
    // control, so the whole path between them is exercised.
    struct Case
    {
        const char* what;
        std::function<void (PlayPanel&)> change;
        std::function<bool (const CelvaneProcessor&)> changed;
    };
    // Each target value must differ from the default, or the check after its undo would fail. The
    // order matters too: the undo loop walks this table backwards, and the redo at the end expects
    // voice mode to come first.
    const Case cases[] {
        { "voice mode", [] (PlayPanel& p) { p.voiceMode.setSelectedItemIndex (2, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.playSettings().voiceMode == Play::VoiceMode::legato; } },
        { "voices", [] (PlayPanel& p) { p.voices.setValue (6, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.playSettings().voices == 6; } },
        { "glide time", [] (PlayPanel& p) { p.glide.setValue (0.3, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return std::abs (c.playSettings().glideSeconds - 0.3f) < 1.0e-4f; } },
        { "glide mode", [] (PlayPanel& p) { p.glideMode.setSelectedItemIndex (1, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.playSettings().glideMode == Play::GlideMode::legato; } },
        { "velocity curve", [] (PlayPanel& p) { p.velocityCurve.setSelectedItemIndex (3, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.playSettings().velocityCurve == Play::VelocityCurve::fixed; } },
        { "fixed velocity", [] (PlayPanel& p) { p.fixedVelocity.setValue (30, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.playSettings().fixedVelocity == 30; } },
        { "A4", [] (PlayPanel& p) { p.a4.setValue (432.0, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return std::abs (c.playSettings().a4Hz - 432.0f) < 1.0e-3f; } },
        { "MPE", [] (PlayPanel& p) { p.mpe.setSelectedItemIndex (1, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.controllers.settings().mpe == celvane::ExpressionSettings::Mpe::on; } },
        { "note bend range", [] (PlayPanel& p) { p.memberBend.setValue (24, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.controllers.settings().memberBendRange == 24; } },
        { "bend range", [] (PlayPanel& p) { p.bend.setValue (12, juce::sendNotificationSync); },
          [] (const CelvaneProcessor& c) { return c.controllers.settings().bendRange == 12; } },
    };
    int steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change (panel);
        pump();
        EXPECT_TRUE (c.changed (processor));
        // The count must grow by exactly one per case, from 1 after voice mode to 10 after bend
        // range. A control that recorded twice, or merged with the previous edit, would break the
        // sequence.
        EXPECT_EQ (probe.history().undoCount(), ++steps);
    }
    // Undone one at a time, newest first: each undo takes back its own change only.
    for (int i = (int) std::size (cases) - 1; i >= 0; --i)
    {
        SCOPED_TRACE (cases[i].what);
        undo();
        EXPECT_FALSE (cases[i].changed (processor));
        // The next older change must survive this undo. The first case has no predecessor, hence
        // the guard against index -1.
        if (i > 0)
        {
            EXPECT_TRUE (cases[i - 1].changed (processor));
        }
        panel.refresh();
    }
    // Stronger than the single checks: a change that also altered some other setting, and did not
    // take it back, would show up here.
    EXPECT_TRUE (processor.playSettings().isDefault());
    EXPECT_TRUE (processor.controllers.settings().isDefault());
    // The panel shows what an undo brought back, and a redo goes forward again.
    EXPECT_EQ (panel.voiceMode.getSelectedItemIndex(), 0);
    // All ten steps are undone by now, so one redo brings back the oldest, voice mode at index 2.
    redo();
    EXPECT_TRUE (cases[0].changed (processor));
    panel.refresh();
    EXPECT_EQ (panel.voiceMode.getSelectedItemIndex(), 2);
}

// A drag sends many value changes but must enter the history once, so that a single undo returns
// to the value before the press.
TEST_F (PlayWindow, ASliderDragIsOneStep)
{
    auto& slider = panel.glide;
    const auto bounds = slider.getLocalBounds().toFloat();
    const juce::Point<float> from { bounds.getX() + 10.0f, bounds.getCentreY() };
    slider.mouseDown (mouseAt (slider, from.x, from.y));
    // Six moves, at 0, 10, 20, 30, 40 and 50 pixels from the press, and the release follows at 60.
    // Each event also carries the press point, from which a drag distance is measured.
    for (float x = from.x; x < from.x + 60.0f; x += 10.0f)
        slider.mouseDrag (mouseAt (slider, x, from.y, 1, true, from));
    slider.mouseUp (mouseAt (slider, from.x + 60.0f, from.y, 1, true, from));
    pump();
    EXPECT_GT (processor.playSettings().glideSeconds, 0.0f);
    EXPECT_EQ (probe.history().undoCount(), 1);
    undo();
    // Exact comparison is fine, since the undo has to bring back the stored zero and not a value
    // worked out from a slider position.
    EXPECT_EQ (processor.playSettings().glideSeconds, 0.0f);
}

TEST_F (PlayWindow, TheHeaderShowsWhenMpeIsOn)
{
    // At ten looks a second, 250 ms leaves room for two, so a change made just after one look is
    // still seen.
    const auto badgeAfterATick = [this]
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250); // the badge looks ten times a second
        return probe.mpeBadge().isVisible();
    };
    EXPECT_FALSE (badgeAfterATick()) << "following a controller that announced no zone";
    panel.mpe.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (badgeAfterATick());
    EXPECT_TRUE (probe.mpeBadge().getTitle().isNotEmpty());
    // Back at the first item, with still no zone announced, the badge has to go out again.
    panel.mpe.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FALSE (badgeAfterATick());
}
