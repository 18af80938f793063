// The user data folder: the sound and favourites folders live in it, and a test's temporary folder
// takes its place for as long as the test needs, nested or not.
#include <gtest/gtest.h>

#include "editor/LibraryPanel.h"
#include "processor/CelvaneProcessor.h"
#include "files/UserData.h"
#include "support/GuiHarness.h"

TEST (UserData, SoundAndFavouriteFoldersFollowTheRootAndNestedOverridesRestoreTheirPredecessor)
{
    testing_support::TemporaryFolder outer, inner;
    {
        const celvane::userData::ScopedRoot first (outer.file ("Celvane"));
        EXPECT_EQ (CelvaneProcessor::library(), outer.file ("Celvane/Sounds"));
        EXPECT_EQ (LibraryPanel::defaultStorage(), outer.file ("Celvane/Favourites"));
        {
            const celvane::userData::ScopedRoot second (inner.file ("Celvane"));
            EXPECT_EQ (CelvaneProcessor::library(), inner.file ("Celvane/Sounds"));
        }
        EXPECT_EQ (CelvaneProcessor::library(), outer.file ("Celvane/Sounds"));
    }
    // Outside every override the folder is the real one; the test binary itself keeps one live.
    EXPECT_NE (CelvaneProcessor::library(), outer.file ("Celvane/Sounds"));
}
