// The chord and step panels inside the window: they take its look, and leaving their pages stops held
// pads and edit mode.
#include "editor/Editor.h"
#include "editor/HarmonyPanel.h"
#include "editor/PanelDriving.h"
#include "editor/SequencePanel.h"
#include "processor/CelvaneProcessor.h"
#include "files/UserData.h"
#include "support/CelvaneEditorProbe.h"

#include <memory>

using namespace panel_driving;

namespace
{
class PanelsInWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<CelvaneEditor> (processor);
        editor->setSize (CelvaneEditor::designWidth, CelvaneEditor::designHeight);
    }

    HarmonyPanel& chords() { return CelvaneEditorProbe { *editor }.harmonyPanel(); }
    SequencePanel& steps() { return CelvaneEditorProbe { *editor }.sequencePanel(); }

    TemporaryFolder user;
    celvane::userData::ScopedRoot userFolder { user.folder };
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor;
};
} // namespace

TEST_F (PanelsInWindowTest, PanelControlsTakeTheWindowsLook)
{
    // Slider text boxes keep the colours of the look they were made with; the panels exist before the
    // window sets its skin, so they must take it when they join the window.
    for (auto* slider : { find<juce::Slider> (steps(), "Tempo"),
                          find<juce::Slider> (chords(), "Gap before tone 2") })
    {
        ASSERT_NE (slider, nullptr);
        const juce::Label* box = nullptr;
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xff79dbd6)) << slider->getName();
        EXPECT_TRUE (box->findColour (juce::Label::outlineColourId).isTransparent()) << slider->getName();
    }
}

TEST_F (PanelsInWindowTest, LeavingTheChordsPageReleasesAHeldPad)
{
    editor->showPage (3);
    auto* pad = find<juce::TextButton> (chords(), chords().padText (2));
    ASSERT_NE (pad, nullptr);
    static_cast<juce::Component&> (*pad).mouseDown (mouse (*pad, { 20, 20 }, { 20, 20 }));
    ASSERT_TRUE (processor.padState.isNoteOn (1, 2));

    editor->showPage (4);
    EXPECT_FALSE (processor.padState.isNoteOn (1, 2));
    EXPECT_FALSE (pad->getToggleState());
}

TEST_F (PanelsInWindowTest, LeavingTheStepsPageEndsEditMode)
{
    auto& sequencer = steps();
    sequencer.setEditMode (true);
    ASSERT_EQ (processor.sequence.captureStep.load(), 0);

    editor->showPage (0);
    EXPECT_FALSE (sequencer.isEditMode());
    EXPECT_EQ (processor.sequence.captureStep.load(), -1);
}
