// The "Space" page's preset menus: a chosen preset sets its module (and the echo clock), the menus
// recognise presets within half a dial step and show "Custom" otherwise, and the echo times follow
// the tempo up to the echo's 12000 ms limit.
#include <gtest/gtest.h>

#include "files/UserData.h"
#include "support/CelvaneEditorProbe.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
struct SpacePage : testing::Test
{
    TemporaryFolder folder;
    celvane::userData::ScopedRoot userData { folder.file ("Yelvo Audio/Celvane") };
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor = std::make_unique<CelvaneEditor> (processor);
    CelvaneEditorProbe probe { *editor };

    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }
    void choose (int slot, int id) { probe.effectMenus()[(size_t) slot].setSelectedId (id, juce::sendNotificationSync); }
    void tick() { editor->updateIndicators(); }
};
} // namespace

TEST_F (SpacePage, EchoPresetsSetTheClockAndTheEchoLineFollowsTheTempo)
{
    editor->showPage (2);
    processor.tempoBpm.store (120.0);
    choose (0, 3); // "Telemetry eighths"
    EXPECT_FLOAT_EQ (raw ("echo"), 33.0f);
    EXPECT_FLOAT_EQ (raw ("echoTime"), 312.0f);
    EXPECT_FLOAT_EQ (raw ("feedback"), 34.0f);
    EXPECT_EQ ((int) raw ("echoSync"), 8);
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getSelectedId(), 3);
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getText(), "Telemetry eighths");
    EXPECT_FALSE (probe.dial (17).slider.isEnabled());
    EXPECT_EQ (probe.echoInfo().getText(), "120.0 BPM    L 250.0 ms    R 187.5 ms");

    choose (0, 1); // "Hull slap" runs free
    EXPECT_EQ ((int) raw ("echoSync"), 0);
    EXPECT_TRUE (probe.dial (17).slider.isEnabled());
    EXPECT_EQ (probe.echoInfo().getText(), "");
}

TEST_F (SpacePage, PresetsAreRecognisedWithinHalfAStepAndOtherwiseShowCustom)
{
    editor->showPage (2);
    struct Case
    {
        std::vector<std::pair<const char*, float>> values;
        int echo, diffuse; // the menus' ids; 0 shows "Custom"
    };
    const Case cases[] = {
        { { { "echo", 33 }, { "echoTime", 312 }, { "feedback", 34 }, { "echoSync", 8 } }, 3, -1 },
        { { { "echoSync", 0 } }, 0, -1 },                         // the values, but a free clock
        { { { "echoTime", 313 }, { "echoSync", 8 } }, 0, -1 },    // one step off
        { { { "echoTime", 312 } }, 3, -1 },                       // back on it
        { { { "space", 13 }, { "decay", 0.78f }, { "damping", 81 }, { "predelay", 2 } }, 3, 1 }, // "Cabin lining"
        { { { "damping", 82 } }, 3, 0 },
    };
    for (const auto& c : cases)
    {
        for (const auto& [id, value] : c.values)
            setParameter (processor, id, value);
        tick();
        EXPECT_EQ (probe.effectMenus()[(size_t) 0].getSelectedId(), c.echo);
        if (c.diffuse >= 0)
        {
            EXPECT_EQ (probe.effectMenus()[(size_t) 1].getSelectedId(), c.diffuse);
        }
    }
    EXPECT_EQ (probe.effectMenus()[(size_t) 1].getText(), "");
    EXPECT_EQ (probe.effectMenus()[(size_t) 1].getTextWhenNothingSelected(), "Custom");
}

TEST_F (SpacePage, ChangingTheModulePairRenamesAndRefillsTheMenusAndShowsThePage)
{
    editor->showPage (0);
    probe.spaceModules().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor->currentPage(), 2);
    EXPECT_EQ (editor->currentSpaceModule(), 2);
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getName(), "Saturation presets");
    EXPECT_EQ (probe.effectMenus()[(size_t) 1].getName(), "Flanger presets");
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getNumItems(), 8);
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getItemText (0), "Console warmth");

    choose (0, 5); // "Crater punch" on the saturation, whatever the flanger does
    EXPECT_FLOAT_EQ (raw ("satDrive"), 18.0f);
    EXPECT_EQ (probe.effectMenus()[(size_t) 0].getSelectedId(), 5);
}

TEST (EchoTimes, TheLineShowsBothTapsAndStopsAtTheEchoLimit)
{
    EXPECT_EQ (CelvaneEditor::echoText (8, 120.0), "120.0 BPM    L 250.0 ms    R 187.5 ms");
    EXPECT_EQ (CelvaneEditor::echoText (17, 1.0), "1.0 BPM    L 12000.0 ms    R 9000.0 ms"); // 1/1 would be 240000 ms
    EXPECT_EQ (CelvaneEditor::echoText (0, 120.0), "");
}
