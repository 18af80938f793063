// Frequency tables from scales and maps, the MIDI Tuning Standard messages applied to them, and the
// hand-over between threads.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tuning/MidiTuning.h"
#include "tuning/Table.h"

namespace
{
using namespace tuning;

// The check is non-fatal because a function that returns a value cannot use ASSERT. A text the
// reader refuses therefore fails the test with its reason, and the caller still gets whatever the
// reader left in the scale.
Scale scaleOf (const char* text)
{
    Scale scale;
    juce::String reason;
    EXPECT_TRUE (readScale (text, scale, reason)) << reason;
    return scale;
}

// The lines of the text are, in order: map size, first and last key retuned, middle key, reference
// key, reference frequency, octave degree, then one degree per key, with x for a key left
// unmapped.
KeyboardMap mapOf (const char* text)
{
    KeyboardMap map;
    juce::String reason;
    EXPECT_TRUE (readKeyboardMap (text, map, reason)) << reason;
    return map;
}

// Writes n pitches in cents after the description and count lines. The last one, i == n, is 1200
// and so serves as the period; for n = 19 the first is 63.157894737. The fixed decimals matter: a
// pitch with a decimal point is read as cents, one without as a ratio.
Scale equalDivisions (int n)
{
    juce::String text = juce::String (n) + "-tone equal\n" + juce::String (n) + "\n";
    for (int i = 1; i <= n; ++i)
        text << juce::String (1200.0 * i / n, 9) << "\n";
    return scaleOf (text.toRawUTF8());
}

// A silent key gives minus infinity here, so tests must compare silence with 0 directly and not
// through this function.
double cents (float hz, double referenceHz) { return 1200.0 * std::log2 ((double) hz / referenceHz); }

TEST (TuningTable, TwelveToneEqualIsTheInstrumentsOwnTuning)
{
    const auto table = equalTable();
    // Exact comparison is meant here: A4 and its octaves are 440 halved or doubled, which a float
    // holds without rounding.
    EXPECT_EQ (table.hz[69], 440.0f);
    EXPECT_EQ (table.hz[57], 220.0f);
    EXPECT_EQ (table.hz[81], 880.0f);

    // The same tuning written as a file lands within a hundredth of a cent, with or without a map.
    const auto fromFile = buildTable (equalTemperament(), KeyboardMap {});
    const auto withMap = buildTable (equalDivisions (12), mapOf ("12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"));
    for (int key = 0; key < 128; ++key)
    {
        SCOPED_TRACE (key);
        EXPECT_NEAR (cents (fromFile.hz[(size_t) key], table.hz[(size_t) key]), 0.0, 0.01);
        EXPECT_NEAR (cents (withMap.hz[(size_t) key], table.hz[(size_t) key]), 0.0, 0.01);
    }
}

TEST (TuningTable, ScalesRepeatFromMiddleCWithoutAMap)
{
    // Nine equal semitones below A 440, about 261.63 Hz. Without a map, key 60 sounds this pitch
    // whatever the scale.
    const double middleC = 440.0 * std::pow (2.0, -9.0 / 12.0);
    struct Case
    {
        const char* name;
        Scale scale;
        int key;
        double expectedHz;
    };
    // Expected values follow from the distance to key 60. In the seven-note just scale key 69 is
    // nine steps up: one whole period (2/1) plus degree 2 (5/4), hence 5/2. In the tritave scale
    // key 59 is one step down: a period lower (1/3) and then up degree 1 (5/3), hence 5/9.
    const Case cases[] {
        { "19-tone: key 60 is middle C", equalDivisions (19), 60, middleC },
        { "19-tone: one key is one nineteenth of an octave", equalDivisions (19), 61, middleC * std::pow (2.0, 1.0 / 19.0) },
        { "19-tone: nineteen keys up is the octave", equalDivisions (19), 79, 2.0 * middleC },
        { "19-tone: below middle C", equalDivisions (19), 41, 0.5 * middleC },
        { "31-tone: eighteen steps is the near-just fifth", equalDivisions (31), 78, middleC * std::pow (2.0, 18.0 / 31.0) },
        { "31-tone: sixty steps down", equalDivisions (31), 0, middleC * std::pow (2.0, -60.0 / 31.0) },
        { "just: the fifth is 3/2", scaleOf ("Just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"), 64, middleC * 1.5 },
        { "just: the octave's third is 5/2", scaleOf ("Just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"), 69, middleC * 2.5 },
        { "3/1 period: the scale repeats at the tritave", scaleOf ("Tritave\n2\n5/3\n3/1\n"), 62, middleC * 3.0 },
        { "3/1 period: below", scaleOf ("Tritave\n2\n5/3\n3/1\n"), 59, middleC * 5.0 / 9.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto table = buildTable (c.scale, KeyboardMap {});
        EXPECT_NEAR (cents (table.hz[(size_t) c.key], c.expectedHz), 0.0, 0.01);
    }
}

TEST (TuningTable, AMapAnchorsTheReferenceSilencesItsGapsAndLeavesOtherKeysAlone)
{
    // The map's degrees follow a just scale; A (key 69, degree 9) is the 432 Hz reference.
    const auto just = scaleOf ("5-limit\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
    // The map declares twelve keys but lists eleven entries. The two x entries silence keys 63 and
    // 70, and the entry left out at the end silences key 71 in the same way; key 59 is key 71 one
    // repetition lower.
    const auto map = mapOf ("12\n36\n96\n60\n69\n432.0\n12\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n");
    const auto table = buildTable (just, map);
    // This comes to 259.2 Hz.
    const double c = 432.0 * 3.0 / 5.0; // C below the reference A: A is 5/3 above it

    struct Case
    {
        int key;
        double expectedHz; // 0: silent
    };
    const Case cases[] {
        { 69, 432.0 }, { 60, c }, { 67, c * 1.5 }, { 72, 2.0 * c }, { 48, 0.5 * c }, { 57, 216.0 },
        { 63, 0.0 }, { 70, 0.0 }, { 71, 0.0 }, { 59, 0.0 },
        { 35, 440.0 * std::pow (2.0, (35 - 69) / 12.0) }, // outside 36..96: not retuned
        { 97, 440.0 * std::pow (2.0, (97 - 69) / 12.0) },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.key);
        // Zero has no distance in cents, so silent keys are matched exactly.
        if (k.expectedHz == 0.0)
            EXPECT_EQ (table.hz[(size_t) k.key], 0.0f);
        else
            EXPECT_NEAR (cents (table.hz[(size_t) k.key], k.expectedHz), 0.0, 0.01);
    }
}

TEST (TuningTable, OctaveDegreeSetsTheSpanOfOneRepetition)
{
    // Seven keys per repetition over a 12-tone scale: the formal octave is degree 12 (1200 cents), and 0
    // means the scale's period too; a map whose octave degree is 7 repeats at 700 cents.
    const auto scale = equalDivisions (12);
    for (const auto& [octaveDegree, spanCents] : { std::pair { 12, 1200.0 }, std::pair { 0, 1200.0 }, std::pair { 7, 700.0 } })
    {
        SCOPED_TRACE (octaveDegree);
        // The middle key is also the reference, at 100 Hz, so the cents measured below are
        // distances from key 60.
        auto map = mapOf ("7\n0\n127\n60\n60\n100.0\n12\n0\n2\n4\n5\n7\n9\n11\n");
        // Set after parsing, so one map text serves the three octave degrees.
        map.octaveDegree = octaveDegree;
        const auto table = buildTable (scale, map);
        // Key 61 takes the map's second entry, degree 2 of the 12-tone scale, which is 200 cents
        // whatever the octave degree. Keys 67 and 53 lie seven keys either side of key 60, exactly
        // one repetition away.
        EXPECT_NEAR (cents (table.hz[61], 100.0), 200.0, 0.01);
        EXPECT_NEAR (cents (table.hz[67], 100.0), spanCents, 0.01);
        EXPECT_NEAR (cents (table.hz[53], 100.0), -spanCents, 0.01);
    }
}

TEST (TuningTable, ExtremeTuningsStayWithinHearing)
{
    // One step of this scale is 9600 cents, eight octaves, so key 61 would already lie near 67 kHz
    // and the table has to limit it.
    const auto wide = buildTable (scaleOf ("wide\n1\n9600.0\n"), KeyboardMap {});
    for (int key = 0; key < 128; ++key)
    {
        EXPECT_GE (wide.hz[(size_t) key], Table::lowestHz) << key;
        EXPECT_LE (wide.hz[(size_t) key], Table::highestHz) << key;
    }

    // The widest pitches the reader takes, at the farthest degrees a map reaches, stay finite.
    auto far = mapOf ("1\n0\n127\n0\n127\n440.0\n1048576\n0\n");
    // With an octave degree of 1048576 and a one-note scale of 100000 cents, one repetition spans
    // about 1.05e11 cents, and the reference is 127 repetitions above the middle key. The second
    // text adds a negative pitch, so its degrees do not simply rise.
    for (const auto* text : { "widest\n1\n100000.0\n", "widest\n2\n-100000.0\n100000.0\n" })
    {
        SCOPED_TRACE (text);
        for (const auto& table : { buildTable (scaleOf (text), far), buildTable (scaleOf (text), KeyboardMap {}) })
            for (int key = 0; key < 128; ++key)
            {
                // A NaN fails both comparisons, so these bounds also prove that the value is a
                // number.
                EXPECT_GE (table.hz[(size_t) key], Table::lowestHz) << key;
                EXPECT_LE (table.hz[(size_t) key], Table::highestHz) << key;
            }
    }

    // A scale built by hand past the reader's limits makes silent keys, never NaN ones.
    Scale huge;
    // Filled in directly because the reader would refuse it. The value is just under the largest
    // double, so doubling it already overflows to infinity, and infinities that are subtracted or
    // multiplied by zero become NaN.
    huge.cents = { 1.7e308 };
    // Octave degree 2 over a one-note scale asks for two periods per repetition, which overflows.
    // The other map in the loop has size 0 and its reference 67 keys above the middle key, so the
    // overflow comes from counting steps.
    auto octaveTwo = mapOf ("1\n0\n127\n60\n60\n440.0\n2\n0\n");
    for (const auto& table : { buildTable (huge, octaveTwo), buildTable (huge, mapOf ("0\n0\n127\n60\n127\n440.0\n0\n")) })
        for (int key = 0; key < 128; ++key)
            EXPECT_TRUE (std::isfinite (table.hz[(size_t) key])) << key;
}

// MIDI Tuning Standard messages, built here byte by byte.
std::vector<std::uint8_t> singleNote (std::initializer_list<std::array<std::uint8_t, 4>> changes)
{
    // The count byte comes from the list, so a test that needs a wrong length must alter the
    // finished message.
    std::vector<std::uint8_t> m { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, (std::uint8_t) changes.size() };
    for (const auto& c : changes)
        m.insert (m.end(), c.begin(), c.end());
    m.push_back (0xF7);
    return m;
}

// The table must have no silent keys and must stay within the pitches of notes 0 to 127, because
// each frequency is turned back into a semitone number that has to fit one data byte.
std::vector<std::uint8_t> bulkDump (const Table& table, bool goodChecksum = true)
{
    std::vector<std::uint8_t> m { 0xF0, 0x7E, 0x10, 0x08, 0x01, 0x05 };
    // The name field is exactly 16 bytes, hence the padding; with the six header bytes it puts key
    // 0 at index 22.
    for (char c : std::string ("Dump test       "))
        m.push_back ((std::uint8_t) c);
    for (float hz : table.hz)
    {
        const double semitones = 69.0 + 12.0 * std::log2 ((double) hz / 440.0);
        const int whole = (int) std::floor (semitones);
        // Rounding can reach 16384 just below the next semitone, and its upper part, 128, is no
        // longer a data byte. Holding it at 16383 costs at most one step, about 0.006 cents, which
        // is inside the tests' tolerance.
        const int fraction = std::min ((int) std::lround ((semitones - whole) * 16384.0), 16383);
        m.insert (m.end(), { (std::uint8_t) whole, (std::uint8_t) (fraction >> 7), (std::uint8_t) (fraction & 0x7F) });
    }
    std::uint8_t sum = 0;
    // Starts at 1 because the checksum leaves out the opening F0.
    for (size_t i = 1; i < m.size(); ++i)
        sum ^= m[i];
    // Flipping the lowest bit makes the checksum wrong for certain while keeping it a valid data
    // byte.
    m.push_back ((std::uint8_t) ((sum & 0x7F) ^ (goodChecksum ? 0 : 1)));
    m.push_back (0xF7);
    return m;
}

// Taking the array by reference makes the compiler insist on twelve offsets. The channel mask
// fills the two lower channel bytes, and a mask of 0 also clears the two bits for the highest
// channels, so the message addresses none.
std::vector<std::uint8_t> octaveTuning (bool twoBytes, const double (&offsetCents)[12], std::uint8_t channels = 0x7F)
{
    const auto high = (std::uint8_t) (channels == 0 ? 0 : 0x03);
    std::vector<std::uint8_t> m { 0xF0, 0x7E, 0x7F, 0x08, (std::uint8_t) (twoBytes ? 0x09 : 0x08), high, channels, channels };
    for (double c : offsetCents)
    {
        if (twoBytes)
        {
            // The centre is 8192 and 100 cents span 8192 steps: 15.6 cents gives 9470, sent as 73
            // and 126. An offset of +100 would give 16384 and no longer fit in two data bytes.
            const int v = (int) std::lround (8192.0 + c * 8192.0 / 100.0);
            m.insert (m.end(), { (std::uint8_t) (v >> 7), (std::uint8_t) (v & 0x7F) });
        }
        else
        {
            // Whole cents around 64, so 15.6 is sent as 80, meaning 16 cents; offsets must stay
            // within -64 to 63.
            m.push_back ((std::uint8_t) std::lround (64.0 + c));
        }
    }
    m.push_back (0xF7);
    return m;
}

// Also checks that the recogniser accepts what the tests expect to apply; the result is that of
// the applying call alone.
bool retuneWith (const std::vector<std::uint8_t>& message, Table& table)
{
    EXPECT_TRUE (isMidiTuning (message.data(), (int) message.size()));
    return applyMidiTuning (message.data(), (int) message.size(), table);
}

TEST (MidiTuningMessages, EachMessageRetunesTheKeysItNames)
{
    auto table = equalTable();
    // Key 60 a quarter tone up (semitone 60, fraction 8192 of 16384), key 61 to exactly 440 Hz, key 62 unchanged.
    ASSERT_TRUE (retuneWith (singleNote ({ { 60, 60, 0x40, 0x00 }, { 61, 69, 0, 0 }, { 62, 0x7F, 0x7F, 0x7F } }), table));
    EXPECT_NEAR (cents (table.hz[60], 440.0 * std::pow (2.0, -9.0 / 12.0)), 50.0, 0.01);
    EXPECT_FLOAT_EQ (table.hz[61], 440.0f);
    // Three 7F bytes as the new pitch mean no change, so the value must be identical and not
    // merely close.
    EXPECT_EQ (table.hz[62], equalTable().hz[62]);

    const auto target = buildTable (equalDivisions (19), KeyboardMap {});
    auto dumped = equalTable();
    ASSERT_TRUE (retuneWith (bulkDump (target), dumped));
    for (int key = 0; key < 128; ++key)
        EXPECT_NEAR (cents (dumped.hz[(size_t) key], target.hz[(size_t) key]), 0.0, 0.01) << key;

    const double offsets[12] { 0, -10, 4, 15.6, -13.7, -2, -11.7, 2, 13.7, -15.6, 17.6, -11.7 };
    for (bool twoBytes : { false, true })
    {
        SCOPED_TRACE (twoBytes);
        // Starts from the 19-tone table, yet the results below are measured against equal
        // temperament: the offsets replace the present tuning and do not add to it.
        auto octave = dumped;
        ASSERT_TRUE (retuneWith (octaveTuning (twoBytes, offsets), octave));
        for (int key : { 0, 21, 60, 64, 69, 127 })
        {
            // The one-byte form carries whole cents, so -15.6 arrives as -16. The two-byte form
            // has steps of about 0.012 cents, which the 0.02 tolerance covers.
            const double expected = twoBytes ? offsets[key % 12] : std::round (offsets[key % 12]);
            EXPECT_NEAR (cents (octave.hz[(size_t) key], equalTable().hz[(size_t) key]), expected, 0.02) << key;
        }
    }
}

TEST (MidiTuningMessages, InvalidMessagesChangeNothing)
{
    const double offsets[12] {};
    auto wrongLength = singleNote ({ { 60, 61, 0, 0 } });
    // One extra data byte before the closing F7, while the count still says one change.
    wrongLength.insert (wrongLength.end() - 1, 0x00);
    // Bytes inside a system exclusive message must stay below 0x80.
    auto highDataByte = singleNote ({ { 60, 61, 0x80, 0 } });
    auto nonRealTimeSingleNote = singleNote ({ { 60, 61, 0, 0 } });
    nonRealTimeSingleNote[1] = 0x7E;
    auto notTuning = singleNote ({ { 60, 61, 0, 0 } });
    notTuning[3] = 0x09;
    auto unterminated = singleNote ({ { 60, 61, 0, 0 } });
    unterminated.pop_back();
    auto shortDump = bulkDump (equalTable());
    // Index 30 is the last of key 2's three bytes, so the later keys shift by one and the dump
    // ends a byte short.
    shortDump.erase (shortDump.begin() + 30);

    const std::vector<std::vector<std::uint8_t>> messages {
        wrongLength, highDataByte, nonRealTimeSingleNote, notTuning, unterminated,
        singleNote ({}),
        bulkDump (buildTable (equalDivisions (19), KeyboardMap {}), false),
        shortDump,
        octaveTuning (false, offsets, 0x00), // addressed to no channel
        [&] { auto m = octaveTuning (true, offsets); m[5] = 0x04; return m; }(), // a channel bit that does not exist
        { 0xF0, 0x7E, 0x7F, 0x08, 0x08, 0xF7 },
        { 0xF0, 0xF7 },
        { 0x90, 60, 100 },
    };
    // The index in the trace is the position in the list above, from 0 for the wrong length.
    for (size_t i = 0; i < messages.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto table = equalTable();
        EXPECT_FALSE (isMidiTuning (messages[i].data(), (int) messages[i].size()));
        EXPECT_FALSE (applyMidiTuning (messages[i].data(), (int) messages[i].size(), table));
        EXPECT_TRUE (table == equalTable());
    }
}

TEST (TableExchange, TheReaderGetsTheNewestTableOnce)
{
    TableExchange exchange;
    Table out = equalTable();
    // Nothing has been published yet, so there is nothing to hand over.
    EXPECT_FALSE (exchange.fetch (out));

    auto first = equalTable(), second = equalTable();
    first.hz[60] = 1.0f;
    second.hz[60] = 2.0f;
    exchange.publish (first);
    // Published before the reader has fetched, so it replaces the first table; the exchange does
    // not queue them.
    exchange.publish (second);
    ASSERT_TRUE (exchange.fetch (out));
    EXPECT_EQ (out.hz[60], 2.0f);
    EXPECT_FALSE (exchange.fetch (out));

    // An older table published again counts as new: what matters is the publishing, not the
    // contents.
    exchange.publish (first);
    ASSERT_TRUE (exchange.fetch (out));
    EXPECT_EQ (out.hz[60], 1.0f);
}

TEST (TableExchange, AReaderNeverSeesAHalfWrittenTable)
{
    // Every published table holds one value in all keys; a torn copy would mix two.
    TableExchange exchange;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        Table t;
        for (int i = 1; i <= 20000; ++i)
        {
            // Whole numbers up to 20000 are exact in a float, so the equality and order checks
            // below need no tolerance.
            t.hz.fill ((float) i);
            exchange.publish (t);
        }
        // Set after the last publish, so a reader that sees it knows no more tables will come.
        done = true;
    });
    Table out;
    int seen = 0;
    float last = 0.0f;
    for (;;)
    {
        // Must be read before the fetch. If it were read after a failed fetch, the writer could
        // publish its last table and finish in between, and the loop would end without seeing that
        // table. In this order, a failed fetch after finished was true means nothing is left.
        const bool finished = done.load();
        if (! exchange.fetch (out))
        {
            if (finished)
                break;
            continue;
        }
        ++seen;
        for (float hz : out.hz)
            ASSERT_EQ (hz, out.hz[0]);
        ASSERT_GE (out.hz[0], last) << "tables arrive in the order published";
        last = out.hz[0];
    }
    writer.join();
    // Keeps the test from passing without having compared a table. The number seen is not fixed,
    // because the reader may miss tables that are replaced before it fetches.
    EXPECT_GT (seen, 0);
}
} // namespace
