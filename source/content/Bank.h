// Placeholder factory bank until the sound library lands.
#pragma once

#include <array>

#include "../processor/Specs.h"

namespace celvane
{
struct Sound
{
    const char* family;
    const char* name;
    const char* description;
    SoundValues values;
    float trimDb;
};

const std::array<Sound, 1>& bank();
} // namespace celvane
