// The chord bank file: the key, chord settings, pads and strum timing as a small XML document.
// Bank files come from disk, so reading checks the whole file before any parameter changes.
#include "Harmony.h"

#include "../files/XmlFiles.h"

#include <charconv>
#include <cmath>

namespace celvane
{
namespace
{
const juce::Identifier rootTag { "OstrelChordBank" };
const juce::Identifier padTag { "Pad" };
const juce::Identifier versionAttribute { "version" };
const juce::Identifier degreeAttribute { "degree" };
const juce::Identifier shapeAttribute { "shape" };

constexpr int writtenVersion = 2;
constexpr int versionWithoutTiming = 1;
constexpr juce::int64 maxBankBytes = 65536;

// A bank holds nine elements; the reader refuses files that open many more (the parser recurses
// once per nested element).
constexpr int maxElements = 64;

// The chord parameters a bank stores, in the order they are written, read and applied.
constexpr std::array<int, 7> bankChoices { Harmony::tonic,        Harmony::scale,         Harmony::chordShape,
                                           Harmony::chordTones,   Harmony::chordVoicing,  Harmony::chordInversion,
                                           Harmony::outsideScale };

/** Tag names compare exactly: the library's hasTagName ignores case, and "pad" is not a pad. */
bool isNamed (const juce::XmlElement& element, const juce::Identifier& tag)
{
    return element.getTagName() == tag.toString();
}

juce::String gapAttribute (int tone) { return "chordGap" + juce::String (tone); }

/** A whole attribute read as a decimal integer in lo..hi. Missing or malformed text fails. */
bool readInteger (const juce::XmlElement& element, const juce::String& name, int lo, int hi, int& result)
{
    if (! element.hasAttribute (name))
        return false;
    const auto text = element.getStringAttribute (name).toStdString();
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lo || value > hi)
        return false;
    result = value;
    return true;
}

/** A whole attribute read as a finite decimal number in lo..hi. */
bool readNumber (const juce::XmlElement& element, const juce::String& name, double lo, double hi, double& result)
{
    if (! element.hasAttribute (name))
        return false;
    const auto text = element.getStringAttribute (name).toStdString();

    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || ! std::isfinite (value) || value < lo || value > hi)
        return false;
    result = value;
    return true;
}

} // namespace

bool Harmony::writeBank (const juce::File& file) const
{
    juce::XmlElement root (rootTag);
    root.setAttribute (versionAttribute, writtenVersion);
    for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
        root.setAttribute (gapAttribute (tone), static_cast<double> (gap (tone)->load()));
    for (auto index : bankChoices)
        root.setAttribute (ids[static_cast<size_t> (index)], choice (index));

    for (int pad = 0; pad < numPads; ++pad)
    {
        auto* child = root.createNewChildElement (padTag);
        child->setAttribute (degreeAttribute, padDegree (pad));
        child->setAttribute (shapeAttribute, padShape (pad));
    }

    return xml::writeFile (root, file);
}

bool Harmony::readBank (const juce::File& file)
{
    const auto xml = xml::parseFile (file, maxBankBytes, maxElements);
    if (xml == nullptr || ! isNamed (*xml, rootTag))
        return false;

    int version = 0;
    if (! readInteger (*xml, versionAttribute.toString(), versionWithoutTiming, writtenVersion, version))
        return false;

    if (xml->getNumChildElements() != numPads)
        return false;

    std::array<int, bankChoices.size()> chordValues {};
    for (size_t i = 0; i < bankChoices.size(); ++i)
    {
        const auto index = static_cast<size_t> (bankChoices[i]);
        const auto count = static_cast<int> (choices (bankChoices[i]).size());
        if (! readInteger (*xml, ids[index], 0, count - 1, chordValues[i]))
            return false;
    }

    std::array<int, numPads> padDegrees {};
    std::array<int, numPads> padShapes {};
    const auto numShapes = static_cast<int> (theory::chords().size()) + 1; // "From scale" first
    int pad = 0;
    for (const auto* child : xml->getChildIterator())
    {
        const auto index = static_cast<size_t> (pad++);
        if (! isNamed (*child, padTag)
            || ! readInteger (*child, degreeAttribute.toString(), 0, numDegrees - 1, padDegrees[index])
            || ! readInteger (*child, shapeAttribute.toString(), 0, numShapes - 1, padShapes[index]))
            return false;
    }

    std::array<double, numGaps> gapSeconds {};
    if (version == writtenVersion)
        for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
            if (! readNumber (*xml, gapAttribute (tone), 0.0, maxGapSeconds, gapSeconds[static_cast<size_t> (tone - firstGapTone)]))
                return false;

    // Everything checked: apply as a user's edits would be.
    for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
        write (gapAttribute (tone), static_cast<float> (gapSeconds[static_cast<size_t> (tone - firstGapTone)]));
    for (size_t i = 0; i < bankChoices.size(); ++i)
        set (bankChoices[i], chordValues[i]);
    for (int p = 0; p < numPads; ++p)
    {
        setPad (false, p, padDegrees[static_cast<size_t> (p)]);
        setPad (true, p, padShapes[static_cast<size_t> (p)]);
    }
    return true;
}
} // namespace celvane
