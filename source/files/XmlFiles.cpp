#include "XmlFiles.h"
#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace celvane::xml
{
namespace
{
// The wrapper that copyXmlToBinary writes: a magic number, the text's length, then the text.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryHeaderBytes = 8;

constexpr std::string_view utf8ByteOrderMark { "\xef\xbb\xbf" };

// The most digits the parser takes in a character reference such as "&#x266F;" or "&#9839;".
constexpr size_t mostHexDigits = 8;
constexpr size_t mostDecimalDigits = 12;

// The parser takes time that grows with the square of an element's distinct attribute names
// (200,000 of them take seconds); the instrument's widest element, a chord bank's root, has 15.
constexpr int mostAttributesPerElement = 64;

/** A numeric character reference at text[i] ("&#65;", "&#x41;"), digits closed by ';': the parser
    reads past the end of a truncated one such as a trailing "&#x". */
bool wellFormedReference (const char* text, size_t numBytes, size_t i)
{
    size_t j = i + 2;
    const bool hex = j < numBytes && (text[j] == 'x' || text[j] == 'X');
    if (hex)
        ++j;
    const auto digitsStart = j;
    while (j < numBytes && (hex ? std::isxdigit ((unsigned char) text[j]) : std::isdigit ((unsigned char) text[j])))
        ++j;
    const auto digits = j - digitsStart;
    return digits > 0 && digits <= (hex ? mostHexDigits : mostDecimalDigits) && j < numBytes && text[j] == ';';
}

/** Looks at every '<' and '&' whatever its context, so quoting or malformed markup cannot hide one. */
bool parserCanRead (const char* text, size_t numBytes, int maximumElements)
{
    size_t start = 0;
    while (start < numBytes && std::strchr (" \t\r\n", text[start]) != nullptr)
        ++start;

    // Every attribute has its '=' between its element's '<' and the next '<' that opens an element,
    // unless a quoted value hides such a '<', which then counts as an element itself: so the '=' signs
    // since the last element bound its attributes, and the whole text holds at most
    // (elements + 1) x mostAttributesPerElement of them, whatever its quoting.
    int elements = 0;
    int equalsSigns = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (text[i] == '=' && ++equalsSigns > mostAttributesPerElement)
            return false;
        if (text[i] == '&' && i + 1 < numBytes && text[i + 1] == '#' && ! wellFormedReference (text, numBytes, i))
            return false;
        if (text[i] != '<')
            continue;
        const char next = i + 1 < numBytes ? text[i + 1] : '\0';
        if (next == '?' && i != start)
            return false;
        // A document type could declare entities that expand into themselves without end; the
        // instrument's files never carry one, so only comments and character data may use "<!".
        if (next == '!' && std::strncmp (text + i, "<!--", std::min<size_t> (4, numBytes - i)) != 0
            && std::strncmp (text + i, "<![CDATA[", std::min<size_t> (9, numBytes - i)) != 0)
            return false;
        if (next != '/' && next != '!' && next != '?')
        {
            if (++elements > maximumElements)
                return false;
            equalsSigns = 0;
        }
    }
    return true;
}

/** Attribute values decoded here in one pass, one entry per attribute in document order (empty for
    one left as it was). The framework's parser copies a whole attribute value again for each
    character reference in it, so a long text written with its line breaks as references took time
    growing with its square; a value holding a reference is emptied in the text the parser sees and
    set again, decoded, on the parsed elements. */
using DecodedValues = std::vector<std::optional<juce::String>>;

bool startsWith (std::string_view text, size_t i, std::string_view prefix)
{
    return text.substr (i, prefix.size()) == prefix;
}

void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
        out += { (char) (0xC0 | (c >> 6)), (char) (0x80 | (c & 0x3F)) };
    else if (c < 0x10000)
        out += { (char) (0xE0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F)) };
    else
        out += { (char) (0xF0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3F)), (char) (0x80 | ((c >> 6) & 0x3F)),
                 (char) (0x80 | (c & 0x3F)) };
}

/** A value's text with its references replaced, as the parser reads them (the five named ones in any
    case, and numeric ones); false for any other, and for a reference to no character or to zero,
    which the parser would take as the value's end. */
bool decodeValue (std::string_view value, std::string& out)
{
    out.clear();
    out.reserve (value.size());
    for (size_t i = 0; i < value.size();)
    {
        if (value[i] != '&')
        {
            const auto next = std::min (value.find ('&', i), value.size());
            out.append (value.substr (i, next - i));
            i = next;
            continue;
        }
        const auto semicolon = value.find (';', i);
        if (semicolon == std::string_view::npos)
            return false;
        auto name = std::string (value.substr (i + 1, semicolon - i - 1));
        i = semicolon + 1;
        if (name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = std::string_view (name).substr (hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto read = std::from_chars (digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || read.ec != std::errc() || read.ptr != digits.data() + digits.size() || code == 0
                || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            appendUtf8 (out, code);
            continue;
        }
        std::transform (name.begin(), name.end(), name.begin(), [] (char c) { return (char) std::tolower ((unsigned char) c); });
        static constexpr std::pair<std::string_view, char> named[] { { "amp", '&' }, { "quot", '"' }, { "apos", '\'' },
                                                                     { "lt", '<' }, { "gt", '>' } };
        const auto found = std::find_if (std::begin (named), std::end (named), [&] (const auto& n) { return n.first == name; });
        if (found == std::end (named))
            return false;
        out += found->second;
    }
    return true;
}

/** The text with every attribute value that holds a reference emptied, and those values decoded;
    false when a value's reference cannot be decoded or a quote is left open. Reads the markup as the
    parser does: comments, character data, the declaration and end tags hold no attributes. */
bool decodeAttributeValues (std::string_view text, std::string& out, DecodedValues& values)
{
    out.clear();
    out.reserve (text.size());
    std::string decoded;
    bool inStartTag = false;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (! inStartTag)
        {
            const auto next = std::min (text.find ('<', i), text.size());
            out.append (text.substr (i, next - i));
            i = next;
            if (i == text.size())
                break;
            // Each closing mark is looked for after the whole opening one, as the parser does ("<!-->"
            // opens a comment that it does not close).
            std::string_view opening, closing;
            for (const auto& [open, close] : { std::pair<std::string_view, std::string_view> { "<!--", "-->" },
                                               { "<![CDATA[", "]]>" }, { "<?", "?>" }, { "</", ">" } })
                if (closing.empty() && startsWith (text, i, open))
                    opening = open, closing = close;
            if (closing.empty())
            {
                inStartTag = true;
                out += '<';
                ++i;
                continue;
            }
            const auto end = text.find (closing, i + opening.size());
            const auto stop = end == std::string_view::npos ? text.size() : end + closing.size();
            out.append (text.substr (i, stop - i));
            i = stop;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            const auto close = text.find (c, i + 1);
            if (close == std::string_view::npos)
                return false;
            const auto value = text.substr (i + 1, close - i - 1);
            if (value.find ('&') == std::string_view::npos)
            {
                values.emplace_back();
                out.append (text.substr (i, close + 1 - i));
            }
            else
            {
                if (! decodeValue (value, decoded))
                    return false;
                values.emplace_back (juce::String::fromUTF8 (decoded.data(), (int) decoded.size()));
                out += c;
                out += c;
            }
            i = close + 1;
            continue;
        }
        inStartTag = c != '>';
        out += c;
        ++i;
    }
    return true;
}

/** Sets the decoded values again, in the order they were read; false when the parsed elements hold
    another number of attributes than the text did. */
bool restoreDecodedValues (juce::XmlElement& element, const DecodedValues& values, size_t& next)
{
    if (element.isTextElement())
        return true;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (next >= values.size())
            return false;
        if (const auto& value = values[next++])
            element.setAttribute (juce::Identifier (element.getAttributeName (i)), *value);
    }
    for (auto* child : element.getChildIterator())
        if (! restoreDecodedValues (*child, values, next))
            return false;
    return true;
}

/** No element names an attribute twice. The parser keeps both copies; an element's own getters read
    the first and a value tree built from it the last, so a check could pass a value that is not the
    one applied. Such text is not well-formed XML anyway. Depth is bounded by the element count. */
bool attributesNamedOnce (const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return false;
    for (const auto* child : element.getChildIterator())
        if (! attributesNamedOnce (*child))
            return false;
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maximumElements)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;
    const auto* text = static_cast<const char*> (data);
    // Some editors save UTF-8 with a byte-order mark in front; it is no part of the XML, and the
    // framework's parser refuses a document that does not start with its markup.
    if (numBytes >= utf8ByteOrderMark.size() && std::memcmp (text, utf8ByteOrderMark.data(), utf8ByteOrderMark.size()) == 0)
    {
        text += utf8ByteOrderMark.size();
        numBytes -= utf8ByteOrderMark.size();
    }
    if (numBytes == 0 || std::memchr (text, 0, numBytes) != nullptr)
        return nullptr;
    if (! celvane::utf8::isWellFormed (text, numBytes))
        return nullptr;
    if (! parserCanRead (text, numBytes, maximumElements))
        return nullptr;
    const std::string_view all (text, numBytes);
    std::string rewritten;
    DecodedValues values;
    const bool decoding = all.find ('&') != std::string_view::npos;
    if (decoding && ! decodeAttributeValues (all, rewritten, values))
        return nullptr;
    const auto parsed = decoding ? std::string_view (rewritten) : all;
    // Parsed from text alone: the document can name no other file for the parser to open.
    auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (parsed.data(), (int) parsed.size()));
    if (element == nullptr || ! attributesNamedOnce (*element))
        return nullptr;
    size_t next = 0;
    if (decoding && (! restoreDecodedValues (*element, values, next) || next != values.size()))
        return nullptr;
    return element;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes, int maximumElements)
{
    std::error_code error;
    const auto name = file.getFullPathName().toStdString();
    const std::filesystem::path path (std::u8string (name.begin(), name.end()));
    if (! std::filesystem::is_regular_file (path, error) || error)
        return nullptr;
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > (std::uintmax_t) maximumBytes)
        return nullptr;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;
    // One byte more than allowed, so a file that grew since the size check is still refused.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1);
    if ((juce::int64) bytes.getSize() > maximumBytes)
        return nullptr;
    return parse (bytes.getData(), bytes.getSize(), maximumElements);
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, int maximumElements)
{
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;
    auto bytes = (size_t) juce::jmin (sizeInBytes - binaryHeaderBytes, length);
    const auto* text = static_cast<const char*> (data) + binaryHeaderBytes;
    // The wrapper stores the terminating zero; it is not part of the text.
    while (bytes > 0 && text[bytes - 1] == 0)
        --bytes;
    return parse (text, bytes, maximumElements);
}

bool writeFile (const juce::XmlElement& element, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        element.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace celvane::xml
