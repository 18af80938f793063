// The circular delay line: what a delay of d means, interpolation toward the older sample, and the block
// reads and pushes agreeing with their one-sample forms at every position of the write index.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace celvane::testing
{
namespace
{
    using Delay = Engine::Delay;

    // A line of the given length holding pushes 1, 2, 3, ... (count of them).
    Delay filled (int length, int count)
    {
        Delay line;
        line.size (length);
        for (int i = 1; i <= count; ++i)
            line.push ((float) i);
        return line;
    }
} // namespace

TEST (EngineDelay, DelayCountsPushesBackAndInterpolatesTowardTheOlderSample)
{
    const auto line = filled (8, 20); // holds 13..20, most recent 20
    EXPECT_EQ (line.read (1.0f), 20.0f);
    EXPECT_EQ (line.read (2.0f), 19.0f);
    EXPECT_EQ (line.read (8.0f), 13.0f) << "the full length reaches the oldest sample";
    EXPECT_EQ (line.oldest(), 13.0f);
    EXPECT_FLOAT_EQ (line.read (1.25f), 19.75f);
    EXPECT_FLOAT_EQ (line.read (7.5f), 13.5f);

    auto cleared = line;
    cleared.clear();
    EXPECT_EQ (cleared.read (1.0f), 0.0f);
    cleared.push (4.0f);
    EXPECT_EQ (cleared.read (1.0f), 4.0f);
    EXPECT_EQ (cleared.length(), 8);
}

TEST (EngineDelay, BlockOperationsMatchTheirOneSampleForms)
{
    const int length = 40, n = 32;
    for (int pushes = 40; pushes < 80; ++pushes) // every write position, so blocks cross the wrap
    {
        SCOPED_TRACE (pushes);
        const auto line = filled (length, pushes);
        for (float d : { 33.0f, 35.5f, 39.75f })
        {
            std::vector<float> block ((std::size_t) n), damped ((std::size_t) n);
            line.readBlock (d, block.data(), n);
            float state = 0.25f;
            line.dampedRead (d, 0.3f, state, damped.data(), n);

            float expectedState = 0.25f;
            for (int k = 0; k < n; ++k)
            {
                // Nothing is pushed during the block, so sample k sits k samples closer to the write index.
                const float value = line.read (d - (float) k);
                ASSERT_EQ (block[(std::size_t) k], value) << "d " << d << " k " << k;
                expectedState += (value - expectedState) * 0.3f;
                ASSERT_EQ (damped[(std::size_t) k], expectedState);
            }
            EXPECT_EQ (state, expectedState);
        }

        auto one = line;
        auto many = line;
        std::vector<float> input ((std::size_t) n);
        for (int k = 0; k < n; ++k)
        {
            input[(std::size_t) k] = 100.0f + (float) k;
            one.push (input[(std::size_t) k]);
        }
        many.pushBlock (input.data(), n);
        for (int d = 1; d <= length; ++d)
            ASSERT_EQ (many.read ((float) d), one.read ((float) d));
        EXPECT_EQ (many.oldest(), one.oldest());
    }
}

// A block of gliding reads ahead of the pushes must equal pushing sample by sample and reading before
// each push, at every write position: blocks wholly before the buffer's start, wholly after it, and
// across it.
TEST (EngineDelay, GlidingReadsAheadMatchReadingBeforeEachPush)
{
    const int length = 60, n = 32;
    for (int pushes = 60; pushes < 120; ++pushes)
    {
        SCOPED_TRACE (pushes);
        const auto line = filled (length, pushes);
        // Delays that glide up and down past whole samples, always further back than the pushes before them.
        for (float start : { 33.0f, 40.5f, 58.25f })
            for (float step : { -0.03f, 0.0f, 0.05f })
            {
                std::vector<float> d ((std::size_t) n), block ((std::size_t) n);
                for (int k = 0; k < n; ++k)
                    d[(std::size_t) k] = std::min (start + step * (float) k, (float) (length - 1));
                line.readAheadBlock (d.data(), block.data(), n);

                auto stepped = line;
                for (int k = 0; k < n; ++k)
                {
                    ASSERT_EQ (block[(std::size_t) k], stepped.read (d[(std::size_t) k])) << "start " << start << " k " << k;
                    stepped.push (-1.0f - (float) k);
                }
            }
    }
}
} // namespace celvane::testing
