// Golden renders: a fixed phrase (chord, sustain, bend, mod wheel, a late note) with the default sound and
// with every effect module on, compared with a small stored reference: RMS per 10 ms window of both
// channels plus 256 raw samples of each. Set CELVANE_REWRITE_GOLDEN=1 to rewrite the reference, then
// review the diff of tests/data/engine/golden.txt.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace celvane::testing
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int windowSamples = 480; // 10 ms
    constexpr int rawSamples = 256;

    // Tolerances: far below audibility (-80 dB), far above the last-bit differences another compiler's
    // floating-point contraction or libm may cause.
    constexpr double maxWindowDifference = 1.0e-4;
    constexpr double maxSampleDifference = 1.0e-4;
    constexpr double rmsSampleDifference = 2.0e-5;

    std::string referencePath() { return std::string (CELVANE_TEST_DATA) + "/engine/golden.txt"; }

    struct Event
    {
        double seconds;
        enum Kind { on, off, control, wheel } kind;
        int channel, a, b;
    };

    // The phrase: a C major chord built up, held by the pedal, bent and brightened by the mod wheel.
    const Event phrase[] {
        { 0.00, Event::on, 0, 60, 100 },   { 0.05, Event::on, 0, 64, 76 },   { 0.10, Event::on, 0, 67, 115 },
        { 0.30, Event::control, 0, 64, 127 }, { 0.35, Event::off, 0, 60, 0 }, { 0.35, Event::off, 0, 64, 0 },
        { 0.35, Event::off, 0, 67, 0 },    { 0.40, Event::wheel, 0, 10000, 0 }, { 0.50, Event::control, 0, 1, 90 },
        { 0.60, Event::on, 1, 72, 90 },    { 0.80, Event::off, 1, 72, 0 },   { 0.90, Event::control, 0, 64, 0 },
        { 1.00, Event::wheel, 0, 8192, 0 }, { 1.10, Event::control, 0, 1, 0 },
    };
    constexpr double phraseSeconds = 2.0;

    Stereo renderPhrase (const SoundValues& values)
    {
        auto engine = makeEngine (values, rate);
        Stereo out;
        long position = 0;
        auto renderTo = [&] (long end)
        {
            // Odd block lengths on purpose: the result must not depend on them.
            while (position < end)
            {
                const int n = (int) std::min<long> (end - position, 77);
                Stereo block { std::vector<float> ((std::size_t) n), std::vector<float> ((std::size_t) n) };
                engine->render (block.left.data(), block.right.data(), n);
                out.append (block);
                position += n;
            }
        };
        for (const auto& e : phrase)
        {
            renderTo (std::lround (e.seconds * rate));
            switch (e.kind)
            {
                case Event::on: engine->noteOn (e.channel, e.a, (float) e.b / 127.0f, e.a, (unsigned long long) e.a); break;
                case Event::off: engine->releaseTrigger (e.channel, e.a, (unsigned long long) e.a); break;
                case Event::control: engine->controller (e.channel, e.a, e.b); break;
                case Event::wheel: engine->bend (e.channel, e.a); break;
            }
        }
        renderTo (std::lround (phraseSeconds * rate));
        return out;
    }

    // The reduced form stored in the reference: named rows of numbers.
    std::map<std::string, std::vector<double>> reduce (const Stereo& s)
    {
        std::map<std::string, std::vector<double>> rows;
        for (std::size_t w = 0; w + windowSamples <= s.size(); w += windowSamples)
        {
            rows["rmsLeft"].push_back (rms (s.left, w, w + windowSamples));
            rows["rmsRight"].push_back (rms (s.right, w, w + windowSamples));
        }
        const auto leftStart = (std::size_t) (0.2 * rate), rightStart = (std::size_t) (1.2 * rate);
        for (int i = 0; i < rawSamples; ++i)
        {
            rows["rawLeft"].push_back (s.left[leftStart + (std::size_t) i]);
            rows["rawRight"].push_back (s.right[rightStart + (std::size_t) i]);
        }
        return rows;
    }

    using Reference = std::map<std::string, std::vector<double>>; // "sound.row" -> numbers

    Reference readReference()
    {
        Reference reference;
        std::ifstream in (referencePath());
        std::string line;
        while (std::getline (in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields (line);
            std::string name;
            fields >> name;
            double x;
            while (fields >> x)
                reference[name].push_back (x);
        }
        return reference;
    }

    struct Render
    {
        const char* name;
        SoundValues values;
    };
} // namespace

TEST (EngineGoldenRender, PhraseMatchesTheStoredReference)
{
    const Render renders[] { { "default", defaultValues() }, { "allEffects", allEffectsSound() } };

    Reference current;
    for (const auto& r : renders)
    {
        const auto audio = renderPhrase (r.values);
        ASSERT_TRUE (allFinite (audio));
        for (auto& [row, numbers] : reduce (audio))
            current[std::string (r.name) + "." + row] = numbers;
    }

    const char* rewrite = std::getenv ("CELVANE_REWRITE_GOLDEN");
    if (rewrite != nullptr && std::string (rewrite) == "1")
    {
        std::ofstream out (referencePath());
        out << "# Engine golden render: RMS per 10 ms window (2 s) and 256 raw samples per channel.\n";
        out.precision (9);
        for (auto& [name, numbers] : current)
        {
            out << name;
            for (double x : numbers)
                out << ' ' << x;
            out << '\n';
        }
        GTEST_SKIP() << "reference rewritten: " << referencePath();
    }

    const auto reference = readReference();
    ASSERT_FALSE (reference.empty()) << "missing reference " << referencePath();
    for (auto& [name, numbers] : current)
    {
        SCOPED_TRACE (name);
        auto found = reference.find (name);
        ASSERT_NE (found, reference.end());
        ASSERT_EQ (found->second.size(), numbers.size());
        double maxDifference = 0.0, sumSquares = 0.0;
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            const double d = std::abs (numbers[i] - found->second[i]);
            maxDifference = std::max (maxDifference, d);
            sumSquares += d * d;
        }
        const bool raw = name.find (".raw") != std::string::npos;
        EXPECT_LE (maxDifference, raw ? maxSampleDifference : maxWindowDifference);
        if (raw)
        {
            EXPECT_LE (std::sqrt (sumSquares / (double) numbers.size()), rmsSampleDifference);
        }
    }

    // The phrase must actually sound in both renders, or the comparison proves nothing.
    EXPECT_GT (*std::max_element (current["default.rmsLeft"].begin(), current["default.rmsLeft"].end()), 0.01);
    EXPECT_GT (*std::max_element (current["allEffects.rmsRight"].begin(), current["allEffects.rmsRight"].end()), 0.01);
}
} // namespace celvane::testing
