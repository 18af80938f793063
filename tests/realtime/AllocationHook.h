// While armed, every heap allocation or release in the process is counted.
#pragma once

#include <atomic>

namespace allocation
{
extern std::atomic<bool> armed;
extern std::atomic<long> count;

/** Counts the allocations made inside its lifetime. */
struct Scope
{
    Scope() { count.store (0); armed.store (true); }
    ~Scope() { armed.store (false); }
    long allocations() const { return count.load(); }
};
} // namespace allocation
