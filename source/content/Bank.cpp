// The bank as a vector, built once from the constant table so callers can take its size and index it.
#include "Bank.h"

namespace celvane
{
const std::vector<Sound>& bank()
{
    static const std::vector<Sound> sounds (factorySounds.begin(), factorySounds.end());
    return sounds;
}
} // namespace celvane
