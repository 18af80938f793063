// A window on a fresh instance whose user data lives in a temporary folder, for the tests that drive
// the window's sound controls and library as a user does.
#pragma once

#include <gtest/gtest.h>

#include "files/UserData.h"
#include "support/CelvaneEditorProbe.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

namespace testing_support
{
struct EditorWindow : testing::Test
{
    TemporaryFolder folder;
    celvane::userData::ScopedRoot userData { folder.file ("Yelvo Audio/Celvane") };
    juce::File sounds = folder.file ("Yelvo Audio/Celvane/Sounds");
    CelvaneProcessor processor;
    std::unique_ptr<CelvaneEditor> editor = std::make_unique<CelvaneEditor> (processor);
    CelvaneEditorProbe probe { *editor };

    /** Clicks the button and waits for the library's background reading it may have started. */
    void press (juce::Button& button)
    {
        button.triggerClick();
        pump();
        probe.awaitLibrary();
    }
};
} // namespace testing_support
