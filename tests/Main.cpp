// Test entry point: JUCE's message manager and GUI singletons exist for every test, and the user data
// folder is a temporary one, so no test can read or write the real user's sounds and favourites.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "files/UserData.h"

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    const juce::TemporaryFile userFolder { "celvane-user-data" };
    const celvane::userData::ScopedRoot userData { userFolder.getFile() };
    const auto result = RUN_ALL_TESTS();
    userFolder.getFile().deleteRecursively();
    return result;
}
