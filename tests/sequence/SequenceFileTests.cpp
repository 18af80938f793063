// Pattern files (.clvseq) and MIDI clips: round trips, version 1, rejection of malformed and hostile files
// without any change, MIDI export read back by an independent reader (mido), and drag clip reuse.
#include "SequenceRig.h"

using namespace celvane;
using namespace celvane::testing;

namespace
{
// A folder for one test, made on construction and deleted with its contents when the test ends,
// also when an ASSERT returns early. The random name keeps parallel runs apart.
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("celvane-sequence-test-" + juce::Uuid().toString());
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    // Only builds a path and creates nothing, so the name may contain subfolders that do not exist
    // yet.
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
};

// Gives null when the text does not parse, so a caller that is not sure of the file must check
// before using the result.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file) { return juce::XmlDocument::parse (file.loadFileAsString()); }

juce::String toText (const juce::XmlElement& xml)
{
    juce::MemoryOutputStream out;
    xml.writeTo (out, {});
    return out.toString();
}

/** Runs the committed mido script on a MIDI file and returns its output lines. */
juce::StringArray readWithMido (const juce::File& midiFile)
{
    // The interpreter's path comes in as a macro from the build.
    const juce::File python (CELVANE_PYTHON);
    // Found from the test data folder: __FILE__ may be relative to wherever the compiler ran.
    const auto script = juce::File (CELVANE_TEST_DATA).getSiblingFile ("sequence").getChildFile ("read_midi.py");

    // Tries the import by itself first, so a missing mido is reported as such and not as a failure
    // of the script. The && chain stops at the first step that fails; each wait is limited to 60
    // seconds.
    juce::ChildProcess probe;
    const bool hasMido = probe.start (juce::StringArray { python.getFullPathName(), "-c", "import mido" }) && probe.waitForProcessToFinish (60000)
                         && probe.getExitCode() == 0;
    if (! hasMido)
    {
        // ADD_FAILURE and a return, because gtest's ASSERT macros only work in functions returning
        // void. Callers must check the number of lines before indexing, as the array is empty
        // here.
        ADD_FAILURE() << python.getFullPathName() << " cannot import mido: install Debian's python3-mido (the project's setup script does)";
        return {};
    }

    juce::ChildProcess reader;
    if (! reader.start (juce::StringArray { python.getFullPathName(), script.getFullPathName(), midiFile.getFullPathName() }))
    {
        ADD_FAILURE() << "could not run " << script.getFullPathName();
        return {};
    }
    // Reads before waiting: a child whose output fills the pipe would block until somebody reads
    // it, and the wait would run out.
    const auto output = reader.readAllProcessOutput();
    reader.waitForProcessToFinish (60000);
    EXPECT_EQ (reader.getExitCode(), 0u) << output;
    return juce::StringArray::fromLines (output.trim());
}

// One note event, used for both sides of the comparison. The tick field holds MIDI ticks for
// exported events but sample positions for played ones, so the two need scaling before they are
// compared.
struct MidoNote
{
    bool on;
    juce::int64 tick;
    int key, velocity;
};
} // namespace

TEST (SequenceFiles, WriteThenReadRestoresEveryValueButNotTheClock)
{
    TempFolder temp;
    // Neither folder exists yet, so write has to create both.
    const auto file = temp / "nested/folder/Mine.clvseq";

    Rig rig;
    rig.sequence.load (11);
    rig.sequence.set ("seqTempo", 133.3f);
    // Parameter ids count steps from 1 while child elements and getStep count from 0: step2octave
    // is found again in child 1 below.
    rig.sequence.set ("step2octave", -3.0f);
    // Octave 9 and pitch -24 are the last values a file may hold; the rejection test below shows
    // 10 and -25 being refused.
    rig.sequence.set ("step32octave", 9.0f);
    rig.sequence.set ("step31pitch", -24.0f);
    rig.sequence.set ("seqClock", 2.0f);
    const auto saved = rig.sequencerValues();
    ASSERT_TRUE (rig.sequence.write (file));

    const auto xml = parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("CelvanePattern"));
    EXPECT_EQ (xml->getStringAttribute ("version"), "2");
    // The pattern's own settings are written with a decimal, the step values as whole numbers, and
    // the clock is not written at all.
    EXPECT_EQ (xml->getStringAttribute ("seqDivision"), "3.0");
    EXPECT_EQ (xml->getStringAttribute ("seqLength"), "16.0");
    EXPECT_FALSE (xml->hasAttribute ("seqClock"));
    ASSERT_EQ (xml->getNumChildElements(), 32);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("octave"), "-3");
    EXPECT_EQ (xml->getChildElement (4)->getStringAttribute ("repeats"), "2");

    // Moves to another pattern, tempo and clock and leaves a key waiting, so a value that read
    // failed to restore, or a key it failed to drop, would show.
    rig.sequence.load (0);
    rig.sequence.set ("seqTempo", 90.0f);
    rig.sequence.set ("seqClock", 1.0f);
    rig.sequence.captureStep = 3;
    rig.sequence.captureInput (60, 60);

    ASSERT_TRUE (rig.sequence.read (file));
    auto expected = saved;
    // Relies on sequencerValues listing the clock first. It was 2 when the file was written and 1
    // before the read, so 1 must remain.
    expected[0] = 1.0f; // the clock stays as it was
    EXPECT_EQ (rig.sequencerValues(), expected);
    EXPECT_EQ (rig.capturedSlots(), std::vector<int> (32, 0)) << "reading drops captured keys";

    // Writing again over the existing file replaces it.
    rig.sequence.set ("seqRoot", 30.0f);
    ASSERT_TRUE (rig.sequence.write (file));
    EXPECT_EQ (parse (file)->getStringAttribute ("seqRoot"), "30.0");
    // Exactly one entry means that replacing the file left no temporary one beside it.
    EXPECT_EQ (temp.folder.getChildFile ("nested/folder").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SequenceFiles, VersionOneFileHasNoOctavesAndReadsThemAsZero)
{
    TempFolder temp;
    Rig rig;
    rig.sequence.load (16);
    ASSERT_TRUE (rig.sequence.write (temp / "v2.clvseq"));

    // Turns a current file into a version 1 file by lowering the version number and removing the
    // octave from each step.
    auto xml = parse (temp / "v2.clvseq");
    xml->setAttribute ("version", 1);
    for (auto* step : xml->getChildIterator())
        step->removeAttribute ("octave");
    ASSERT_TRUE ((temp / "v1.clvseq").replaceWithText (toText (*xml)));

    // Fills the octaves with -9 to 9 beforehand: step 0 gets -9 and step 18 gets 9. Nearly all are
    // non-zero, so the zeros checked below must come from reading the file.
    for (int s = 0; s < 32; ++s)
        rig.sequence.set (Sequence::id (s, 4), (float) (s % 19 - 9));
    ASSERT_TRUE (rig.sequence.read (temp / "v1.clvseq"));
    // The pattern is recognised as number 16 again, so the other values survived the older format
    // as well.
    EXPECT_EQ (rig.sequence.match(), 16);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ (rig.sequence.getStep (s).octave, 0) << s;
}

TEST (SequenceFiles, NumbersInOtherFormsReadAsTheValueThatWasChecked)
{
    TempFolder temp;
    Rig rig;
    ASSERT_TRUE (rig.sequence.write (temp / "p.clvseq"));
    auto xml = parse (temp / "p.clvseq");
    // All of these are valid numbers that a plain integer read would get wrong: 1.2e2 would stop
    // at 1 and .5e2 at 0. The range check and the stored value must therefore come from the same
    // conversion.
    xml->setAttribute ("seqTempo", "1e2");
    xml->setAttribute ("seqDivision", "+3");
    xml->getChildElement (0)->setAttribute ("velocity", "1.2e2");
    xml->getChildElement (1)->setAttribute ("gate", ".5e2");
    xml->getChildElement (2)->setAttribute ("pitch", "-1.0");
    ASSERT_TRUE ((temp / "q.clvseq").replaceWithText (toText (*xml)));

    ASSERT_TRUE (rig.sequence.read (temp / "q.clvseq"));
    EXPECT_EQ (rig.value ("seqTempo"), 100.0f);
    EXPECT_EQ (rig.value ("seqDivision"), 3.0f);
    EXPECT_EQ (rig.sequence.getStep (0).velocity, 120);
    EXPECT_EQ (rig.sequence.getStep (1).gate, 50);
    EXPECT_EQ (rig.sequence.getStep (2).pitch, -1);
}

TEST (SequenceFiles, MalformedOversizedAndHostileFilesChangeNothing)
{
    TempFolder temp;
    Rig rig;
    // Pattern 9 is the valid text that most cases are made from. Another pattern is loaded before
    // the reads, so that taking over even part of a bad file would be noticed.
    rig.sequence.load (9);
    ASSERT_TRUE (rig.sequence.write (temp / "good.clvseq"));
    const auto good = (temp / "good.clvseq").loadFileAsString();

    using Edit = std::function<void (juce::XmlElement&)>;
    // Parses the good text anew for each case, so edits do not add up and each case fails for its
    // own reason.
    const auto edited = [&] (Edit edit)
    {
        auto xml = juce::XmlDocument::parse (good);
        edit (*xml);
        return toText (*xml);
    };
    // Builds an edit that sets one attribute, on the root for step -1 and otherwise on that child.
    // It captures by value because the returned lambda outlives the parameters.
    const auto attribute = [] (int step, const char* name, const char* value)
    {
        return [=] (juce::XmlElement& xml) { step < 0 ? xml.setAttribute (name, value) : xml.getChildElement (step)->setAttribute (name, value); };
    };
    // Leaves the DOCTYPE open: each case adds its entities and closes it with ]>. The good text
    // then loses its own XML declaration, since this header already has one.
    const juce::String entityHeader = "<?xml version=\"1.0\"?>\n<!DOCTYPE CelvanePattern [ ";

    struct Case { const char* what; juce::String text; };
    // Most entries break one rule, many just past a limit, such as swing 66 or gate 4. "text among
    // the steps" swaps a step for loose text so the root still has 32 children, which a plain
    // count would accept. "oversized" stays well-formed and is wrong only in its length.
    std::vector<Case> cases {
        { "empty", "" },
        { "not XML", "this is not a pattern" },
        { "binary", juce::String::fromUTF8 ("\x01\x02\xff\xfe<<>>\x7f") },
        { "truncated", good.substring (0, good.length() / 2) },
        { "another root", good.replace ("CelvanePattern", "CelvaneSound") },
        { "version missing", edited ([] (auto& x) { x.removeAttribute ("version"); }) },
        { "version 3", edited (attribute (-1, "version", "3")) },
        { "version 0", edited (attribute (-1, "version", "0")) },
        { "31 steps", edited ([] (auto& x) { x.removeChildElement (x.getChildElement (31), true); }) },
        { "33 steps", edited ([] (auto& x) { x.addChildElement (new juce::XmlElement (*x.getChildElement (0))); }) },
        { "a step renamed", edited ([] (auto& x) { x.getChildElement (7)->setTagName ("Stap"); }) },
        { "text among the steps", edited ([] (auto& x) { x.removeChildElement (x.getChildElement (31), true); x.addTextElement ("loose"); }) },
        { "division 8", edited (attribute (-1, "seqDivision", "8")) },
        { "division 2.5", edited (attribute (-1, "seqDivision", "2.5")) },
        { "swing 66", edited (attribute (-1, "seqSwing", "66")) },
        { "length 0", edited (attribute (-1, "seqLength", "0")) },
        { "root 128", edited (attribute (-1, "seqRoot", "128")) },
        { "tempo in hex", edited (attribute (-1, "seqTempo", "0x64")) },
        { "tempo with a space", edited (attribute (-1, "seqTempo", "96 ")) },
        { "tempo infinite", edited (attribute (-1, "seqTempo", "1e999")) },
        { "tempo missing", edited ([] (auto& x) { x.removeAttribute ("seqTempo"); }) },
        { "gate 4", edited (attribute (5, "gate", "4")) },
        { "repeats 5", edited (attribute (31, "repeats", "5")) },
        { "velocity 1.5", edited (attribute (0, "velocity", "1.5")) },
        { "pitch -25", edited (attribute (12, "pitch", "-25")) },
        { "octave 10", edited (attribute (20, "octave", "10")) },
        { "octave missing in version 2", edited ([] (auto& x) { x.getChildElement (3)->removeAttribute ("octave"); }) },
        { "velocity missing", edited ([] (auto& x) { x.getChildElement (30)->removeAttribute ("velocity"); }) },
        { "oversized", edited ([] (auto&) {}) + juce::String::repeatedString (" ", 65537) },
        { "entity in a value", entityHeader + "<!ENTITY t \"96.0\"> ]>\n" + good.fromFirstOccurrenceOf ("?>", false, false).replace ("seqTempo=\"", "seqTempo=\"&t;") },
        { "self-referencing entity", entityHeader + "<!ENTITY a \"&a;&a;\"> ]>\n" + good.fromFirstOccurrenceOf ("?>", false, false).replace ("seqTempo=\"", "seqTempo=\"&a;") },
        { "instruction inside the root", good.replace ("<Step ", "<?pi?>text<Step ") },
        { "external entity", entityHeader + "<!ENTITY a SYSTEM \"/etc/hostname\"> ]>\n" + good.fromFirstOccurrenceOf ("?>", false, false).replace ("seqTempo=\"96.0\"", "seqTempo=\"&a;\"") },
    };

    // Ten digits at level 0 and ten references to the level below at each further one, so level 7
    // would expand to 10 * 10^7 = 100 million characters from a few hundred bytes. The size limit
    // on the file cannot catch this.
    juce::String laughs = entityHeader + "<!ENTITY l0 \"1111111111\"> ";
    for (int level = 1; level < 8; ++level)
        laughs << "<!ENTITY l" << level << " \"" << juce::String::repeatedString ("&l" + juce::String (level - 1) + ";", 10) << "\"> ";
    cases.push_back ({ "entity expansion bomb", laughs + "]>\n" + good.fromFirstOccurrenceOf ("?>", false, false).replace ("seqTempo=\"96.0\"", "seqTempo=\"&l7;\"") });

    // The state that must survive differs from the good file in pattern and clock and has a key
    // waiting, so both the values and the capture slots can be compared after each refusal.
    rig.sequence.load (2);
    rig.sequence.set ("seqClock", 1.0f);
    rig.sequence.captureStep = 6;
    rig.sequence.captureInput (61, 99);
    const auto values = rig.sequencerValues();
    const auto slots = rig.capturedSlots();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp / "bad.clvseq";
        // Written as raw bytes, so the text reaches the file without line ending or encoding
        // changes.
        ASSERT_TRUE (file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        EXPECT_FALSE (rig.sequence.read (file));
        EXPECT_EQ (rig.sequencerValues(), values);
        EXPECT_EQ (rig.capturedSlots(), slots);
    }

    // A path with no file and a path to a folder must also be refused without touching the values.
    EXPECT_FALSE (rig.sequence.read (temp / "missing.clvseq"));
    EXPECT_FALSE (rig.sequence.read (temp.folder));
    EXPECT_EQ (rig.sequencerValues(), values);

    // The size limit is inclusive: a valid file padded to exactly 64 KiB still opens.
    const auto padded = good + juce::String::repeatedString (" ", 65536 - (int) good.getNumBytesAsUTF8());
    ASSERT_TRUE ((temp / "padded.clvseq").replaceWithData (padded.toRawUTF8(), padded.getNumBytesAsUTF8()));
    ASSERT_EQ ((temp / "padded.clvseq").getSize(), 65536);
    EXPECT_TRUE (rig.sequence.read (temp / "padded.clvseq"));
    // Pattern 9 has replaced pattern 2, so the padded file was really read and not merely
    // accepted.
    EXPECT_EQ (rig.sequence.match(), 9);
}

TEST (SequenceFiles, WriteFailsWhenTheFolderCannotBeMade)
{
    TempFolder temp;
    Rig rig;
    // A plain file stands where a folder is needed, so the path below it cannot be created. write
    // and exportMidi answer false, makeDragClip an empty File.
    ASSERT_TRUE ((temp / "plain").replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (rig.sequence.write (temp / "plain/sub/p.clvseq"));
    EXPECT_FALSE (rig.sequence.exportMidi (temp / "plain/sub/p.mid"));
    EXPECT_EQ (rig.sequence.makeDragClip (temp / "plain/clips"), juce::File());
}

TEST (SequenceMidiExport, EveryFactoryPatternExportsWhatPlaybackPlays)
{
    TempFolder temp;
    for (size_t index = 0; index < patterns().size(); ++index)
    {
        const auto& pattern = patterns()[index];
        SCOPED_TRACE (pattern.name);
        Rig rig;
        rig.sequence.load ((int) index);
        // A fixed tempo makes ticks and samples line up in whole numbers, and clock 1 lets the
        // pattern play although run is given no host here.
        rig.sequence.set ("seqTempo", 120.0f);
        rig.sequence.set ("seqClock", 1.0f);

        // Swing treats steps in pairs, so an odd length puts each step in the other half of its
        // pair on the second pass. Only after two passes does the pattern repeat exactly: 7 swung
        // steps count as 14.
        const int count = pattern.swing > 0 && pattern.length % 2 == 1 ? 2 * pattern.length : pattern.length;
        const double beats = count * Sequence::lengths[(size_t) pattern.division];

        // At 120 bpm and 48 kHz a tick of 960 per quarter is 25 samples.
        const auto played = run (rig.sequence, (juce::int64) std::llround (beats * 24000.0), 512, 48000.0);
        std::vector<MidoNote> expected;
        // The sample position goes into the tick field as it is; the division by 25 comes in the
        // comparison.
        for (const auto& e : played)
            expected.push_back ({ e.on, e.sample, e.key, e.velocity });

        const auto file = temp / "clip.mid";
        ASSERT_TRUE (rig.sequence.exportMidi (file));
        const auto lines = readWithMido (file);
        // Five header lines and the end line are the least there can be. Stopping here also
        // protects the indexing below when the reader returned nothing.
        ASSERT_GE (lines.size(), 6);
        EXPECT_EQ (lines[0], "type 1");
        EXPECT_EQ (lines[1], "ticks 960");
        EXPECT_EQ (lines[2], "tracks 1");
        // Microseconds per quarter note: 60,000,000 / 120.
        EXPECT_EQ (lines[3], "tempo 0 500000");
        EXPECT_EQ (lines[4], "name 0 Celvane");
        EXPECT_EQ (lines[lines.size() - 1], "end " + juce::String (std::llround (beats * 960.0)));

        std::vector<MidoNote> exported;
        // Takes the lines between the five header lines and the closing one. Each reads on or off,
        // tick, channel, key, velocity.
        for (int l = 5; l < lines.size() - 1; ++l)
        {
            const auto tokens = juce::StringArray::fromTokens (lines[l], " ", "");
            ASSERT_EQ (tokens.size(), 5) << lines[l];
            ASSERT_TRUE (tokens[0] == "on" || tokens[0] == "off") << lines[l];
            EXPECT_EQ (tokens[2], "1") << "channel 1";
            exported.push_back ({ tokens[0] == "on", tokens[1].getLargeIntValue(), tokens[3].getIntValue(), tokens[4].getIntValue() });
        }

        // Has to be an ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ (exported.size(), expected.size());
        for (size_t n = 0; n < exported.size(); ++n)
        {
            EXPECT_EQ (exported[n].on, expected[n].on) << n;
            EXPECT_EQ (exported[n].key, expected[n].key) << n;
            EXPECT_EQ (exported[n].velocity, expected[n].velocity) << n;
            // A tick is 25 samples, so an event played at sample 6000 belongs at tick 240. One
            // tick either way leaves room for rounding on both sides.
            EXPECT_NEAR ((double) exported[n].tick, expected[n].tick / 25.0, 1.0) << n;
        }
    }
}

TEST (SequenceMidiExport, OddSwungLengthsExportTwoPassesAndTheTempoFollowsTheClock)
{
    TempFolder temp;
    // The two text fields are the exact lines the reader should print, and notes is the number of
    // notes in the whole export, both passes included.
    struct Case { int swing; int clock; double hostBpm; const char* tempoLine; const char* endLine; int notes; };
    const Case cases[] {
        { 20, 0, 0.0, "tempo 0 500000", "end 3360", 14 }, // 7 steps swung: 14 steps of 240 ticks
        { 0, 0, 0.0, "tempo 0 500000", "end 1680", 7 },
        { 0, 2, 150.0, "tempo 0 400000", "end 1680", 7 }, // the host's tempo under the host clock
        { 0, 2, 7.0, "tempo 0 8571429", "end 1680", 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tempoLine);
        Rig rig;
        // Division 2 makes a step 240 ticks long, so seven steps end at 1680 and two swung passes
        // at 3360.
        rig.setPattern (2, 60, c.swing, std::vector<Step> (7, hit (0, 100, 50)));
        rig.sequence.set ("seqTempo", 120.0f);
        if (c.clock == 2)
        {
            rig.sequence.set ("seqClock", 2.0f);
            // Under clock 2 the tempo comes from the host, so one block is run first to let the
            // sequence see it. The 120 set above must then give way: 150 bpm is 400000
            // microseconds per quarter, and 7 bpm is 8571428.57, rounded to 8571429.
            run (rig.sequence, 512, 512, 48000.0, steadyHost (48000.0, c.hostBpm, 0.0, false));
        }
        ASSERT_TRUE (rig.sequence.exportMidi (temp / "seven.mid"));
        const auto lines = readWithMido (temp / "seven.mid");
        ASSERT_FALSE (lines.isEmpty());
        EXPECT_EQ (lines[3], c.tempoLine);
        EXPECT_EQ (lines[lines.size() - 1], c.endLine);
        // Five header lines, an on and an off for each note, and the end line: 20 lines for 7
        // notes, 34 for 14.
        EXPECT_EQ (lines.size(), 5 + 2 * c.notes + 1);
    }
}

TEST (SequenceMidiExport, DragClipIsNamedByPatternAndContentAndReused)
{
    TempFolder temp;
    // Does not exist yet and has spaces in its names; makeDragClip has to create the whole path.
    const auto clips = temp / "Yelvo Audio/Celvane/MIDI Clips";
    Rig rig;

    const auto first = rig.sequence.makeDragClip (clips);
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (first.getParentDirectory(), clips);
    EXPECT_TRUE (first.getFileName().startsWith ("Telemetry "));
    EXPECT_TRUE (first.getFileName().endsWith (".mid"));

    // The name carries a 64-bit FNV-1a of the bytes, each byte sign-extended first.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (first.loadFileAsData (bytes));
    uint64_t hash = 0xcbf29ce484222325ull;
    // Sign extension matters for bytes from 0x80 up: 0x90 becomes 0xFFFFFFFFFFFFFF90 and flips the
    // upper bits of the hash too. Hashing unsigned bytes would give other names, and clips already
    // on disk would no longer be found.
    for (size_t b = 0; b < bytes.getSize(); ++b)
        hash = (hash ^ (uint64_t) (int64_t) (int8_t) bytes[b]) * (uint64_t) 0x100000001b3ull;
    EXPECT_EQ (first.getFileNameWithoutExtension(), "Telemetry " + juce::String::toHexString (hash));

    ASSERT_TRUE (rig.sequence.exportMidi (temp / "direct.mid"));
    juce::MemoryBlock direct;
    ASSERT_TRUE ((temp / "direct.mid").loadFileAsData (direct));
    // The clip holds the same bytes as a direct export, so both routes give the same MIDI.
    EXPECT_EQ (bytes, direct);

    // An unchanged time shows that the second call found the clip and returned it without writing
    // it again.
    const auto modified = first.getLastModificationTime();
    EXPECT_EQ (rig.sequence.makeDragClip (clips), first);
    EXPECT_EQ (first.getLastModificationTime(), modified);
    EXPECT_EQ (clips.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left behind";

    // Giving the rest a velocity means the values no longer match a factory pattern, so the clip
    // gets the general name, and its new content gives it another hash.
    rig.sequence.set ("step2velocity", 80.0f); // step 2 is a rest in Telemetry
    const auto custom = rig.sequence.makeDragClip (clips);
    ASSERT_TRUE (custom.existsAsFile());
    EXPECT_TRUE (custom.getFileName().startsWith ("Celvane Pattern "));
    EXPECT_NE (custom, first);

    // Undoing the edit brings back the old name and content, so the first clip is found again and
    // no further file is made.
    rig.sequence.set ("step2velocity", 0.0f);
    EXPECT_EQ (rig.sequence.makeDragClip (clips), first);

    // Something else under the clip's name is left alone; the clip goes beside it.
    ASSERT_TRUE (first.replaceWithText ("not this clip"));
    const auto beside = rig.sequence.makeDragClip (clips);
    EXPECT_EQ (beside.getFileName(), first.getFileNameWithoutExtension() + "(2).mid"); // juce::File::getNonexistentSibling's numbering
    EXPECT_EQ (first.loadFileAsString(), "not this clip");
    juce::MemoryBlock besideBytes;
    ASSERT_TRUE (beside.loadFileAsData (besideBytes));
    EXPECT_EQ (besideBytes, bytes);
    // The replaced first file, the custom clip and the one beside it.
    EXPECT_EQ (clips.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}
