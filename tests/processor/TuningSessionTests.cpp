// The session's tuning in the host state: saved as one "TUNING" child, restored in another instance,
// refused whole when damaged, absent from sound files and kept when one is read.
#include <gtest/gtest.h>

#include <functional>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
// Nineteen equal steps of 1200 / 19 = 63.157895 cents, closed by the ratio 2/1. Its lines end in a
// bare LF while the map below uses CR LF, so a tuning built from both shows whether either kind of
// line end is altered on the way through a state.
const char* const scale19 = "19-tone equal\n19\n"
                            "63.157895\n126.315789\n189.473684\n252.631579\n315.789474\n378.947368\n442.105263\n"
                            "505.263158\n568.421053\n631.578947\n694.736842\n757.894737\n821.052632\n884.210526\n"
                            "947.368421\n1010.526316\n1073.684211\n1136.842105\n2/1\n";
// In the .kbm layout: map size 12, keys 0 to 127, middle key 60, reference key 69 at 432.0 Hz,
// octave degree 12, then the entries, where x leaves a key unmapped. The reference key is 69 - 60
// = 9 keys above the middle one and lands on the entry 9, so it is itself mapped.
const char* const map432 = "12\r\n0\r\n127\r\n60\r\n69\r\n432.0\r\n12\r\n0\r\n1\r\n2\r\nx\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nx\r\n";

// An empty text leaves that half at its default, yet both names are filled in regardless. The
// tests rely on retune accepting such a pair, whereas a host state whose tuning has lost the map
// text but kept the map name must be refused.
celvane::SessionTuning tuningOf (const char* scale, const char* map)
{
    celvane::SessionTuning tuning;
    tuning.scaleName = "19-tone.scl";
    tuning.scaleText = scale;
    tuning.mapName = "A432.kbm";
    tuning.mapText = map;
    return tuning;
}

// Wraps a tree in the same binary form a host stores, so that a tree edited by hand can also go
// through restoreBlock. An invalid tree gives no XML and leaves the block empty.
juce::MemoryBlock blockOf (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// TemporaryFile only picks an unused path, so the constructor has to make the folder there. The
// destructor body runs before root is destroyed and must empty the folder itself, because
// TemporaryFile's own clean-up does not delete recursively.
struct Folder
{
    juce::TemporaryFile root { "celvane-tuning-test" };
    Folder() { root.getFile().createDirectory(); }
    ~Folder() { root.getFile().deleteRecursively(); }
};
} // namespace

TEST (TuningSession, TheTuningTravelsWithTheSessionIntoAnotherInstance)
{
    CelvaneProcessor first;
    EXPECT_FALSE (first.snapshot().getChildWithName ("TUNING").isValid()) << "12-tone equal stores nothing";

    juce::String reason;
    ASSERT_TRUE (first.retune (tuningOf (scale19, map432), reason)) << reason;
    const auto saved = stateOf (first);
    const auto tree = first.snapshot();
    // One child per parameter plus exactly one for the tuning; a tuning stored twice or split over
    // several children would break the count.
    ASSERT_EQ (tree.getNumChildren(), first.getParameters().size() + 1);
    EXPECT_TRUE (tree.getChild (tree.getNumChildren() - 1).hasType ("TUNING")) << "after the parameters";

    CelvaneProcessor second;
    restoreBlock (second, saved);
    EXPECT_TRUE (second.tuning() == first.tuning()) << "texts and names, CR LF line ends included";
    // Saving again must give the same bytes, which also catches differences outside the tuning
    // that the comparison above cannot see.
    EXPECT_EQ (stateOf (second), saved);

    // A session from before tunings (or saved in 12-tone equal) opens in 12-tone equal.
    CelvaneProcessor plain;
    // The second instance still holds the 19-tone scale here, so a restore that merely skipped a
    // missing TUNING child would leave it in place and fail.
    restoreBlock (second, stateOf (plain));
    EXPECT_TRUE (second.tuning().isDefault());
    EXPECT_FALSE (second.snapshot().getChildWithName ("TUNING").isValid());
}

TEST (TuningSession, SoundFilesAndComparisonSlotsLeaveTheSessionsTuningAlone)
{
    Folder folder;
    const auto file = folder.root.getFile().getChildFile ("Tuned.clv");
    CelvaneProcessor processor;
    juce::String reason;
    // This instance gets only a scale and the other one below only a map. A tuning that leaked
    // across would therefore show twice: the map text would change and the empty scale text would
    // be filled.
    ASSERT_TRUE (processor.retune (tuningOf (scale19, ""), reason)) << reason;
    ASSERT_TRUE (processor.writePatch (file));
    EXPECT_FALSE (file.loadFileAsString().contains ("TUNING")) << "a sound file does not carry the tuning";

    CelvaneProcessor other;
    ASSERT_TRUE (other.retune (tuningOf ("", map432), reason)) << reason;
    ASSERT_TRUE (other.readPatch (file));
    EXPECT_EQ (other.tuning().mapText, juce::String (map432)) << "reading a sound keeps the session's tuning";

    // A sound file written by hand from a session carries a tuning: it is read, and the tuning is not.
    const auto handMade = folder.root.getFile().getChildFile ("From session.clv");
    ASSERT_TRUE (processor.snapshot().createXml()->writeTo (handMade));
    // Makes sure the file really holds a tuning; without it the checks below could pass because
    // there was nothing to ignore.
    ASSERT_TRUE (handMade.loadFileAsString().contains ("TUNING"));
    ASSERT_TRUE (other.readPatch (handMade));
    EXPECT_EQ (other.tuning().mapText, juce::String (map432));
    EXPECT_TRUE (other.tuning().scaleText.isEmpty());

    // A comparison slot holds a whole state, tuning included; restoring its sound changes no tuning.
    const auto slot = stateOf (processor);
    other.restoreSound (slot);
    EXPECT_EQ (other.tuning().mapText, juce::String (map432));
    EXPECT_TRUE (other.tuning().scaleText.isEmpty());
}

TEST (TuningSession, ADamagedTuningRefusesTheWholeState)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> damage;
    };
    // A ValueTree is a handle on shared data, so the child returned by value is still the node
    // inside the state, and editing it damages the state itself. The nullptr passed along with
    // each edit means no undo manager.
    const auto tuningChild = [] (juce::ValueTree& s) { return s.getChildWithName ("TUNING"); };
    const Case cases[] {
        { "a scale that does not read", [&] (juce::ValueTree& s) { tuningChild (s).setProperty ("scale", "D\n3\n1/1\n", nullptr); } },
        { "a map that does not read", [&] (juce::ValueTree& s) { tuningChild (s).setProperty ("map", "12\n0\n", nullptr); } },
        { "an unknown attribute", [&] (juce::ValueTree& s) { tuningChild (s).setProperty ("temperament", "x", nullptr); } },
        { "a name without its text", [&] (juce::ValueTree& s) { tuningChild (s).removeProperty ("map", nullptr); } },
        { "a name over two lines", [&] (juce::ValueTree& s) { tuningChild (s).setProperty ("scaleName", "a\nb", nullptr); } },
        { "an overlong scale", [&] (juce::ValueTree& s) {
              // Adds 140,000 × 2 = 280,000 characters of "!" lines, which are comments in a .scl
              // file. The scale would still read, so its length is the only thing wrong with it.
              tuningChild (s).setProperty ("scale", juce::String (scale19) + juce::String::repeatedString ("!\n", 140000), nullptr); } },
        { "an overlong name", [&] (juce::ValueTree& s) { tuningChild (s).setProperty ("mapName", juce::String::repeatedString ("a", 256), nullptr); } },
        { "an element inside", [&] (juce::ValueTree& s) { tuningChild (s).appendChild (juce::ValueTree ("PARAM"), nullptr); } },
        { "a second tuning", [&] (juce::ValueTree& s) { s.appendChild (tuningChild (s).createCopy(), nullptr); } },
        { "an unknown element beside it", [&] (juce::ValueTree& s) { s.appendChild (juce::ValueTree ("EXTRA"), nullptr); } },
    };

    CelvaneProcessor source;
    juce::String reason;
    ASSERT_TRUE (source.retune (tuningOf (scale19, map432), reason)) << reason;
    // Moves a parameter away from its default, so a restore that applied the parameters before
    // refusing the tuning would show up in the state comparison below.
    setParameter (source, "cutoff", 4321.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case damages its own snapshot. The source stays whole, as the accepted restore
        // after the loop confirms.
        auto state = source.snapshot();
        c.damage (state);

        CelvaneProcessor processor;
        // Starts from a tuning unlike the source's, so both a partly applied tuning and a fall
        // back to 12-tone equal would be noticed.
        ASSERT_TRUE (processor.retune (tuningOf ("", map432), reason)) << reason;
        const auto before = stateOf (processor);
        EXPECT_FALSE (processor.restore (state, true, {}));
        // Sends the same damage through the binary form as well. That path reports no result here,
        // so the refusal is judged by the unchanged state.
        restoreBlock (processor, blockOf (state));
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_EQ (processor.tuning().mapText, juce::String (map432));
    }

    // The undamaged copy is accepted, so each refusal above is the damage's.
    CelvaneProcessor processor;
    EXPECT_TRUE (processor.restore (source.snapshot(), true, {}));
    EXPECT_EQ (processor.tuning().scaleText, juce::String (scale19));
}

TEST (TuningSession, ARefusedTuningNamesTheFileAndLineAndChangesNothing)
{
    CelvaneProcessor processor;
    juce::String reason;
    ASSERT_TRUE (processor.retune (tuningOf (scale19, ""), reason)) << reason;
    const int revision = processor.tuningRevision.load();

    auto broken = tuningOf ("Broken\n2\n3/2\nfifth\n", "");
    broken.scaleName = "broken.scl";
    EXPECT_FALSE (processor.retune (broken, reason));
    EXPECT_EQ (reason, "broken.scl, line 4: \"fifth\" is neither cents (with a point) nor a ratio of whole numbers");
    EXPECT_EQ (processor.tuning().scaleText, juce::String (scale19));
    // The counter must stand still too, so that code comparing revisions does not take a refused
    // tuning for a new one.
    EXPECT_EQ (processor.tuningRevision.load(), revision);
}

TEST (TuningSession, FilesThatWouldSilenceKeysAreRefusedNamingTheLine)
{
    // Files as the window's "Open scale..." and the renderer read them. The huge period multiplied by a
    // map's octave degree, or by a reference key far from the middle key, once filled the table with NaN.
    const auto data = juce::File (CELVANE_TEST_DATA).getChildFile ("tuning");
    // A null scale or map leaves that half of the tuning at its default. The reason is only the
    // start of the expected message.
    struct Case
    {
        const char* scale;
        const char* map;
        const char* reason;
    };
    const Case cases[] {
        { "period-1e308.scl", "octave-degree-2.kbm", "period-1e308.scl, line 3: " },
        { "period-1e308.scl", "linear-reference-127.kbm", "period-1e308.scl, line 3: " },
        { "period-1e308.scl", nullptr, "period-1e308.scl, line 3: " },
        { "empty.scl", nullptr, "empty.scl, line 1: the file is empty" },
        { nullptr, "empty.scl", "empty.scl, line 1: the file is empty" },
        // An overlong carriage return is not UTF-8: read as Latin-1, the reason stays one line.
        { nullptr, "overlong-return.kbm", "overlong-return.kbm, line 1: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale ? c.scale : "-") + " + " + (c.map ? c.map : "-"));
        celvane::SessionTuning next;
        juce::String reason;
        bool read = true;
        // std::tie makes tuples of references, so although the loop variable is const, assigning
        // name and passing text write straight into next.
        for (const auto& [name, text, file] : { std::tie (next.scaleName, next.scaleText, c.scale),
                                                std::tie (next.mapName, next.mapText, c.map) })
        {
            // Once a file has failed to load the other one is skipped, so the reason still
            // describes the first failure.
            if (file != nullptr && read)
            {
                name = file;
                read = celvane::SessionTuning::loadText (data.getChildFile (file), text, reason);
            }
        }

        CelvaneProcessor processor;
        const auto before = stateOf (processor);
        // A file may be refused while loading or only when the tuning is applied. Either way
        // reason is filled, and the checks after this block hold for both routes.
        if (read)
        {
            EXPECT_FALSE (processor.retune (next, reason));
        }
        EXPECT_TRUE (reason.startsWith (c.reason)) << reason;
        EXPECT_FALSE (reason.containsAnyOf ("\r\n")) << reason;
        EXPECT_EQ (stateOf (processor), before);
        // ORing the two words tests both at once, since a bit set in either one would make the
        // result non-zero.
        EXPECT_EQ (processor.silentKeys[0].load() | processor.silentKeys[1].load(), 0u);

        // The same texts in a host state refuse the whole state.
        if (read)
        {
            auto state = processor.snapshot();
            // The processor is still in 12-tone equal, so its snapshot has no TUNING child of its
            // own. The one added here is the only one, and the refusal cannot be for a second
            // tuning.
            state.appendChild (next.toTree(), nullptr);
            EXPECT_FALSE (processor.restore (state, true, {}));
            EXPECT_EQ (stateOf (processor), before);
        }
    }
}
