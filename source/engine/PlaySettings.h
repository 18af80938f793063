// How the engine plays notes beside the sound: voice mode, glide, voice count, velocity curve and the
// pitch of A4. Plain numbers the engine plays; the processor stores them with the session.
#pragma once

#include <algorithm>
#include <cmath>

namespace celvane
{
struct PlaySettings
{
    /** Poly: a voice per key. Mono: one voice, every new key restarts its envelopes. Legato: one voice,
        a key pressed while another is held moves the sounding voice there without restarting them. */
    enum class VoiceMode : int { poly = 0, mono = 1, legato = 2 };
    /** Always: every new note glides from the last one. Legato: only a key pressed while another is held. */
    enum class GlideMode : int { always = 0, legato = 1 };
    enum class VelocityCurve : int { soft = 0, linear = 1, hard = 2, fixed = 3 };

    static constexpr int numVoiceModes = 3, numGlideModes = 2, numVelocityCurves = 4;
    static constexpr float longestGlideSeconds = 5.0f;
    static constexpr int fewestVoices = 1, mostVoices = 24;
    static constexpr int lowestVelocity = 1, highestVelocity = 127;
    static constexpr float lowestA4Hz = 415.0f, highestA4Hz = 466.0f, defaultA4Hz = 440.0f;

    VoiceMode voiceMode = VoiceMode::poly;
    float glideSeconds = 0.0f; // 0..5, the time of every glide whatever its distance
    GlideMode glideMode = GlideMode::always;
    int voices = mostVoices;   // 1..24
    VelocityCurve velocityCurve = VelocityCurve::linear;
    int fixedVelocity = 100;   // 1..127, every note's velocity under the fixed curve
    float a4Hz = defaultA4Hz;  // 415..466, the reference every tuning moves with

    bool operator== (const PlaySettings&) const = default;
    bool isDefault() const noexcept { return *this == PlaySettings {}; }

    /** Every field inside its range; an unknown choice or a value that is not a number takes the default. */
    PlaySettings bounded() const noexcept
    {
        PlaySettings b = *this;
        const PlaySettings d;
        auto choice = [] (auto value, int count, auto fallback)
        {
            const int i = (int) value;
            return i >= 0 && i < count ? value : fallback;
        };
        b.voiceMode = choice (voiceMode, numVoiceModes, d.voiceMode);
        b.glideMode = choice (glideMode, numGlideModes, d.glideMode);
        b.velocityCurve = choice (velocityCurve, numVelocityCurves, d.velocityCurve);
        b.glideSeconds = std::isfinite (glideSeconds) ? std::clamp (glideSeconds, 0.0f, longestGlideSeconds) : d.glideSeconds;
        b.voices = std::clamp (voices, fewestVoices, mostVoices);
        b.fixedVelocity = std::clamp (fixedVelocity, lowestVelocity, highestVelocity);
        b.a4Hz = std::isfinite (a4Hz) ? std::clamp (a4Hz, lowestA4Hz, highestA4Hz) : d.a4Hz;
        return b;
    }

    bool monophonic() const noexcept { return voiceMode != VoiceMode::poly; }

    /** A key's velocity 0..1 through the curve: soft is the square root (a half-way key plays at 71 %),
        hard the square (25 %), fixed ignores the key. */
    float curved (float velocity) const noexcept
    {
        const float v = std::clamp (velocity, 0.0f, 1.0f);
        switch (velocityCurve)
        {
            case VelocityCurve::soft: return std::sqrt (v);
            case VelocityCurve::hard: return v * v;
            case VelocityCurve::fixed: return (float) fixedVelocity / (float) highestVelocity;
            case VelocityCurve::linear: break;
        }
        return v;
    }
};
} // namespace celvane
