// Reading and writing the session's play settings; the reader checks the whole child before it answers.
#include "PlayState.h"

#include "../sequence/Sequence.h"

#include <cmath>

namespace celvane::playstate
{
namespace
{
    // Stores the play settings as their differences from a default PlaySettings, and reads them
    // back over another default one. An absent attribute therefore means the default, and a child
    // without attributes is a valid result of writing. The settings pass through bounded() in both
    // directions, and the caller's result is assigned once every attribute has been accepted.
    const juce::Identifier voiceModeAttribute { "voiceMode" }, glideAttribute { "glideSeconds" },
        glideModeAttribute { "glideMode" }, voicesAttribute { "voices" }, curveAttribute { "velocityCurve" },
        fixedAttribute { "fixedVelocity" }, a4Attribute { "a4Hz" };

    // A stored number is short text: anything longer is no number this writer made.
    constexpr int longestNumberText = 24;

    // The position of the matching name is cast to the enumeration, so names must follow its
    // order. An absent attribute succeeds and leaves result at the value the caller put there.
    template <typename Choice, std::size_t count>
    bool readChoice (const juce::ValueTree& child, const juce::Identifier& name, const char* const (&names)[count], Choice& result)
    {
        if (! child.hasProperty (name))
            return true;
        const auto text = child.getProperty (name).toString();
        for (std::size_t i = 0; i < count; ++i)
            if (text == names[i])
            {
                result = (Choice) i;
                return true;
            }
        return false;
    }

    // Both limits are inclusive, and result keeps the caller's value when the attribute is absent
    // or refused. With whole set, 8.5 is refused because it differs from its floor, 8.
    bool readNumber (const juce::ValueTree& child, const juce::Identifier& name, double lowest, double highest, bool whole, double& result)
    {
        if (! child.hasProperty (name))
            return true;
        const auto text = child.getProperty (name).toString().trim();
        if (text.isEmpty() || text.length() > longestNumberText)
            return false;
        // Saved with points whatever the host's locale, so read without the C library.
        const auto number = parseNumber (text);
        // The finite test is needed besides the range: NaN compares false with both limits and
        // would otherwise pass them.
        if (! number.has_value() || ! std::isfinite (*number) || *number < lowest || *number > highest
            || (whole && *number != std::floor (*number)))
            return false;
        result = *number;
        return true;
    }
} // namespace

juce::ValueTree write (const PlaySettings& given)
{
    // The bounded copy is what gets compared and stored, so an out-of-range input is saved as the
    // value it is limited to.
    const auto s = given.bounded();
    const PlaySettings d;
    juce::ValueTree child (type);
    if (s.voiceMode != d.voiceMode)
        child.setProperty (voiceModeAttribute, voiceModeNames[(int) s.voiceMode], nullptr);
    if (s.glideSeconds != d.glideSeconds)
        child.setProperty (glideAttribute, (double) s.glideSeconds, nullptr);
    if (s.glideMode != d.glideMode)
        child.setProperty (glideModeAttribute, glideModeNames[(int) s.glideMode], nullptr);
    if (s.voices != d.voices)
        child.setProperty (voicesAttribute, s.voices, nullptr);
    if (s.velocityCurve != d.velocityCurve)
        child.setProperty (curveAttribute, velocityCurveNames[(int) s.velocityCurve], nullptr);
    if (s.fixedVelocity != d.fixedVelocity)
        child.setProperty (fixedAttribute, s.fixedVelocity, nullptr);
    if (s.a4Hz != d.a4Hz)
        child.setProperty (a4Attribute, (double) s.a4Hz, nullptr);
    return child;
}

bool read (const juce::ValueTree& child, PlaySettings& result)
{
    if (! child.hasType (type) || child.getNumChildren() != 0)
        return false;
    // An unknown attribute refuses the whole child instead of being dropped silently.
    for (int i = 0; i < child.getNumProperties(); ++i)
    {
        const auto name = child.getPropertyName (i);
        if (name != voiceModeAttribute && name != glideAttribute && name != glideModeAttribute && name != voicesAttribute
            && name != curveAttribute && name != fixedAttribute && name != a4Attribute)
            return false;
    }

    PlaySettings s;
    // readNumber works in doubles, so the numeric settings go through temporaries. They start from
    // the defaults because an absent attribute leaves them alone.
    double glide = s.glideSeconds, voices = s.voices, fixed = s.fixedVelocity, a4 = s.a4Hz;
    // The chain stops at the first refusal and may leave s partly filled, which does no harm
    // because s is local.
    if (! readChoice (child, voiceModeAttribute, voiceModeNames, s.voiceMode)
        || ! readChoice (child, glideModeAttribute, glideModeNames, s.glideMode)
        || ! readChoice (child, curveAttribute, velocityCurveNames, s.velocityCurve)
        || ! readNumber (child, glideAttribute, 0.0, PlaySettings::longestGlideSeconds, false, glide)
        || ! readNumber (child, voicesAttribute, PlaySettings::fewestVoices, PlaySettings::mostVoices, true, voices)
        || ! readNumber (child, fixedAttribute, PlaySettings::lowestVelocity, PlaySettings::highestVelocity, true, fixed)
        || ! readNumber (child, a4Attribute, PlaySettings::lowestA4Hz, PlaySettings::highestA4Hz, false, a4))
        return false;
    s.glideSeconds = (float) glide;
    // The reader has already required whole numbers for the voices and the fixed velocity, so
    // these casts drop no fraction.
    s.voices = (int) voices;
    s.fixedVelocity = (int) fixed;
    s.a4Hz = (float) a4;
    result = s.bounded();
    return true;
}
} // namespace celvane::playstate
