// The guarded XML reader: each hostile text below crashed, hung or overran the framework's parser.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "files/XmlFiles.h"

TEST (XmlFiles, RefusesTextThatTheParserCannotReadSafely)
{
    struct Case { const char* what; std::string text; };
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // Distinct attribute names cost the parser time that grows with their square: seconds for these.
    std::string wide = "<Celvane";
    for (int i = 0; i < 200000; ++i)
        wide += " a" + std::to_string (i) + "=\"1\"";
    wide += "/>";
    // A quoted '>' or "</" cannot hide attributes from the count.
    std::string hidden = "<a";
    for (int i = 0; i < 65; ++i)
        hidden += " b" + std::to_string (i) + "=\"></\"";
    hidden += "/>";
    const Case cases[] = {
        { "not UTF-8 (read past the end)", std::string ("\n\xbcT\xfc") },
        // The framework decodes these overlong forms to the plain character, past every byte-level check.
        { "an overlong '<' opens a hidden element", std::string ("<Celvane a=\"\xc0\xbc" "b/\xc0\xbe\"/>") },
        { "an overlong line break", std::string ("<Celvane a=\"\xc0\x8a\"/>") },
        { "a surrogate half", std::string ("<Celvane a=\"\xed\xa0\x80\"/>") },
        { "above U+10FFFF", std::string ("<Celvane a=\"\xf4\x90\x80\x80\"/>") },
        { "a sequence cut short", std::string ("<Celvane a=\"\xe2\x82\"/>") },
        { "zero byte hides the rest", std::string ("<Celvane/>\0<x/>", 15) },
        { "nesting deep enough to overflow the stack", deep },
        { "instruction followed by text (never returns)", "<CelvanePattern><?pi?>text</CelvanePattern>" },
        { "self-referring entity (endless expansion)", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>" },
        { "document type at all", "<!DOCTYPE a><a/>" },
        { "truncated character reference (read past the end)", "<a b=\"&#x" },
        { "character reference without digits", "<a>&#;</a>" },
        { "not XML", "plain words" },
        { "200,000 attributes on one element", wide },
        { "65 attributes behind quoted markup", hidden },
        { "an attribute twice (the first is checked, the last applied)", "<Celvane trimDb=\"0\" trimDb=\"nan\"/>" },
        { "an attribute twice on a child", "<Celvane><PARAM id=\"cutoff\" value=\"90\" value=\"nan\"/></Celvane>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (celvane::xml::parse (c.text.data(), c.text.size(), 1024), nullptr) << c.what;
}

TEST (XmlFiles, ReadsWhatTheInstrumentWrites)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n"
                             "<Celvane version=\"4\" sound=\"Caf\xc3\xa9 &#38; &#x41; \xe2\x82\xac \xf0\x9d\x84\x9e\"><PARAM id=\"cutoff\" value=\"2200\"/><![CDATA[x]]></Celvane>";
    auto xml = celvane::xml::parse (text.data(), text.size(), 8);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("sound"), juce::String::fromUTF8 ("Caf\xc3\xa9 & A \xe2\x82\xac \xf0\x9d\x84\x9e"));
    EXPECT_EQ (celvane::xml::parse (text.data(), text.size(), 1), nullptr) << "more elements than allowed";

    // 64 attributes per element are read (a chord bank's root has 15), on every element of the text.
    std::string wide = "<a";
    for (int i = 0; i < 64; ++i)
        wide += " b" + std::to_string (i) + "=\"1\"";
    wide = "<root>" + wide + "/>" + wide + "/></root>";
    auto widest = celvane::xml::parse (wide.data(), wide.size(), 8);
    ASSERT_NE (widest, nullptr);
    EXPECT_EQ (widest->getChildElement (1)->getNumAttributes(), 64);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    auto back = celvane::xml::fromBinary (block.getData(), (int) block.getSize(), 8);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (xml.get(), false));
    EXPECT_EQ (celvane::xml::fromBinary (block.getData(), 8, 8), nullptr);
}

TEST (XmlFiles, DecodesReferencesInValuesAsTheParserDoes)
{
    // Values with references are decoded apart from the framework's parser (which copies a value
    // again for each reference); every text here must read exactly as the parser alone reads it.
    const std::string texts[] = {
        "<a b=\"line&#10;break&#13;&#x9;tab\" c='&apos;single&quot; \"quoted\"' d=\"&AMP;&Lt;&gT;&#x1F3B5;\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- \"a quote' &amp; > -->\n"
        "<root x=\"1 &gt; 0\"><![CDATA[\" ' &amp;]]><child y=\"&#233;t&#xE9;\">text &amp; &#65;</child>"
        "<child y=\"plain\" z=\"a&gt;b\"/></root>",
        "<a b=\"&#1114111;\" c=\"\" d=\"x\"><b e=\"&#60;c/&#62;\"></b></a>",
        "<a b=\"1\"><!--> <c d=\"&amp;\"/> --><e f=\"&lt;\"/></a>", // "<!-->" closes nothing
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        const auto expected = juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (expected, nullptr);
        const auto read = celvane::xml::parse (text.data(), text.size(), 8);
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (read->isEquivalentTo (expected.get(), false))
            << read->toString().toStdString() << "\n" << expected->toString().toStdString();
    }

    // A long text's line breaks, as the instrument's writer gives them, come back whole.
    juce::String longText;
    for (int i = 0; i < 65536; ++i)
        longText << "!\n" << "<&\"'>\r\n";
    juce::XmlElement written ("Celvane");
    written.setAttribute ("scale", longText);
    const auto bytes = written.toString().toStdString();
    const auto read = celvane::xml::parse (bytes.data(), bytes.size(), 8);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("scale"), longText);

    // References the instrument never writes, which the parser would take another way, are refused.
    for (const std::string text : { "<a b=\"&#0;\"/>", "<a b=\"&nbsp;\"/>", "<a b=\"&#xD800;\"/>", "<a b=\"&#1114112;\"/>",
                                    "<a b=\"&amp\"/>" })
        EXPECT_EQ (celvane::xml::parse (text.data(), text.size(), 8), nullptr) << text;
}
