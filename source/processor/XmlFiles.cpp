#include "XmlFiles.h"

namespace celvane::xml
{
namespace
{
// The wrapper that copyXmlToBinary writes: a magic number, the text's length, then the text.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryHeaderBytes = 8;
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;
    const auto* text = static_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return nullptr;
    // A zero byte would end the text early and hide what follows it.
    if (std::memchr (text, 0, numBytes) != nullptr)
        return nullptr;
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes)
{
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return nullptr;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maximumBytes)
        return nullptr;
    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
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
    return parse (text, bytes);
}

bool writeFile (const juce::XmlElement& element, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    return element.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace celvane::xml
