// The chord bank file: the key, chord settings, pads and strum timing as a small XML document.
// Bank files come from disk, so reading checks the whole file before any parameter changes.
#include "Harmony.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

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

// A bank nests two levels deep. The library's parser recurses once per level, and 64 KiB of "<a>"
// overflows a 1 MiB thread stack, so deeper documents are refused before parsing.
constexpr int maxNesting = 32;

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

/** The file's bytes as text, or nothing when it is not a regular file of at most maxBankBytes. */
std::optional<juce::String> readSmallFile (const juce::File& file)
{
    // A device or pipe could be endless or block: only regular files are read.
    std::error_code error;
    const auto name = file.getFullPathName().toStdString();
    const std::filesystem::path path (std::u8string (name.begin(), name.end()));
    if (! std::filesystem::is_regular_file (path, error) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > static_cast<std::uintmax_t> (maxBankBytes))
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // One byte more than allowed, so a file that grew since the size check is still caught.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, maxBankBytes + 1);
    if (static_cast<juce::int64> (data.getSize()) > maxBankBytes)
        return std::nullopt;

    return juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
}

/** True when elements nest at most limit deep. Errs on the deep side: every start tag the parser could
    descend into is counted, and only markup the parser also skips is skipped. */
bool nestsWithin (const std::string& text, int limit)
{
    const auto n = text.size();
    size_t i = 0;
    const auto skipPast = [&] (const char* end) {
        const auto found = text.find (end, i);
        i = found == std::string::npos ? n : found + std::char_traits<char>::length (end);
    };
    const auto startsHere = [&] (const char* prefix) { return text.compare (i, std::char_traits<char>::length (prefix), prefix) == 0; };

    int depth = 0;
    while (i < n)
    {
        if (text[i] != '<')
        {
            ++i;
        }
        else if (startsHere ("<!--"))
        {
            i += 4;
            skipPast ("-->");
        }
        else if (startsHere ("<![CDATA["))
        {
            i += 9;
            skipPast ("]]>");
        }
        else if (startsHere ("<?"))
        {
            i += 2;
            skipPast ("?>");
        }
        else if (startsHere ("</"))
        {
            depth = std::max (0, depth - 1);
            i += 2;
            skipPast (">");
        }
        else if (startsHere ("<!"))
        {
            // A document type, or markup the parser refuses inside elements.
            i += 2;
            skipPast (">");
        }
        else
        {
            // A start tag: it ends at the first '>' outside quoted attribute values.
            char quote = 0;
            bool selfClosing = false;
            for (++i; i < n; ++i)
            {
                const auto c = text[i];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    selfClosing = text[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            if (! selfClosing && ++depth > limit)
                return false;
        }
    }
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

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        root.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool Harmony::readBank (const juce::File& file)
{
    const auto text = readSmallFile (file);
    if (! text.has_value() || ! nestsWithin (text->toStdString(), maxNesting))
        return false;

    const auto xml = juce::XmlDocument::parse (*text);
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
