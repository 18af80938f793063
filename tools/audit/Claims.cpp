// The claims table. Thresholds are what a listener would need before agreeing with the word: a "slow"
// attack takes longer than a strummed chord's spread, an echo that is named is loud enough to hear in a
// mix, "bright" and "dark" are judged against the sound's own family, except that a centroid above
// 5 kHz is bright and one below 120 Hz (the third harmonic of E1) dark in any family; "tight" likewise
// means a ring not much longer than the family's, and under 0.2 s in any family.
#include "Claims.h"

#include "Phrases.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace audit
{
namespace
{
    double rise (const Measured& m) { return m.rise; }
    double decay (const Measured& m) { return m.decay; }
    double dryDecay (const Measured& m) { return m.dryDecay; }
    double ringDecay (const Measured& m) { return m.ringDecay; }
    double centroid (const Measured& m) { return m.centroid; }
    double shareAbove2k (const Measured& m) { return m.shareAbove2k; }
    double echoDb (const Measured& m) { return m.echoDb; }
    double echoTail (const Measured& m) { return m.echoTail; }
    // Beating carriers and echoes make even a steady note's zero crossings jitter, so the pitch movement
    // a sound's motion adds is what it measures beyond the same note with its motion stopped.
    double wobbleDepth (const Measured& m) { return std::max (m.wobble.depthCents - m.stillWobble.depthCents, 0.0); }
    // A vibrato swings at a singer's rate; slower movement is drift, not vibrato.
    double vibratoDepth (const Measured& m) { return m.wobble.rateHz >= 3.0 ? wobbleDepth (m) : 0.0; }

    std::string normalise (std::string_view text)
    {
        std::string result = " ";
        for (char c : text)
        {
            const auto u = (unsigned char) c;
            const char mapped = std::isalnum (u) ? (char) std::tolower (u) : ' ';
            if (mapped != ' ' || result.back() != ' ')
                result += mapped;
        }
        if (result.back() != ' ')
            result += ' ';
        return result;
    }

    Stereo renderNote (const celvane::SoundValues& values, float trim, int key, bool drum, double sampleRate)
    {
        return render (values, trim, singleNote (key, drum ? 0.1 : 1.0, 3.0), sampleRate);
    }
} // namespace

const std::vector<Claim>& claims()
{
    static const std::vector<Claim> table {
        { "slow attack", "rise s", true, 0.15, false, 0.0, rise },
        { "gentle attack", "rise s", true, 0.04, false, 0.0, rise },
        { "soft attack", "rise s", true, 0.04, false, 0.0, rise },
        { "swells", "rise s", true, 0.25, false, 0.0, rise },
        { "swell", "rise s", true, 0.25, false, 0.0, rise },
        { "fades in", "rise s", true, 0.25, false, 0.0, rise },
        { "sharp", "rise s", false, 0.01, false, 0.0, rise },
        { "vibrato", "vibrato cents (3 Hz or faster)", true, 5.0, false, 0.0, vibratoDepth },
        { "wobbling", "pitch wobble cents", true, 4.0, false, 0.0, wobbleDepth },
        { "echo", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "echoes", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "repeats", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "repeating", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "reply", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "reflections", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "bounce", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "short echo", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "short echo", "echo tail s", false, 1.5, false, 0.0, echoTail },
        { "long echo", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "long echo", "echo tail s", true, 2.0, false, 0.0, echoTail },
        { "long echoes", "echo level dB", true, -20.0, false, 0.0, echoDb },
        { "long echoes", "echo tail s", true, 2.0, false, 0.0, echoTail },
        { "bright", "centroid Hz", true, 1.15, true, 5000.0, centroid },
        { "sparkle", "centroid Hz", true, 1.15, true, 5000.0, centroid },
        { "sizzling", "centroid Hz", true, 1.15, true, 5000.0, centroid },
        { "dark", "centroid Hz", false, 1.0 / 1.15, true, 120.0, centroid },
        { "dull", "centroid Hz", false, 1.0 / 1.15, true, 120.0, centroid },
        { "mellow", "centroid Hz", false, 1.0 / 1.15, true, 120.0, centroid },
        { "crisp", "share above 2 kHz", true, 0.25, false, 0.0, shareAbove2k },
        { "short", "dry decay s", false, 0.6, false, 0.0, dryDecay },
        // Tight against what the family does: a tom that rings on half as long again as the other toms is
        // not, however short the note that struck it.
        { "tight", "ring decay s", false, 1.25, true, 0.2, ringDecay },
        { "long", "decay s", true, 1.5, false, 0.0, decay },
    };
    return table;
}

namespace
{
    // The claims a description makes; a phrase inside a longer matched phrase is left to the longer one.
    std::vector<const Claim*> claimsMadeBy (std::string_view description)
    {
        const auto text = normalise (description);
        struct Match
        {
            const Claim* claim;
            size_t begin, end;
        };
        std::vector<Match> matches;
        for (const auto& claim : claims())
        {
            const auto words = " " + std::string (claim.words) + " ";
            for (size_t at = text.find (words); at != std::string::npos; at = text.find (words, at + 1))
                matches.push_back ({ &claim, at, at + words.size() });
        }
        std::vector<const Claim*> made;
        for (const auto& match : matches)
        {
            const bool inside = std::any_of (matches.begin(), matches.end(), [&] (const Match& other) {
                return other.end - other.begin > match.end - match.begin && other.begin <= match.begin
                       && match.end <= other.end;
            });
            if (! inside)
                made.push_back (match.claim);
        }
        return made;
    }
} // namespace

Measured measureNote (const celvane::Sound& sound, double sampleRate)
{
    const bool drum = isDrumFamily (sound.family);
    const int key = referenceKey (sound.family, sound.name);
    const auto full = renderNote (sound.values, sound.trimDb, key, drum, sampleRate);
    auto withoutEcho = sound.values;
    withoutEcho[celvane::sound::echo] = 0.0f;
    const auto dry = renderNote (withoutEcho, sound.trimDb, key, drum, sampleRate);

    Measured m;
    m.rise = riseSeconds (full);
    m.decay = decaySeconds (full);
    m.dryDecay = decaySeconds (dry);
    m.ringDecay = drum ? decaySeconds (renderNote (sound.values, sound.trimDb, key, false, sampleRate)) : m.decay;
    m.centroid = spectralCentroidHz (full);
    m.shareAbove2k = energyShareAbove (full, 2000.0);

    Stereo echo = full;
    double echoEnergy = 0.0, dryEnergy = 0.0;
    for (size_t i = 0; i < echo.left.size(); ++i)
    {
        echo.left[i] -= dry.left[i];
        echo.right[i] -= dry.right[i];
        echoEnergy += (double) echo.left[i] * echo.left[i] + (double) echo.right[i] * echo.right[i];
        dryEnergy += (double) dry.left[i] * dry.left[i] + (double) dry.right[i] * dry.right[i];
    }
    if (echoEnergy > 0.0 && dryEnergy > 0.0)
    {
        m.echoDb = 10.0 * std::log10 (echoEnergy / dryEnergy);
        m.echoTail = decaySeconds (echo);
    }
    // Pitch movement only where the description promises some: it takes two more renders, of a note
    // held long enough for a slow wobble to swing.
    const auto made = claimsMadeBy (sound.description);
    if (std::any_of (made.begin(), made.end(), [] (const Claim* c) { return c->measure == wobbleDepth || c->measure == vibratoDepth; }))
    {
        const double pitch = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        const auto held = singleNote (key, 4.0, 0.0);
        m.wobble = pitchWobble (render (sound.values, sound.trimDb, held, sampleRate), pitch);
        auto still = sound.values;
        for (auto index : { celvane::sound::drift, celvane::sound::orbitDepth, celvane::sound::chorusMix,
                            celvane::sound::flangerMix })
            still[index] = 0.0f;
        m.stillWobble = pitchWobble (render (still, sound.trimDb, held, sampleRate), pitch);
    }
    return m;
}


std::vector<Check> checkClaims (std::string_view description, const Measured& note,
                                const std::vector<const Measured*>& family)
{
    std::vector<Check> checks;
    for (const auto* claim : claimsMadeBy (description))
    {
        double threshold = claim->threshold;
        if (claim->relativeToFamily)
        {
            std::vector<double> values;
            for (const auto* member : family)
                values.push_back (claim->measure (*member));
            std::sort (values.begin(), values.end());
            const auto n = values.size();
            const double familyMedian = n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
            threshold *= familyMedian;
            if (claim->plainly > 0.0)
                threshold = claim->atLeast ? std::min (threshold, claim->plainly) : std::max (threshold, claim->plainly);
        }
        const double measured = claim->measure (note);
        checks.push_back ({ claim, threshold, measured, claim->atLeast ? measured >= threshold : measured <= threshold });
    }
    return checks;
}
} // namespace audit
