// The frequency table from a scale and a map, and the three-slot exchange that hands it to the audio thread.
#include "Table.h"

#include <algorithm>
#include <cmath>

namespace tuning
{
Table equalTable() noexcept
{
    Table table;
    // Single precision, as the voices computed it before tunings existed: the 12-tone sound stays the same.
    for (int key = 0; key < Table::numKeys; ++key)
        table.hz[(std::size_t) key] = 440.0f * std::exp2 ((float) (key - 69) / 12.0f);
    return table;
}

Table buildTable (const Scale& scale, const KeyboardMap& map) noexcept
{
    const double octaveCents = map.octaveDegree == 0 ? scale.periodCents() : scale.centsOf (map.octaveDegree);
    const auto centsAt = [&] (int key, double& cents) {
        int degree = 0, repetition = 0;
        if (! map.locate (key, degree, repetition))
            return false;
        cents = (double) repetition * octaveCents + scale.centsOf (degree);
        return true;
    };

    double referenceCents = 0.0;
    if (! centsAt (map.referenceKey, referenceCents))
        referenceCents = 0.0; // the reader refuses such maps; a hand-built one anchors on degree 0

    Table table = equalTable();
    for (int key = map.firstKey; key <= map.lastKey && key < Table::numKeys; ++key)
    {
        double cents = 0.0;
        if (! centsAt (key, cents))
        {
            table.hz[(std::size_t) key] = 0.0f;
            continue;
        }
        const double hz = map.referenceHz * std::exp2 ((cents - referenceCents) / 1200.0);
        // clamp lets NaN through; the readers keep every pitch finite, so this only guards hand-built scales.
        table.hz[(std::size_t) key] =
            std::isnan (hz) ? 0.0f : (float) std::clamp (hz, (double) Table::lowestHz, (double) Table::highestHz);
    }
    return table;
}

TableExchange::TableExchange() noexcept
{
    for (auto& slot : slots)
        slot = equalTable();
}

void TableExchange::publish (const Table& table) noexcept
{
    slots[writing] = table;
    // Release: the reader that sees the fresh index also sees the slot's contents.
    writing = middle.exchange (writing | freshBit, std::memory_order_acq_rel) & ~freshBit;
}

bool TableExchange::fetch (Table& out) noexcept
{
    if ((middle.load (std::memory_order_relaxed) & freshBit) == 0)
        return false;
    reading = middle.exchange (reading, std::memory_order_acq_rel) & ~freshBit;
    out = slots[reading];
    return true;
}
} // namespace tuning
