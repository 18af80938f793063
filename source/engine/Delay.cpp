// The circular delay line used by every delay-based module of the effect chain.
#include "Engine.h"

#include "Lanes.h"

#include <algorithm>
#include <cstring>

namespace celvane
{
void Engine::Delay::size (int n)
{
    buffer.assign ((std::size_t) std::max (n, 1), 0.0f);
    writeIndex = 0;
}

void Engine::Delay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void Engine::Delay::dampedRead (float d, float coefficient, float& state, float* out, int n) const noexcept
{
    const int whole = (int) d;
    const float fraction = d - (float) whole;
    const int size = length();
    int i = writeIndex - whole;
    if (i < 0)
        i += size;

    const float* data = buffer.data();
    float s = state;
    for (int k = 0; k < n; ++k)
    {
        const int j = i == 0 ? size - 1 : i - 1;
        const float value = data[i] + (data[j] - data[i]) * fraction;
        s += (value - s) * coefficient;
        out[k] = s;
        if (++i == size)
            i = 0;
    }
    state = s;
}

void Engine::Delay::readBlock (float d, float* out, int n) const noexcept
{
    const int whole = (int) d;
    const float fraction = d - (float) whole;
    const int size = length();
    int i = writeIndex - whole;
    if (i < 0)
        i += size;

    const float* data = buffer.data();
    if (i >= 1 && i + n <= size)
    {
        // No wrap inside the block: newer sample at p[k], older at p[k - 1].
        const float* __restrict p = data + i;
        for (int k = 0; k < n; ++k)
            out[k] = p[k] + (p[k - 1] - p[k]) * fraction;
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const int j = i == 0 ? size - 1 : i - 1;
        out[k] = data[i] + (data[j] - data[i]) * fraction;
        if (++i == size)
            i = 0;
    }
}

void Engine::Delay::readAheadBlock (const float* __restrict d, float* __restrict out, int n) const noexcept
{
    using namespace lanes;
    if (n <= 0)
        return;
    // Truncation is monotonic, so the shortest and longest whole delays come from the extreme delays.
    float shortestDelay = d[0], longestDelay = d[0];
    for (int k = 1; k < n; ++k)
    {
        shortestDelay = std::min (shortestDelay, d[k]);
        longestDelay = std::max (longestDelay, d[k]);
    }
    // The lowest and highest index the block touches, before wrapping; when all of them lie on one side
    // of the buffer's start, one offset serves the whole block.
    const int lowest = writeIndex - (int) longestDelay - 1, highest = writeIndex + n - 1 - (int) shortestDelay;
    const int size = length();
    int offset = -1;
    if (lowest >= 0 && highest < size)
        offset = writeIndex;
    else if (lowest + size >= 0 && highest < 0)
        offset = writeIndex + size;
    if (offset < 0)
    {
        for (int k = 0; k < n; ++k)
            out[k] = readAhead (d[k], k);
        return;
    }

    // Four reads at a time: the indices and fractions as vectors, the samples fetched one by one.
    const float* __restrict data = buffer.data();
    int k = 0;
    const IntVec step { 0, 1, 2, 3 };
    for (; k + laneCount <= n; k += laneCount)
    {
        const Vec delay = load (d + k);
        const IntVec whole = truncate (delay);
        const Vec fraction = delay - toFloat (whole);
        const IntVec indices = IntVec { offset + k, offset + k, offset + k, offset + k } + step - whole;
        std::int32_t index[laneCount];
        std::memcpy (index, &indices, sizeof (index));
        const Vec newer { data[index[0]], data[index[1]], data[index[2]], data[index[3]] };
        const Vec older { data[index[0] - 1], data[index[1] - 1], data[index[2] - 1], data[index[3] - 1] };
        store (out + k, newer + (older - newer) * fraction);
    }
    for (; k < n; ++k)
    {
        const int whole = (int) d[k];
        const int i = offset + k - whole;
        out[k] = data[i] + (data[i - 1] - data[i]) * (d[k] - (float) whole);
    }
}

void Engine::Delay::readOldestAnywhere (float* __restrict out, int n) const noexcept
{
    const float* data = buffer.data();
    const int first = std::min (n, length() - writeIndex);
    for (int i = 0; i < first; ++i)
        out[i] = data[writeIndex + i];
    for (int i = first; i < n; ++i)
        out[i] = data[i - first];
}

void Engine::Delay::pushBlockAnywhere (const float* __restrict in, int n) noexcept
{
    // Chunks are short: plain loops beat library copies here.
    float* data = buffer.data();
    const int size = length();
    const int first = std::min (n, size - writeIndex);
    for (int i = 0; i < first; ++i)
        data[writeIndex + i] = in[i];
    for (int i = first; i < n; ++i)
        data[i - first] = in[i];
    writeIndex += n;
    if (writeIndex >= size)
        writeIndex -= size;
}
} // namespace celvane
