// The factory bank: identity (names, families and their order), value ranges, the bank-wide rules
// and the three sounds given in full.
#include "content/Bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using celvane::bank;
namespace index = celvane::sound;

// Compares the factory bank with literal expectations, so a changed name, family or order, or a
// changed value in a sound listed in full, fails a test. The runs table holds the expected layout
// and the first test walks it beside bank(), while familyMembers gathers indices by family for
// families split over two runs. The remaining tests loop over the bank and hold its sounds to
// specs and to fixed limits. The tests share just constant data and leave the bank as it is, so
// their order does not matter.
struct Run
{
    // Both ends are inclusive, so a run holds last - first + 1 sounds: 104 to 109 is six.
    int first, last;
    // Not unique among the rows: "Deep kicks" owns 64 to 71 and again 104 to 109.
    const char* family;
    // names[k] belongs to bank index first + k; in the run starting at 8, names[2] is "Blue
    // Exhaust" at index 10.
    std::vector<const char*> names;
};

// The bank index is a sound's identity (stored in sessions and used as menu ids), so the whole
// order is pinned here, run by run.
const std::vector<Run> runs {
    { 0, 7, "Signal plucks", { "Outbound Carrier", "Solar Telegraph", "Tin Lantern", "Ribbon of Light", "Doppler Harp",
                               "Ganymede Steps", "Travelling Sparks", "Copper Bridge" } },
    { 8, 15, "Sub engines", { "Cruise Motor", "Gravity Assist", "Blue Exhaust", "Umbral Roller", "Low Horizon",
                              "Inertial Drift", "Deep Transfer", "Under Europa" } },
    { 16, 23, "Sequence bass", { "Clockwork Thrust", "Dark Matter Current", "Tracking Loop", "Torsion Cable",
                                 "Callisto Drive", "Pocket Reactor", "Night Shift", "Second Burn" } },
    { 24, 31, "Glass keys", { "Solar Glass", "Amalthea Keys", "Clear Meridian", "Prism Terminal", "Split Spectrum",
                              "Blue Opal", "Tidal Crystals", "Echoes in Ice" } },
    { 32, 39, "Soft mallets", { "Wooden Satellite", "Low Marimba", "Felt Array", "Bamboo Circuit", "Muted Moon",
                                "Tuned Pebbles", "Quiet Deck", "Cork and Copper" } },
    { 40, 47, "Orbital leads", { "Celvane Call", "Ribbon Antenna", "Jovian Sunrise", "Golden Telemetry",
                                 "Across the Limb", "Ion Singer", "Upper Atmosphere", "Long Return" } },
    { 48, 55, "Polyphonic keys", { "Amber Terminal", "Kepler Keys", "Distant Console", "Pacific Night",
                                   "Blue Planetarium", "First Orbit", "Polar Memory", "Soft Landing" } },
    { 56, 63, "Pulse trains", { "Magnetic Rail", "Dawn Transponder", "Survey Pulse", "Reverse Polarity", "Heat Shield",
                                "Small Beacon", "Twin Antennas", "Geiger Line" } },
    { 64, 71, "Deep kicks", { "First Ignition", "Vacuum Kick", "Red Giant Footfall", "Orbit Hammer",
                              "Soft Compression", "Perigee Thump", "Delta Mass", "Chamber Pressure" } },
    { 72, 79, "Toms and rims", { "Lunar Toms", "Ceramic Rim", "Heat Tile", "Low Bulkhead", "Tracking Drum",
                                 "Cargo Shell", "Pressure Vessel", "Module Knock" } },
    { 80, 87, "Noise percussion", { "Antenna Brush", "Radio Snare", "Frozen Spring", "Vapor Clap", "Paper Circuit",
                                    "Static Skin", "Dust Blower", "Beacon Brush" } },
    { 88, 95, "Hats and ticks", { "Uplink Tick", "Fine Regolith", "Silver Contacts", "Timebase", "Photon Hat",
                                  "Particle Counter", "Closed Relay", "Open Circuit" } },
    { 96, 103, "Echo arpeggios", { "Distant Repeater", "Beyond the Bow Shock", "Elliptical Keys", "Cold Transmission",
                                   "Polar Aurora", "Packets of Light", "Midnight Delay", "Signal Home" } },
    { 104, 109, "Deep kicks", { "Abyss Piston", "Hadal Floor", "Iron Periapsis", "Mantle Collapse", "Singularity Ram",
                                "Black Ice 808" } },
    { 110, 119, "Sub engines", { "Quiet Mass", "Copper Pilot", "Below the Ice", "Shortwave Ballast", "Binary Undertow",
                                 "Umbral Dynamo", "Far Side Organ", "Station Lights", "Redshift Bow", "Magnetotail" } },
    { 120, 129, "Sequence bass", { "Kepler Steps", "Pulsar Wire", "Soft Docking", "Relay Dub", "Meteor Reed",
                                   "Tidal Ratchet", "Mirror Passage", "Elastic Transit", "Cassini Chime",
                                   "Night Train to Io" } },
    { 130, 137, "Perijove", { "Red Spot Relay", "Tidal Core", "Helium Drive", "Aurora Wire", "Europa Glass", "Io Rim",
                              "Night Meridian", "Amalthea Dust" } },
};

// Compares the family text with strcmp, because equal C strings need not share an address. The
// indices come back ascending, and a family that matches nothing gives an empty vector.
std::vector<int> familyMembers (const char* family)
{
    std::vector<int> members;
    for (int i = 0; i < (int) bank().size(); ++i)
        if (std::strcmp (bank()[(size_t) i].family, family) == 0)
            members.push_back (i);
    return members;
}
} // namespace

TEST (Bank, HoldsEveryNameAndFamilyInBankOrder)
{
    // An ASSERT, because the loops below index the bank up to 137 and a shorter bank must end the
    // test before that.
    ASSERT_EQ (bank().size(), 138u);
    ASSERT_EQ ((int) bank().size(), celvane::numFactorySounds);
    // Compares addresses, not contents: bank() has to return a reference to one object, which also
    // keeps the repeated bank() calls in these loops cheap.
    EXPECT_EQ (&bank(), &bank()) << "built once, shared by every caller";
    int expectedFirst = 0;
    for (const auto& run : runs)
    {
        // Each run must start where the previous one ended, so a gap or an overlap in the table
        // stops the test: after 64 to 71 the next row has to begin at 72.
        ASSERT_EQ (run.first, expectedFirst) << run.family;
        // Has to hold before the inner loop, which reads names[i - first] without a bounds check.
        ASSERT_EQ ((int) run.names.size(), run.last - run.first + 1) << run.family;
        for (int i = run.first; i <= run.last; ++i)
        {
            // EXPECT lets the loop go on, so a sound inserted in the middle shows up as a series
            // of shifted indices rather than one failure.
            EXPECT_STREQ (bank()[(size_t) i].family, run.family) << "index " << i;
            EXPECT_STREQ (bank()[(size_t) i].name, run.names[(size_t) (i - run.first)]) << "index " << i;
        }
        expectedFirst = run.last + 1;
    }
    // Shows that the table reaches the end of the bank; without it, dropping the last row would go
    // unnoticed.
    EXPECT_EQ (expectedFirst, 138);
    // A literal anchor that does not go through the runs table, so it still fails if the table and
    // the bank are both shifted in the same way.
    EXPECT_STREQ (bank()[40].name, "Celvane Call");
    EXPECT_STREQ (bank()[40].family, "Orbital leads");
}

TEST (Bank, FamiliesAppearInOrderAndSplitFamiliesKeepBankOrder)
{
    // A vector with a linear search, because a set would sort the families and lose the order in
    // which they first appear.
    std::vector<std::string> firstAppearance;
    for (const auto& sound : bank())
        if (std::find (firstAppearance.begin(), firstAppearance.end(), sound.family) == firstAppearance.end())
            firstAppearance.push_back (sound.family);
    // Fourteen names for seventeen runs: "Deep kicks", "Sub engines" and "Sequence bass" come back
    // later in the bank and count at their first run.
    const std::vector<std::string> expected { "Signal plucks", "Sub engines", "Sequence bass", "Glass keys",
                                              "Soft mallets", "Orbital leads", "Polyphonic keys", "Pulse trains",
                                              "Deep kicks", "Toms and rims", "Noise percussion", "Hats and ticks",
                                              "Echo arpeggios", "Perijove" };
    EXPECT_EQ (firstAppearance, expected);

    // A family sub-menu lists its sounds in bank order across both runs.
    std::vector<int> kicks;
    // Eight indices here and six from the loop below make fourteen; the vector comparison checks
    // their order as well as their number.
    for (int i = 64; i <= 71; ++i)
        kicks.push_back (i);
    for (int i = 104; i <= 109; ++i)
        kicks.push_back (i);
    EXPECT_EQ (familyMembers ("Deep kicks"), kicks);
    // Eight sounds in 8 to 15 plus ten in 110 to 119.
    EXPECT_EQ (familyMembers ("Sub engines").size(), 18u);
    EXPECT_EQ (familyMembers ("Sequence bass").size(), 18u);
}

TEST (Bank, NamesAndDescriptionsAreUniqueSentences)
{
    // insert returns false in second when the text is already present, which is how the loop finds
    // repeats across the whole bank.
    std::set<std::string> names, descriptions;
    for (const auto& sound : bank())
    {
        const std::string description = sound.description;
        EXPECT_TRUE (names.insert (sound.name).second) << "repeated name " << sound.name;
        EXPECT_TRUE (descriptions.insert (description).second) << "repeated description of " << sound.name;
        // Must stay ahead of the next checks and remain an ASSERT: front() and back() are
        // undefined on an empty string.
        ASSERT_GT (description.size(), 10u) << sound.name;
        // The cast keeps a byte above 127 from reaching isupper as a negative number, which is
        // undefined where char is signed.
        EXPECT_TRUE (std::isupper ((unsigned char) description.front())) << sound.name;
        EXPECT_EQ (description.back(), '.') << sound.name;
        // Looks for a point followed by a space, so neither the closing point nor a point inside a
        // number counts as a second sentence.
        EXPECT_EQ (description.find (". "), std::string::npos) << "more than one sentence: " << sound.name;
    }
}

TEST (Bank, EveryValueLiesInItsRangeAndFollowsTheBankRules)
{
    for (const auto& sound : bank())
    {
        for (int p = 0; p < celvane::numSoundValues; ++p)
        {
            // The values and the specs share one index, so entry p of a sound is judged by the
            // limits of spec p.
            const auto& spec = celvane::specs[(size_t) p];
            const float value = sound.values[(size_t) p];
            EXPECT_TRUE (std::isfinite (value)) << sound.name << " " << spec.id;
            EXPECT_GE (value, spec.minimum) << sound.name << " " << spec.id;
            EXPECT_LE (value, spec.maximum) << sound.name << " " << spec.id;
        }
        // Exact comparison is sound here, since -6 has an exact float representation.
        EXPECT_EQ (sound.values[index::master], -6.0f) << sound.name;

        // Orbit depth sets one family apart: Perijove sounds need 4 to 76 and the others exactly
        // zero. Moving a sound into or out of that family therefore means changing this value too.
        const float orbit = sound.values[index::orbitDepth];
        if (std::strcmp (sound.family, "Perijove") == 0)
        {
            EXPECT_GE (orbit, 4.0f) << sound.name;
            EXPECT_LE (orbit, 76.0f) << sound.name;
        }
        else
            EXPECT_EQ (orbit, 0.0f) << sound.name;

        // The bank's trims stay within the span the instrument was levelled with.
        EXPECT_TRUE (std::isfinite (sound.trimDb)) << sound.name;
        // Both limits are inclusive and apply to the whole bank; a new sound trimmed outside them
        // fails even if its other values are in range.
        EXPECT_GE (sound.trimDb, -0.659f) << sound.name;
        EXPECT_LE (sound.trimDb, 23.8848f) << sound.name;
    }
}

TEST (Bank, TheThreeSoundsGivenInFullAreExact)
{
    struct Given
    {
        // Inside this struct the member hides the namespace alias of the same name; the loop below
        // reaches it as g.index.
        int index;
        const char* family;
        const char* name;
        const char* description;
        float trimDb;
        // Positional, in the order of specs, with a wider gap after each ten entries in a row.
        // Counting from 0, entries 16 to 18 are echo, echoTime and feedback: 23, 375 and 20 in
        // "Outbound Carrier". A parameter inserted in the middle of specs shifts all entries after
        // it.
        celvane::SoundValues values;
    };
    // clang-format off
    const Given given[] {
        { 0, "Signal plucks", "Outbound Carrier", "A compact copper pluck with a clear octave and short echo.", 10.0551f,
          { 35, 76, 53, 43, 4, 2700, 2, 7, 0.003f, 0.48f,   12, 12, 0.17f, 6, 0.002f, 22, 23, 375, 20, 76,
            17, 1.6f, 36, 4, -6, 4, 31, 34, 68, 6,          0.09f, 1.3f, 50, 14, 3, 2300, 0, 0, 0.08f, 0.6f,
            -28, 0.42f, 16, 75, 1, 45, 2, 90, 2.4f, 0 } },
        { 64, "Deep kicks", "First Ignition", "A downward pitch sweep lands on a centred sub.", 6.5099f,
          { 100, 35, 8, 6, 0, 870, 1, 10, 0.001f, 0.34f,   36, 3, 0.17f, 22, 0.001f, 46, 1, 375, 52, 66,
            3, 7.6f, 76, 12, -6, 0, 55, 34, 68, 0,          0.09f, 2.7f, 50, 28, 11, 4700, 0, 0, 0.08f, 0.6f,
            -28, 0.36f, 0, 80, 23, 10, 1, 21, 2.8f, 0 } },
        { 130, "Perijove", "Red Spot Relay", "A hollow pluck throws little copper sparks into a dotted echo.", 10.8811f,
          { 24, 82, 52, 32, 5, 2470, 2, 6, 0.003f, 0.61f,  10, 19, 0.52f, 15, 0.006f, 38, 37, 469, 36, 99,
            22, 4.2f, 43, 35, -6, 11, 48, 31, 81, 13,       0.15f, 1.8f, 82, 16, 6, 3100, 7, 0, 0.1f, 2,
            12, 0.39f, 13, 70, 1.4f, 57, 3, 54, 2.7f, 56 } },
    };
    // clang-format on
    for (const auto& g : given)
    {
        const auto& sound = bank()[(size_t) g.index];
        EXPECT_STREQ (sound.family, g.family);
        EXPECT_STREQ (sound.name, g.name);
        EXPECT_STREQ (sound.description, g.description);
        // Exact rather than approximate: the same decimal literal converts to the same float on
        // both sides, so a difference means the bank's number was changed.
        EXPECT_EQ (sound.trimDb, g.trimDb) << g.name;
        for (int p = 0; p < celvane::numSoundValues; ++p)
            EXPECT_EQ (sound.values[(size_t) p], g.values[(size_t) p]) << g.name << " " << celvane::specs[(size_t) p].id;
    }
}
