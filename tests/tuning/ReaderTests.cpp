// The Scala scale and keyboard-map readers: what each accepts, and that a refused file names its line
// and leaves the previous result alone.
#include <gtest/gtest.h>

#include <cmath>

#include "tuning/KeyboardMap.h"
#include "tuning/Scale.h"

namespace
{
using namespace tuning;

// An octave is 1200 cents, so 2/1 gives 1200 and 3/2 about 701.955.
double ratioCents (double ratio) { return 1200.0 * std::log2 (ratio); }

TEST (ScaleReader, ReadsCentsRatiosAndWholeNumbers)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<double> cents;
        const char* description;
    };
    // A point marks a value as cents, even a trailing one as in "1200."; without it the value is a
    // ratio. Lines starting with "!" are skipped, but an empty description still takes up its
    // line, so in the second case the count is read from the line after it.
    const Case cases[] {
        { "cents and ratios, comments, text after values",
          "! meantone.scl\n!\nQuarter-comma meantone\n 4\n!\n 193.157 major second\n5/4 third\n  3/2\t fifth\n2/1\n",
          { 193.157, ratioCents (1.25), ratioCents (1.5), 1200.0 },
          "Quarter-comma meantone" },
        { "Windows line endings and an empty description",
          "!\r\n\r\n2\r\n700.0\r\n1200.\r\n",
          { 700.0, 1200.0 },
          "" },
        { "a bare whole number is n/1, and a 3/1 period",
          "Tritave\n2\n5/3\n3\n",
          { ratioCents (5.0 / 3.0), ratioCents (3.0) },
          "Tritave" },
        { "negative cents below a period",
          "Below\n2\n-50.0\n1200.0\n",
          { -50.0, 1200.0 },
          "Below" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scale scale;
        juce::String reason;
        ASSERT_TRUE (readScale (c.text, scale, reason)) << reason;
        EXPECT_EQ (scale.description, c.description);
        ASSERT_EQ (scale.cents.size(), c.cents.size());
        for (size_t i = 0; i < c.cents.size(); ++i)
            EXPECT_NEAR (scale.cents[i], c.cents[i], 1e-9) << i;
    }
}

TEST (ScaleReader, ReadsTheLargestScaleAndCountsDegreesAcrossPeriods)
{
    // 1024 pitches is the upper limit; the table of refused files has 1025.
    juce::String text = "1024 equal\n1024\n";
    for (int i = 1; i <= 1024; ++i)
        text << juce::String (1200.0 * i / 1024.0, 6) << "\n";
    Scale scale;
    juce::String reason;
    ASSERT_TRUE (readScale (text, scale, reason)) << reason;
    EXPECT_EQ (scale.size(), 1024);

    // The file does not list degree 0, which is an implied 0 cents, and its last pitch is the
    // period. With three degrees, 4 is one period plus degree 1.
    Scale fifths;
    ASSERT_TRUE (readScale ("x\n3\n300.0\n700.0\n3/1\n", fifths, reason)) << reason;
    const double period = ratioCents (3.0);
    EXPECT_DOUBLE_EQ (fifths.centsOf (0), 0.0);
    EXPECT_DOUBLE_EQ (fifths.centsOf (4), period + 300.0);
    // Negative degrees round down to the period below: -1 is period -1 plus degree 2, so 700 cents
    // minus a period, and -3 is exactly one period down.
    EXPECT_DOUBLE_EQ (fifths.centsOf (-1), 700.0 - period);
    EXPECT_DOUBLE_EQ (fifths.centsOf (-3), -period);
}

TEST (ScaleReader, RefusesBrokenFilesNamingTheLine)
{
    struct Case
    {
        const char* text;
        const char* reasonStart;
    };
    const Case cases[] {
        { "", "line 1:" },
        { "! only a comment\nDescription\n", "line 2:" },
        { "D\ntwelve\n100.0\n", "line 2:" },
        { "D\n0\n", "line 2:" },
        { "D\n1025\n", "line 2:" },
        { "D\n2\n100.0\n", "line 3:" },             // ends one pitch short
        { "D\n2\n100.0\nabc\n", "line 4:" },
        { "D\n2\n100.0\n\n1200.0\n", "line 4:" },   // a blank line is no pitch
        { "D\n2\n3/0\n2/1\n", "line 3:" },
        { "D\n2\n0/1\n2/1\n", "line 3:" },
        { "D\n2\n-3/2\n2/1\n", "line 3:" },
        { "D\n2\n1.2.3\n2/1\n", "line 3:" },
        { "D\n2\n1e3.\n2/1\n", "line 3:" },
        { "D\n1\n99999999999999999999/1\n", "line 3:" },
        { "D\n1\n2/1\n3/1\n", "line 4:" },          // more pitches than announced
        { "D\n2\n3/2\n!\n1/1\n", "line 5:" },       // the period must rise
        { "D\n2\n3/2\n-1200.0\n", "line 4:" },
        { "D\n1\n-0.0\n", "line 3:" },
        { "D\n1\n100000.1\n", "line 3:" },       // wider than any ratio reaches
        { "D\n2\n-100000.1\n1200.0\n", "line 3:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The scale starts with 12 pitches, a size none of these files announces, so a partly
        // stored result would show.
        Scale scale = equalTemperament();
        juce::String reason;
        EXPECT_FALSE (readScale (c.text, scale, reason));
        EXPECT_TRUE (reason.startsWith (c.reasonStart)) << reason;
        // The reason must stay on one line even though it may quote text from the file.
        EXPECT_FALSE (reason.containsChar ('\n')) << reason;
        EXPECT_EQ (scale.size(), 12) << "a refused file changes nothing";
    }
}

TEST (ScaleReader, AReasonQuotesALongWordWholeCharactersOnly)
{
    // 1 + 2 x 20 bytes: the 24th byte starts a character, so the quote stops before it.
    const juce::String acute = juce::String::fromUTF8 ("\xc3\xa9");
    const auto word = "a" + juce::String::repeatedString (acute, 20);
    Scale scale;
    juce::String reason;
    EXPECT_FALSE (readScale ("D\n2\n" + word + "\n2/1\n", scale, reason));
    // Eleven two-byte characters after the "a" make 23 bytes; a twelfth would be cut in half at
    // 24. The whole message is compared here, not just its start as in the table above.
    EXPECT_EQ (reason, "line 3: \"a" + juce::String::repeatedString (acute, 11)
                           + "...\" is neither cents (with a point) nor a ratio of whole numbers");
}

// The seven header values are size, first key, last key, middle key, reference key, reference
// frequency and octave degree. The mapping follows, one entry per key upwards from the middle key,
// with x for a silent one.
const char* const map432 = "! A 12-key map with two silent keys, A at 432 Hz\n"
                           "12\n0\n127\n60\n69\n432.0\n12\n"
                           "! mapping\n0\n1\n2\nx\n4\n5\n6\n7\n8\n9\nx\n";

TEST (KeyboardMapReader, ReadsTheHeaderAndTheMapping)
{
    KeyboardMap map;
    juce::String reason;
    ASSERT_TRUE (readKeyboardMap (map432, map, reason)) << reason;
    EXPECT_EQ (map.size, 12);
    EXPECT_EQ (map.firstKey, 0);
    EXPECT_EQ (map.lastKey, 127);
    EXPECT_EQ (map.middleKey, 60);
    EXPECT_EQ (map.referenceKey, 69);
    EXPECT_DOUBLE_EQ (map.referenceHz, 432.0);
    EXPECT_EQ (map.octaveDegree, 12);
    ASSERT_EQ (map.mapping.size(), 11u); // the twelfth entry, left out, stays silent

    struct Where
    {
        int key;
        bool mapped;
        int degree, repetition;
    };
    // A key's distance from the middle key splits into whole repetitions of 12 and an entry,
    // rounding down. Key 57 is 3 below 60, so repetition -1 and entry 9; key 0 is 60 below, so
    // repetition -5 and entry 0. Keys 58 and 70 meet the x at entry 10, and 59 and 71 the entry
    // left out.
    const Where places[] { { 60, true, 0, 0 }, { 63, false, 0, 0 }, { 70, false, 0, 0 }, { 71, false, 0, 0 },
                           { 72, true, 0, 1 }, { 59, false, 0, 0 }, { 58, false, 0, 0 }, { 57, true, 9, -1 },
                           { 0, true, 0, -5 } };
    for (const auto& p : places)
    {
        SCOPED_TRACE (p.key);
        int degree = -1, repetition = -1;
        ASSERT_EQ (map.locate (p.key, degree, repetition), p.mapped);
        // For a silent key only the return value counts; the zeros in its row are not compared.
        if (p.mapped)
        {
            EXPECT_EQ (degree, p.degree);
            EXPECT_EQ (repetition, p.repetition);
        }
    }

    // A size of 0 means a linear map with no entries: the degree is the distance from the middle
    // key, 45 - 60 = -15, and the repetition stays 0.
    KeyboardMap linear;
    ASSERT_TRUE (readKeyboardMap ("0\r\n0\r\n127\r\n60\r\n60\r\n261.6255653\r\n0\r\n", linear, reason)) << reason;
    // Both start at values other than the expected ones, so the checks prove that locate wrote
    // them.
    int degree = 0, repetition = 1;
    ASSERT_TRUE (linear.locate (45, degree, repetition));
    EXPECT_EQ (degree, -15);
    EXPECT_EQ (repetition, 0);
}

TEST (KeyboardMapReader, RefusesBrokenFilesNamingTheLine)
{
    // A null reasonStart marks a file that must be accepted.
    struct Case
    {
        const char* text;
        const char* reasonStart;
    };
    const Case cases[] {
        { "12\n0\n127\n60\n", "line 4:" },                            // the header ends early
        { "-1\n0\n127\n60\n69\n440\n12\n", "line 1:" },
        { "1025\n0\n127\n60\n69\n440\n12\n", "line 1:" },
        { "12\n0\n128\n60\n69\n440\n12\n", "line 3:" },
        { "12\n100\n20\n60\n69\n440\n12\n", "line 3:" },               // last below first
        { "12\n0\n127\n60\n69\n0\n12\n", "line 6:" },
        { "12\n0\n127\n60\n69\nloud\n12\n", "line 6:" },
        { "0\n0\n127\n60\n69\n440\n12\n\n! rest\n", nullptr },         // trailing blanks are fine
        { "2\n0\n127\n60\n60\n440\n2\n0\n1\n1\n", "line 10:" },        // more entries than the size
        { "2\n0\n127\n60\n60\n440\n2\n0\ny\n", "line 9:" },
        { "2\n0\n127\n60\n60\n440\n2\n0\n\n1\n", "line 9:" },          // a gap inside the mapping
        { "2\n0\n127\n60\n61\n440\n2\n0\nx\n", "line 5:" },            // the reference is silent
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        KeyboardMap map;
        // No file in the table has 123 as its frequency, so any write to the map's reference by a
        // refused file would show.
        map.referenceHz = 123.0;
        juce::String reason;
        const bool read = readKeyboardMap (c.text, map, reason);
        if (c.reasonStart == nullptr)
        {
            EXPECT_TRUE (read) << reason;
            continue;
        }
        EXPECT_FALSE (read);
        EXPECT_TRUE (reason.startsWith (c.reasonStart)) << reason;
        EXPECT_FALSE (reason.containsChar ('\n')) << reason;
        EXPECT_EQ (map.referenceHz, 123.0) << "a refused file changes nothing";
    }
}
} // namespace
