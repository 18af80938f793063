/*
 * Builds a one-entry sound table on first call and returns it by reference.
 */
#include "Bank.h"

namespace celvane
{
const std::array<Sound, 1>& bank()
{
    static const std::array<Sound, 1> sounds { { { "Signal plucks", "Outbound Carrier", "", defaultValues(), 0.0f } } };
    return sounds;
}
} // namespace celvane
