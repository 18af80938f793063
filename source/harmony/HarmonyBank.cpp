// The chord bank file: the key, chord settings, pads and strum timing as a small XML document.
// Bank files come from disk, so reading checks the whole file before any parameter changes.
#include "Harmony.h"

#include <charconv>
#include <cctype>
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

// A bank holds nine elements. The library's parser recurses once per nested element, and 64 KiB of
// "<a>" overflows a 1 MiB thread stack; bounding how many elements a file may open bounds the depth,
// whatever the parser makes of the rest of the text.
constexpr int maxElements = 64;

// The most digits the parser takes in a character reference such as "&#x266F;" or "&#9839;".
constexpr size_t maxHexDigits = 8;
constexpr size_t maxDecimalDigits = 12;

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

/** False for text that the library's XML parser (JUCE 7) cannot read safely, found by fuzzing:
    - more than maxElements element openings (deep nesting overflows the stack);
    - a processing instruction after the leading declaration: followed by text inside an element it
      sends the parser into an endless loop ("<x><?a?>2" never returns);
    - a document type declaration: the parser's expansion of entities it defines can loop without end;
    - a numeric character reference that is not digits closed by ';': "&#x" at the end of the text
      makes the parser read past the end of its buffer.
    A bank needs none of these. Every '<' and '&' is looked at whatever its context, so quoting or
    malformed markup cannot hide one. */
bool parserCanRead (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto start = utf8.find_first_not_of (" \t\r\n");
    int elements = 0;
    for (auto i = utf8.find ('<'); i != std::string::npos; i = utf8.find ('<', i + 1))
    {
        const auto next = i + 1 < utf8.size() ? utf8[i + 1] : '\0';
        if (next == '?' && i != start)
            return false;
        if (next == '!' && utf8.compare (i, 4, "<!--") != 0)
            return false;
        if (next != '/' && next != '!' && next != '?' && ++elements > maxElements)
            return false;
    }

    for (auto i = utf8.find ("&#"); i != std::string::npos; i = utf8.find ("&#", i + 1))
    {
        auto j = i + 2;
        const bool hex = j < utf8.size() && (utf8[j] == 'x' || utf8[j] == 'X');
        if (hex)
            ++j;
        const auto digits = j;
        while (j < utf8.size() && (hex ? std::isxdigit (static_cast<unsigned char> (utf8[j])) : std::isdigit (static_cast<unsigned char> (utf8[j]))))
            ++j;
        const auto count = j - digits;
        if (count == 0 || count > (hex ? maxHexDigits : maxDecimalDigits) || j >= utf8.size() || utf8[j] != ';')
            return false;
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
    if (! text.has_value() || ! parserCanRead (*text))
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
