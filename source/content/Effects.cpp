// The effect-module presets, one row per preset, so each line reads against its module's parameters.
#include "Effects.h"

#include "../parameters/Specs.h"

namespace celvane
{
// clang-format off
const std::array<EffectModule, numEffectModules> effects {{
    { "Stereo echo", sound::echo, 3, {{
        // echo %, echoTime ms, feedback %                   division (row of echoClock::times)
        { "Hull slap",             { 19.0f,   83.0f,  9.0f, 0.0f }, echoClock::free },
        { "Double beacon",         { 27.0f,  180.0f, 17.0f, 0.0f }, echoClock::free },
        { "Telemetry eighths",     { 33.0f,  312.0f, 34.0f, 0.0f }, echoClock::eighth },
        { "Dotted relay",          { 39.0f,  469.0f, 43.0f, 0.0f }, echoClock::eighthDotted },
        { "Slow flyby",            { 24.0f,  710.0f, 49.0f, 0.0f }, echoClock::free },
        { "Crossing signals",      { 42.0f,  375.0f, 60.0f, 0.0f }, echoClock::quarterTriplet },
        { "Distant reply",         { 21.0f, 1120.0f, 29.0f, 0.0f }, echoClock::free },
        { "Long-range ping",       { 32.0f, 1320.0f, 72.0f, 0.0f }, echoClock::half },
    }} },
    { "Diffuse space", sound::space, 4, {{
        // space %, decay s, damping %, predelay ms
        { "Cabin lining",          { 13.0f,  0.78f, 81.0f,   2.0f }, 0 },
        { "Dust chamber",          { 25.0f,  2.4f,  73.0f,   9.0f }, 0 },
        { "Silver wake",           { 29.0f,  4.1f,  26.0f,  22.0f }, 0 },
        { "Terminator haze",       { 34.0f,  6.8f,  82.0f,  44.0f }, 0 },
        { "Auroral veil",          { 45.0f,  9.5f,  39.0f,  66.0f }, 0 },
        { "Ice cavern",            { 37.0f, 12.4f,  20.0f, 102.0f }, 0 },
        { "Dark matter",           { 50.0f, 19.0f,  90.0f,  37.0f }, 0 },
        { "Beyond the heliopause", { 54.0f, 25.0f,  58.0f, 145.0f }, 0 },
    }} },
    { "Reverb", sound::roomMix, 4, {{
        // roomMix %, roomSize %, roomTone %, roomWidth %
        { "Probe cabin",           { 11.0f, 16.0f, 68.0f,  34.0f }, 0 },
        { "Landing bay",           { 19.0f, 36.0f, 54.0f,  65.0f }, 0 },
        { "Copper plate",          { 23.0f, 48.0f, 23.0f,  86.0f }, 0 },
        { "Shadow hall",           { 29.0f, 67.0f, 82.0f,  76.0f }, 0 },
        { "Glass observatory",     { 34.0f, 72.0f, 32.0f,  98.0f }, 0 },
        { "Lunar cathedral",       { 42.0f, 88.0f, 52.0f, 100.0f }, 0 },
        { "Narrow shaft",          { 31.0f, 78.0f, 71.0f,  16.0f }, 0 },
        { "Event horizon",         { 51.0f, 97.0f, 88.0f,  94.0f }, 0 },
    }} },
    { "Chorus", sound::chorusMix, 4, {{
        // chorusMix %, chorusRate Hz, chorusDepth ms, chorusSpread deg
        { "Fine double",           { 15.0f, 0.31f,  0.72f,  68.0f }, 0 },
        { "Slow parallax",         { 24.0f, 0.085f, 2.4f,  145.0f }, 0 },
        { "Twin carriers",         { 28.0f, 0.42f,  1.8f,  180.0f }, 0 },
        { "Mercury ensemble",      { 37.0f, 0.63f,  3.4f,  112.0f }, 0 },
        { "Worn transmission",     { 32.0f, 0.82f,  4.1f,   18.0f }, 0 },
        { "Ice ribbons",           { 36.0f, 0.19f,  5.2f,  156.0f }, 0 },
        { "Liquid orbit",          { 44.0f, 0.12f,  7.5f,  100.0f }, 0 },
        { "Beacon tremble",        { 22.0f, 1.65f,  1.3f,   80.0f }, 0 },
    }} },
    { "Saturation", sound::satMix, 4, {{
        // satMix %, satDrive dB, satTone Hz, satBias %
        { "Console warmth",        { 27.0f,  4.5f, 12400.0f,   3.0f }, 0 },
        { "Copper winding",        { 43.0f,  9.0f,  7100.0f,  22.0f }, 0 },
        { "Sub ballast",           { 55.0f, 12.0f,  1250.0f,   0.0f }, 0 },
        { "Soft telemetry",        { 49.0f, 13.0f,  4200.0f, -26.0f }, 0 },
        { "Crater punch",          { 62.0f, 18.0f,  3200.0f,  10.0f }, 0 },
        { "Broken antenna",        { 71.0f, 23.0f,  8600.0f, -46.0f }, 0 },
        { "Magnetic core",         { 83.0f, 19.0f,  1850.0f,  34.0f }, 0 },
        { "Redline parallel",      { 42.0f, 29.0f,  5600.0f,   0.0f }, 0 },
    }} },
    { "Flanger", sound::flangerMix, 4, {{
        // flangerMix %, flangerRate Hz, flangerDepth ms, flangerFeedback %
        { "Hull shimmer",          { 14.0f, 0.09f,  0.85f,  13.0f }, 0 },
        { "Solar foil",            { 25.0f, 0.16f,  2.15f,  36.0f }, 0 },
        { "Retrograde comb",       { 29.0f, 0.13f,  2.9f,  -43.0f }, 0 },
        { "Gravity well",          { 34.0f, 0.042f, 5.2f,   57.0f }, 0 },
        { "Ring crossing",         { 31.0f, 0.48f,  2.4f,  -36.0f }, 0 },
        { "Plasma arc",            { 40.0f, 0.31f,  4.6f,   66.0f }, 0 },
        { "Slow eclipse",          { 36.0f, 0.025f, 7.8f,  -60.0f }, 0 },
        { "Ion flutter",           { 20.0f, 1.14f,  1.7f,   28.0f }, 0 },
    }} },
}};
// clang-format on

const std::array<const char*, 6> groupNames { "Source mix", "Spectral colour", "Envelope & orbit",
                                              "Modulation depths", "Stereo echo", "Diffuse space" };
} // namespace celvane
