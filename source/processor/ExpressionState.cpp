// Reading and writing the session's MIDI settings; the reader checks the whole child before it answers.
#include "ExpressionState.h"

namespace celvane::expression
{
namespace
{
    // Turns the MIDI settings into one tree child and back. Writing stores the mode and both bend
    // ranges, then one entry per learned parameter, keyed by the id the map gives so that it does
    // not depend on the parameter's index. Reading looks those ids up again through the map and
    // fills a local copy, which reaches the caller after the last check has passed.
    const juce::Identifier mpeAttribute { "mpe" }, memberRangeAttribute { "memberBendRange" },
        rangeAttribute { "bendRange" }, learnType { "LEARN" }, parameterAttribute { "parameter" },
        controllerAttribute { "controller" };

    // Indexed by the value of the Mpe enumerator: write looks a name up by it and read casts the
    // index back, so the order must match the enumeration.
    const char* const mpeNames[] { "off", "on", "follow" };

    /** A whole number written as plain digits (at most three: every stored number is below 1000). */
    bool readSmallInteger (const juce::var& value, int lowest, int highest, int& result)
    {
        // Going through text accepts a number held as an integer or as a string. The digit test
        // refuses "-1", "4.0" and " 7", and three digits cannot overflow the conversion; "007"
        // passes as 7.
        const auto text = value.toString();
        if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
            return false;
        const int n = text.getIntValue();
        if (n < lowest || n > highest)
            return false;
        result = n;
        return true;
    }

    bool readRange (const juce::ValueTree& child, const juce::Identifier& name, int fallback, int& result)
    {
        // A missing attribute means the default, while one that is present but empty is refused by
        // the digit test.
        if (! child.hasProperty (name))
        {
            result = fallback;
            return true;
        }
        return readSmallInteger (child.getProperty (name), 0, ExpressionSettings::largestBendRange, result);
    }
} // namespace

juce::ValueTree write (const ExpressionSettings& settings, const ControllerMap& map)
{
    juce::ValueTree child (type);
    child.setProperty (mpeAttribute, mpeNames[(int) settings.mpe], nullptr);
    child.setProperty (memberRangeAttribute, settings.memberBendRange, nullptr);
    child.setProperty (rangeAttribute, settings.bendRange, nullptr);
    for (int i = 0; i < map.numParameters(); ++i)
    {
        if (settings.learned[(size_t) i] < 0)
            continue;
        juce::ValueTree entry (learnType);
        entry.setProperty (parameterAttribute, map.idOf (i), nullptr);
        entry.setProperty (controllerAttribute, (int) settings.learned[(size_t) i], nullptr);
        child.appendChild (entry, nullptr);
    }
    return child;
}

bool read (const juce::ValueTree& child, const ControllerMap& map, ExpressionSettings& result)
{
    if (! child.hasType (type))
        return false;
    for (int i = 0; i < child.getNumProperties(); ++i)
    {
        const auto name = child.getPropertyName (i);
        if (name != mpeAttribute && name != memberRangeAttribute && name != rangeAttribute)
            return false;
    }

    ExpressionSettings read;
    if (child.hasProperty (mpeAttribute))
    {
        const auto text = child.getProperty (mpeAttribute).toString();
        // Stays -1 when no name matches; the comparison is case-sensitive, so "On" refuses the
        // child.
        int found = -1;
        for (int m = 0; m < 3; ++m)
            if (text == mpeNames[m])
                found = m;
        if (found < 0)
            return false;
        read.mpe = (ExpressionSettings::Mpe) found;
    }
    if (! readRange (child, memberRangeAttribute, ExpressionSettings::defaultMemberBendRange, read.memberBendRange)
        || ! readRange (child, rangeAttribute, ExpressionSettings::defaultBendRange, read.bendRange))
        return false;

    // Each parameter once, so the entries are bounded by the parameter count.
    if (child.getNumChildren() > map.numParameters())
        return false;
    for (const auto& entry : child)
    {
        if (! entry.hasType (learnType) || entry.getNumChildren() != 0 || entry.getNumProperties() != 2)
            return false;
        // The index is tested before it is used as a subscript. A filled slot means a repeated
        // parameter: entries giving one parameter controllers 20 and then 21 fail at the second,
        // because the slot already holds 20. Two parameters may share a controller. A misnamed
        // attribute reads as empty text and fails here too.
        const int index = map.indexOf (entry.getProperty (parameterAttribute).toString());
        int controller = -1;
        if (index < 0 || read.learned[(size_t) index] >= 0
            || ! readSmallInteger (entry.getProperty (controllerAttribute), 0, 127, controller)
            || ! ControllerMap::learnable (controller))
            return false;
        read.learned[(size_t) index] = (std::int8_t) controller;
    }

    result = read;
    return true;
}
} // namespace celvane::expression
