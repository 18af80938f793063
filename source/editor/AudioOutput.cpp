#include "AudioOutput.h"

namespace celvane::audioOutput
{
namespace
{
// A function-local static, so the Standalone may provide its access from a static initialiser.
Access& installed()
{
    static Access access;
    return access;
}
} // namespace

void provide (Access access) { installed() = std::move (access); }

const Access& current() { return installed(); }
} // namespace celvane::audioOutput
