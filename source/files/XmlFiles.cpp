#include "XmlFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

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
    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return nullptr;
    if (! parserCanRead (text, numBytes, maximumElements))
        return nullptr;
    // Parsed from text alone: the document can name no other file for the parser to open.
    auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) numBytes));
    if (element == nullptr || ! attributesNamedOnce (*element))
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
