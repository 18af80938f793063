// Chord bank files: a round trip keeps every stored value, and every kind of bad file is refused
// without touching a parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "harmony/HarmonyHost.h"

namespace
{
using celvane::Harmony;
using celvane::testing::HarmonyHost;

/** A bank written out by hand, so that tests can break it in any way. */
struct BankText
{
    // Keeps its attributes in a vector because their order in the file is the order they were
    // added, which lets a test reverse them.
    struct Element
    {
        juce::String name;
        std::vector<std::pair<juce::String, juce::String>> attributes;

        // Overwrites in place when the key exists, so an edit changes a value without moving it or
        // writing the attribute twice.
        void set (const juce::String& key, const juce::String& value)
        {
            for (auto& [k, v] : attributes)
                if (k == key)
                {
                    v = value;
                    return;
                }
            attributes.emplace_back (key, value);
        }

        // Does nothing when the key is absent.
        void remove (const juce::String& key)
        {
            std::erase_if (attributes, [&] (const auto& a) { return a.first == key; });
        }

        // Leaves the tag without its closing bracket, so that text() can end it with ">" for the
        // root and "/>" for a pad. Values go in unescaped, which lets a test put "&#x37;" or "&t;"
        // into the file as it stands.
        juce::String open() const
        {
            auto text = "<" + name;
            for (const auto& [k, v] : attributes)
                text << " " << k << "=\"" << v << "\"";
            return text;
        }
    };

    // Kept apart from the root so that a test can append a document type before the first element.
    juce::String prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Element root { "OstrelChordBank", {} };
    std::vector<Element> pads;
    juce::String inner; // extra content after the pads

    /** A valid version 2 bank: tonic E, Dorian, distinct gaps and pads. */
    static BankText valid()
    {
        BankText bank;
        bank.root.set ("version", "2");
        // Tones 2 to 8 get 0.5 s to 2 s in steps of 0.25 s.
        for (int tone = 2; tone <= 8; ++tone)
            bank.root.set ("chordGap" + juce::String (tone), juce::String (0.25 * tone));
        const std::pair<const char*, const char*> chord[] = {
            { "tonic", "4" }, { "scale", "2" }, { "chordShape", "11" }, { "chordTones", "3" },
            { "chordVoicing", "5" }, { "chordInversion", "1" }, { "outsideScale", "4" },
        };
        for (auto [k, v] : chord)
            bank.root.set (k, v);
        // Degrees run down from 11 to 4 and shapes run up from 0 to 63, so swapped or shifted pads
        // would show.
        for (int pad = 0; pad < 8; ++pad)
            bank.pads.push_back ({ "Pad", { { "degree", juce::String (11 - pad) }, { "shape", juce::String (pad * 9) } } });
        return bank;
    }

    // Puts inner between the last pad and the root's closing tag. A test can therefore pop the
    // last pad and write its own eighth one in inner.
    juce::String text() const
    {
        auto result = prolog + root.open() + ">\n";
        for (const auto& pad : pads)
            result << "  " << pad.open() << "/>\n";
        result << inner << "</" << root.name << ">\n";
        return result;
    }
};

class HarmonyBankTest : public ::testing::Test
{
protected:
    // Only builds the path; nothing is created on disk.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File writeText (const juce::String& text) const
    {
        auto bank = file ("bank.clvbank");
        // Written as UTF-8 without a byte order mark and with plain "\n" line ends, so the file
        // has exactly as many bytes as getNumBytesAsUTF8 counts. The 64 KiB cases depend on that.
        EXPECT_TRUE (bank.replaceWithText (text, false, false, "\n"));
        return bank;
    }

    /** Sets every bank value and the values a bank must leave alone to something not default. */
    void setDistinctValues (HarmonyHost& host)
    {
        // Includes the top of the range, 30 s, and values such as 0.123 and 19.999 that would
        // change if the file kept too few digits.
        const float gaps[] = { 0.001f, 0.05f, 0.123f, 2.0f, 7.5f, 19.999f, 30.0f };
        for (int tone = 2; tone <= 8; ++tone)
            host.setValue ("chordGap" + juce::String (tone), gaps[tone - 2]);
        const float chord[] = { 3, 11, 51, 76, 6, 5, 3, 4, 7, 4 }; // all ten choices
        // Values pair with Harmony::ids by position, so a change in the order or number of the ids
        // needs the same change in the array.
        for (int i = 0; i < Harmony::numChoices; ++i)
            host.setValue (Harmony::ids[static_cast<size_t> (i)], chord[i]);
        for (int pad = 0; pad < 8; ++pad)
        {
            // Pads count from 0 here but from 1 in their parameter ids. Degrees become 4 to 11 and
            // shapes 77 down to 56, so both reach the last choice a pad accepts.
            host.setValue (Harmony::padId (false, pad), static_cast<float> (pad + 4));
            host.setValue (Harmony::padId (true, pad), static_cast<float> (77 - pad * 3));
        }
    }

    // Supplies a unique path, which the next member turns into a folder. It must be declared
    // before folder, whose initialiser reads it.
    juce::TemporaryFile scratch;
    juce::File folder = [this] {
        auto f = scratch.getFile();
        f.createDirectory();
        return f;
    }();

    HarmonyHost source, target;

public:
    // Empties the folder before scratch is destroyed, because a temporary file's own cleanup does
    // not remove a folder with files in it.
    ~HarmonyBankTest() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (HarmonyBankTest, RoundTripKeepsTheChordSetupOnly)
{
    setDistinctValues (source);
    // Neither parent folder exists yet, so writeBank has to create both, and the file name has a
    // space in it.
    const auto bank = file ("nested/folder/Celvane bank.clvbank");
    ASSERT_TRUE (source.harmony.writeBank (bank));

    // The target differs in every parameter before reading.
    target.setValue ("playMode", 2);
    target.setValue ("keyboardKeys", 0);
    target.setValue ("keyboardOctave", 1);
    ASSERT_TRUE (target.harmony.readBank (bank));

    for (int tone = 2; tone <= 8; ++tone)
    {
        const auto id = "chordGap" + juce::String (tone);
        // Compares for exact equality, so the decimal text of a gap must lead back to the very
        // same float.
        EXPECT_EQ (target.value (id), source.value (id)) << id;
    }
    for (const char* id : { "tonic", "scale", "chordShape", "chordTones", "chordVoicing", "chordInversion", "outsideScale" })
        EXPECT_EQ (target.value (id), source.value (id)) << id;
    for (int pad = 0; pad < 8; ++pad)
    {
        EXPECT_EQ (target.value (Harmony::padId (false, pad)), source.value (Harmony::padId (false, pad)));
        EXPECT_EQ (target.value (Harmony::padId (true, pad)), source.value (Harmony::padId (true, pad)));
    }
    // These three are not stored in a bank, so the target keeps the values it was given just
    // before reading.
    EXPECT_EQ (target.value ("playMode"), 2);
    EXPECT_EQ (target.value ("keyboardKeys"), 0);
    EXPECT_EQ (target.value ("keyboardOctave"), 1);
}

TEST_F (HarmonyBankTest, DefaultBankReadsBack)
{
    // All gaps 0 and the default pads: the plainest bank must load too.
    const auto bank = file ("defaults.clvbank");
    ASSERT_TRUE (source.harmony.writeBank (bank));
    // Moves the target away from the defaults first, so the values checked below can only come
    // from the file.
    setDistinctValues (target);
    ASSERT_TRUE (target.harmony.readBank (bank)) << bank.loadFileAsString();
    EXPECT_EQ (target.value ("chordGap2"), 0.0f);
    EXPECT_EQ (target.value ("tonic"), 2);
    EXPECT_EQ (target.harmony.currentProgression(), 0);
}

TEST_F (HarmonyBankTest, WrittenFileHasTheStoredLayout)
{
    setDistinctValues (source);
    const auto bank = file ("layout.clvbank");
    ASSERT_TRUE (source.harmony.writeBank (bank));

    const auto text = bank.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OstrelChordBank");

    const char* order[] = { "version", "chordGap2", "chordGap3", "chordGap4", "chordGap5", "chordGap6", "chordGap7",
                            "chordGap8", "tonic", "scale", "chordShape", "chordTones", "chordVoicing",
                            "chordInversion", "outsideScale" };
    // One version, seven gaps and seven chord choices make 15. The assertion stops the test before
    // the loop could ask for an attribute that is not there.
    ASSERT_EQ (xml->getNumAttributes(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    EXPECT_EQ (xml->getStringAttribute ("version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("scale"), "51");

    ASSERT_EQ (xml->getNumChildElements(), 8);
    int pad = 0;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "Pad");
        EXPECT_EQ (child->getIntAttribute ("degree"), pad + 4);
        EXPECT_EQ (child->getIntAttribute ("shape"), 77 - pad * 3);
        ++pad;
    }

    // Rewriting replaces the file and leaves no temporary beside it.
    ASSERT_TRUE (source.harmony.writeBank (bank));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (HarmonyBankTest, SavingWhereNoFolderCanBeMadeFails)
{
    const auto blocker = file ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The path runs through a plain file, so no folder can be made there, whatever rights the user
    // has.
    const auto bank = blocker.getChildFile ("sub").getChildFile ("bank.clvbank");
    EXPECT_FALSE (source.harmony.writeBank (bank));
    EXPECT_FALSE (bank.exists());
    // The file in the way must not be replaced by a folder.
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST_F (HarmonyBankTest, VersionOneSetsEveryGapToZero)
{
    auto bank = BankText::valid();
    bank.root.set ("version", "1");
    for (int tone = 2; tone <= 8; ++tone)
        bank.root.remove ("chordGap" + juce::String (tone));

    // Gives every gap a value above 0, so the zeros below show that reading a version 1 bank
    // writes them rather than leaving the gaps alone.
    setDistinctValues (target);
    ASSERT_TRUE (target.harmony.readBank (writeText (bank.text())));
    for (int tone = 2; tone <= 8; ++tone)
        EXPECT_EQ (target.value ("chordGap" + juce::String (tone)), 0.0f) << tone;
    EXPECT_EQ (target.value ("tonic"), 4);
    // Pad 1 has index 0, so its degree is 11 - 0 = 11; pad 8 has index 7, so its shape is 7 * 9 =
    // 63.
    EXPECT_EQ (target.value ("padDegree1"), 11);
    EXPECT_EQ (target.value ("padShape8"), 63);

    // A version 1 bank's gap attributes, however broken, are not read.
    bank.root.set ("chordGap3", "banana");
    EXPECT_TRUE (target.harmony.readBank (writeText (bank.text())));
}

TEST_F (HarmonyBankTest, AcceptsValuesAtTheEndsOfTheirRanges)
{
    using Edit = std::function<void (BankText&)>;
    struct Case { const char* what; Edit edit; const char* id; float expected; };
    // Each case checks the one value its edit affects, or the tonic when only the layout changes.
    // The two character references spell the digits 7 and 7, giving 77. The 64 KiB case measures
    // the text while inner is still empty and pads the rest with spaces, which lands on exactly
    // 65536 bytes.
    const Case cases[] = {
        { "last catalogue chord on a pad", [] (BankText& b) { b.pads[0].set ("shape", "77"); }, "padShape1", 77 },
        { "degree 12", [] (BankText& b) { b.pads[7].set ("degree", "11"); }, "padDegree8", 11 },
        { "last scale", [] (BankText& b) { b.root.set ("scale", "51"); }, "scale", 51 },
        { "gap of 30 s", [] (BankText& b) { b.root.set ("chordGap2", "30"); }, "chordGap2", 30 },
        { "gap of 0 s", [] (BankText& b) { b.root.set ("chordGap4", "0.0"); }, "chordGap4", 0 },
        { "gap in exponent form", [] (BankText& b) { b.root.set ("chordGap5", "1.5e1"); }, "chordGap5", 15 },
        { "attributes in another order", [] (BankText& b) { std::reverse (b.root.attributes.begin(), b.root.attributes.end()); }, "tonic", 4 },
        { "character references", [] (BankText& b) { b.pads[0].set ("shape", "&#x37;&#55;"); b.inner = "<!-- &#x266F; -->"; }, "padShape1", 77 },
        { "comments and whitespace", [] (BankText& b) { b.inner = "  <!-- saved by hand -->\n"; }, "tonic", 4 },
        { "a pad holding an element of its own", [] (BankText& b) { b.pads.pop_back(); b.inner = "<Pad degree=\"4\" shape=\"63\"><note a='>'/></Pad>"; }, "padShape8", 63 },
        { "exactly 64 KiB", [] (BankText& b) { b.inner = juce::String::repeatedString (" ", 65536 - static_cast<int> (b.text().getNumBytesAsUTF8())); }, "tonic", 4 },
    };
    for (const auto& c : cases)
    {
        // A fresh host for each case keeps a value loaded by an earlier one from passing for this
        // one's result.
        HarmonyHost host;
        auto bank = BankText::valid();
        c.edit (bank);
        EXPECT_TRUE (host.harmony.readBank (writeText (bank.text()))) << c.what;
        EXPECT_NEAR (host.value (c.id), c.expected, 1.0e-4f) << c.what;
    }
}

TEST_F (HarmonyBankTest, RejectsBadBanksWithoutChangingAnything)
{
    using Edit = std::function<void (BankText&)>;
    // The returned edit copies only the pointers, so key and value must outlive it; the string
    // literals passed below do.
    const auto setRoot = [] (const char* key, const char* value) { return [=] (BankText& b) { b.root.set (key, value); }; };
    // The pad index counts from 0, so pad 2 here is the one whose parameters end in 3.
    const auto setPad = [] (int pad, const char* key, const char* value) { return [=] (BankText& b) { b.pads[static_cast<size_t> (pad)].set (key, value); }; };

    struct Case { const char* what; Edit edit; };
    // Each entry breaks a valid bank in one way. Shape 77 is refused for chordShape but accepted
    // for a pad, whose first bad shape is 78. 4294967298 is 2^32 + 2, which would pass as tonic 2
    // if cut to 32 bits. The nesting case has the root, eight pads and 60 inner elements, 69 in
    // all, so it exceeds 64 while still having the right number of pads.
    const Case cases[] = {
        { "version 3", setRoot ("version", "3") },
        { "version 0", setRoot ("version", "0") },
        { "no version", [] (BankText& b) { b.root.remove ("version"); } },
        { "wrong root", [] (BankText& b) { b.root.name = "RootChordBank"; } },
        { "seven pads", [] (BankText& b) { b.pads.pop_back(); } },
        { "nine pads", [] (BankText& b) { b.pads.push_back (b.pads.back()); } },
        { "child named pad", [] (BankText& b) { b.pads[3].name = "pad"; } },
        { "text between pads", [] (BankText& b) { b.pads.pop_back(); b.inner = "stray words"; } },
        { "gap above 30 s", setRoot ("chordGap6", "30.5") },
        { "negative gap", setRoot ("chordGap2", "-0.001") },
        { "missing gap", [] (BankText& b) { b.root.remove ("chordGap8"); } },
        { "gap not a number", setRoot ("chordGap3", "nan") },
        { "infinite gap", setRoot ("chordGap3", "inf") },
        { "overflowing gap", setRoot ("chordGap3", "1e999") },
        { "gap with trailing text", setRoot ("chordGap3", "0.5s") },
        { "empty gap", setRoot ("chordGap3", "") },
        { "tonic -1", setRoot ("tonic", "-1") },
        { "tonic 12", setRoot ("tonic", "12") },
        { "missing tonic", [] (BankText& b) { b.root.remove ("tonic"); } },
        { "scale 52", setRoot ("scale", "52") },
        { "chord shape 77", setRoot ("chordShape", "77") },
        { "chord tones 7", setRoot ("chordTones", "7") },
        { "voicing 6", setRoot ("chordVoicing", "6") },
        { "inversion 4", setRoot ("chordInversion", "4") },
        { "outside scale 5", setRoot ("outsideScale", "5") },
        { "empty integer", setRoot ("scale", "") },
        { "integer with trailing text", setRoot ("scale", "3x") },
        { "fractional integer", setRoot ("chordTones", "2.5") },
        { "integer that wraps round to 2", setRoot ("tonic", "4294967298") },
        { "shape 78", setPad (2, "shape", "78") },
        { "degree 12", setPad (5, "degree", "12") },
        { "negative degree", setPad (0, "degree", "-1") },
        { "missing shape", [] (BankText& b) { b.pads[7].remove ("shape"); } },
        { "one byte over 64 KiB", [] (BankText& b) { b.inner = juce::String::repeatedString (" ", 65537 - static_cast<int> (b.text().getNumBytesAsUTF8())); } },
        { "more than 64 elements", [] (BankText& b) { b.pads.pop_back(); b.inner = "<Pad degree=\"1\" shape=\"2\">" + juce::String::repeatedString ("<x>", 60) + juce::String::repeatedString ("</x>", 60) + "</Pad>"; } },
        { "an open quote before many tags", [] (BankText& b) { b.inner = "<x a=\"" + juce::String::repeatedString ("<x>", 60); } },
        { "document type whose entity the parser expands without end", [] (BankText& b) { b.prolog += "<!DOCTYPE OstrelChordBank [ <!ENTITY t \"---;\"---------&-> ]>\n"; b.root.set ("tonic", "&t;"); } },
        { "document type defining a value", [] (BankText& b) { b.prolog += "<!DOCTYPE OstrelChordBank [ <!ENTITY t \"4\"> ]>\n"; b.root.set ("tonic", "&t;"); } },
        { "character reference cut off at the end", [] (BankText& b) { b.inner = "&#x"; } },
        { "character reference without digits", [] (BankText& b) { b.root.set ("tonic", "&#x;"); } },
        { "processing instruction followed by text", [] (BankText& b) { b.inner = "<?note?>text"; } },
        { "truncated", [] (BankText& b) { b.pads.pop_back(); b.inner = "<Pad degree=\"1\" sha"; } },
    };

    for (const auto& c : cases)
    {
        HarmonyHost host;
        // Starts from values unlike those in the valid bank, so a reader that applied some
        // attributes before meeting the fault would change the snapshot.
        setDistinctValues (host);
        const auto before = host.snapshot();
        auto bank = BankText::valid();
        c.edit (bank);
        EXPECT_FALSE (host.harmony.readBank (writeText (bank.text()))) << c.what;
        EXPECT_EQ (host.snapshot(), before) << c.what;
    }

    // The unbroken bank does load, so each rejection above is down to its one fault.
    setDistinctValues (target);
    const auto before = target.snapshot();
    EXPECT_TRUE (target.harmony.readBank (writeText (BankText::valid().text())));
    // Shows that a snapshot does change when a bank loads; without this, the equal snapshots above
    // would prove nothing.
    EXPECT_NE (target.snapshot(), before);
}

TEST_F (HarmonyBankTest, RejectsWhatIsNotABankFile)
{
    setDistinctValues (target);
    const auto before = target.snapshot();

    // Numbers the files because the whole array is built before the first read, and a shared name
    // would leave every entry with the last content.
    int made = 0;
    const auto bytes = [this, &made] (const void* data, size_t size) {
        auto f = file ("raw" + juce::String (made++) + ".clvbank");
        f.replaceWithData (data, size);
        return f;
    };
    const char zeros[16] {};
    const unsigned char binary[] = { 0xff, 0xfe, 0x00, 0xd8, 0x3c, 0x00, 0x00, 0x00, 0x80, 0x81 };

    // Elements nested as deep as 64 KiB allows: the parser recurses once per level.
    const auto deep = juce::String::repeatedString ("<a>", 65536 / 3).toStdString();

    // The nested text is 21845 copies of three bytes, 65535 in all, so it stays within the size
    // limit and must be refused for another reason. The folder stands for a path that exists but
    // is no file. /dev/zero never ends, so a reader that went on to the end of the file would
    // hang.
    const juce::File cases[] = {
        bytes (deep.data(), deep.size()),
        file ("missing.clvbank"),
        folder,
        bytes ("", 0),
        bytes (zeros, sizeof (zeros)),
        bytes (binary, sizeof (binary)),
        bytes ("<OstrelChordBank", 16),
        juce::File ("/dev/zero"),
    };
    for (const auto& f : cases)
    {
        EXPECT_FALSE (target.harmony.readBank (f)) << f.getFullPathName();
        // One target serves all the cases: as long as each refusal changes nothing, the snapshot
        // taken at the start stays valid.
        EXPECT_EQ (target.snapshot(), before) << f.getFullPathName();
    }
}
