// The processor's sound operations and stored state: factory sounds, Inspire, Evolve, comparison
// slots, host sessions and ".clv" files. Everything is checked before anything changes.
#include "CelvaneProcessor.h"

#include "../content/Bank.h"
#include "ExpressionState.h"
#include "../files/UserData.h"
#include "../files/XmlFiles.h"

#include <cstring>
#include <optional>
#include <set>

namespace
{
constexpr int stateFormatVersion = 4;
constexpr double rangeTolerance = 0.0001;
constexpr double largestTrimDb = 30.0;
constexpr int defaultEditorWidth = 980;
constexpr int smallestEditorWidth = 840;
constexpr int largestEditorWidth = 1764;
constexpr int longestSoundName = 120;
constexpr int lastEditorPage = 5;
constexpr juce::int64 largestPatchBytes = celvane::userSounds::largestFileBytes;
// A state holds one element per parameter under its root; room for a few more keeps later
// versions' states readable by this reader's checks.
constexpr int mostStateElements = 1024;
// The largest state this instrument writes: two tuning texts of at most 262,144 characters, each
// written as at most ten bytes ("&#1114111;"), beside a few tens of kilobytes of parameters and
// settings. Anything larger is refused before it is read.
constexpr int mostStateBytes = 8 << 20;
const char* const evolvedSuffix = " / Evolved";
const char* const userSoundName = "User sound";
// The root attribute that marks a host preset made from a factory sound, and its value.
const juce::Identifier presetMark { "preset" };
const char* const factoryPresetKind = "factory";
const char* const userPresetKind = "user";
// The root attribute holding the fingerprint of the values the stored sound was loaded with.
const juce::Identifier originMark { "origin" };

/** A stored fingerprint: sixteen hexadecimal digits, nothing else. */
std::optional<std::uint64_t> readOrigin (const juce::ValueTree& state)
{
    const auto text = state.getProperty (originMark).toString();
    if (text.length() != 16 || ! text.containsOnly ("0123456789abcdef"))
        return {};
    return (std::uint64_t) text.getHexValue64();
}

/** A stored number, strictly: the whole text must parse and be finite. */
bool readNumber (const juce::var& value, double& result)
{
    if (value.isVoid())
        return false;
    if (value.isDouble() || value.isInt() || value.isInt64())
    {
        result = (double) value;
        return std::isfinite (result);
    }
    const auto text = value.toString().trim();
    if (text.isEmpty())
        return false;
    // Saved states use points whatever locale the host has set, so the text is read without the C library.
    const auto number = celvane::parseNumber (text);
    if (! number.has_value())
        return false;
    result = *number;
    return std::isfinite (result);
}

/** A root property that may be missing (then fallback) but must be a finite number when present. */
bool readOptional (const juce::ValueTree& tree, const juce::Identifier& property, double fallback, double& result)
{
    if (! tree.hasProperty (property))
    {
        result = fallback;
        return true;
    }
    return readNumber (tree.getProperty (property), result);
}

juce::ValueTree childWithId (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty ("id", id);
}

/** A stored value inside the parameter's range (with the table's tolerance): the one test every value
    of a state passes, whatever the parameter's own rules add. */
bool withinRange (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    return value >= (double) range.start - rangeTolerance && value <= (double) range.end + rangeTolerance;
}

bool soundValuesValid (const juce::ValueTree& state)
{
    for (const auto& spec : celvane::specs)
    {
        double value = 0.0;
        const auto child = childWithId (state, spec.id);
        if (! child.isValid() || ! readNumber (child.getProperty ("value"), value))
            return false;
        if (value < spec.minimum - rangeTolerance || value > spec.maximum + rangeTolerance)
            return false;
    }
    return true;
}

int validFactoryIndex (const juce::var& stored)
{
    double index = -1.0;
    if (! readNumber (stored, index))
        return -1;
    const auto size = (double) celvane::bank().size();
    return index >= 0.0 && index < size && index == std::floor (index) ? (int) index : -1;
}

void appendParameterChild (juce::ValueTree& state, const juce::String& id, double value)
{
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    state.appendChild (child, nullptr);
}

float fold (float x)
{
    const auto magnitude = std::abs (x);
    return magnitude <= 1.0f ? magnitude : 2.0f - magnitude;
}
} // namespace

bool CelvaneProcessor::holdsEachParameterOnce (const juce::ValueTree& state)
{
    // The parameter state attaches each parameter to the last child carrying its id, whatever that
    // child's type, while the checks find the first: a second copy or a stray child would apply a
    // value no check has seen.
    std::set<juce::String> seen;
    // The session's settings ride beside the parameters, each at most once; their own readers check them.
    int expressions = 0, tunings = 0, plays = 0;
    for (const auto& child : state)
    {
        if ((child.hasType (celvane::expression::type) && ++expressions == 1)
            || (child.hasType (celvane::SessionTuning::type) && ++tunings == 1)
            || (child.hasType (celvane::playstate::type) && ++plays == 1))
            continue;
        const auto id = child.getProperty ("id").toString();
        if (! child.hasType ("PARAM") || child.getNumChildren() != 0 || parameters.getParameter (id) == nullptr
            || ! seen.insert (id).second)
            return false;
    }
    return (int) seen.size() == getParameters().size();
}

void CelvaneProcessor::title (const juce::String& name, int factoryNumber, float trim)
{
    const juce::ScopedLock lock (stateLock);
    currentSoundName = name;
    factoryIndex.store (factoryNumber);
    trimDb.store (trim);
    soundOrigin.store (fingerprint());
    soundRevision.fetch_add (1);
}

std::uint64_t CelvaneProcessor::fingerprint() const
{
    // FNV-1a over the values' bits: equal values give equal prints, whatever way they were set.
    const auto values = readValues();
    std::uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i == celvane::sound::master)
            continue;
        std::uint32_t bits = 0;
        std::memcpy (&bits, &values[i], sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

bool CelvaneProcessor::edited() const { return fingerprint() != soundOrigin.load(); }

juce::String CelvaneProcessor::soundName() const
{
    const juce::ScopedLock lock (stateLock);
    return currentSoundName;
}

void CelvaneProcessor::setAsGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

void CelvaneProcessor::factory (int index)
{
    const auto& sounds = celvane::bank();
    if (index < 0 || index >= (int) sounds.size())
        return;

    const auto& sound = sounds[(size_t) index];
    for (size_t i = 0; i < celvane::specs.size(); ++i)
        if (i != celvane::sound::master)
            setAsGesture (*parameters.getParameter (celvane::specs[i].id), sound.values[i]);

    if ((int) echoSyncValue->load() != 0)
        sequence.set (celvane::echoClock::id, 0.0f); // a factory sound always uses its own echo time

    title (sound.name, index, sound.trimDb);
}

void CelvaneProcessor::inspire()
{
    const int n = (int) celvane::bank().size();
    auto& random = juce::Random::getSystemRandom();
    const int current = factoryIndex.load();
    if (current < 0)
        factory (random.nextInt (n));
    else if (n > 1)
        factory ((current + random.nextInt (n - 1) + 1) % n);
}

void CelvaneProcessor::evolve()
{
    auto& random = juce::Random::getSystemRandom();
    auto amount = [&random] (float scale, float offset) {
        const bool positive = random.nextBool();
        const auto size = scale * random.nextFloat() + offset;
        return positive ? size : -size;
    };
    const auto a1 = amount (0.1f, 0.09f);
    const auto a2 = amount (0.12f, 0.1f);
    const auto a3 = amount (0.08f, 0.06f);

    const std::pair<const char*, float> changes[] = {
        { "spectrum", a1 }, { "cutoff", 0.65f * a1 },
        { "drift", a2 }, { "wander", 0.75f * a2 }, { "period", -0.45f * a2 },
        { "space", a3 }, { "bloom", 0.75f * a3 },
    };
    for (const auto& [id, change] : changes)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (fold (parameter->getValue() + change));
        parameter->endChangeGesture();
    }

    auto name = soundName();
    if (! name.endsWith (evolvedSuffix))
        name += evolvedSuffix;
    title (name, -1, trimDb.load());
}

void CelvaneProcessor::restoreSound (const juce::MemoryBlock& block)
{
    if (block.getSize() > (size_t) mostStateBytes)
        return;
    auto xml = celvane::xml::fromBinary (block.getData(), (int) block.getSize(), mostStateElements);
    if (xml == nullptr)
        return;
    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.hasType (parameters.state.getType()))
        return;

    double trim = 0.0;
    if (! readOptional (state, "trimDb", 0.0, trim) || std::abs (trim) > largestTrimDb)
        return;
    if (! holdsEachParameterOnce (state) || ! soundValuesValid (state))
        return;

    const auto current = readValues();
    for (size_t i = 0; i < celvane::specs.size(); ++i)
    {
        if (i == celvane::sound::master)
            continue;
        double stored = 0.0;
        readNumber (childWithId (state, celvane::specs[i].id).getProperty ("value"), stored);
        if ((float) stored != current[i] || std::isnan (current[i]))
            setAsGesture (*parameters.getParameter (celvane::specs[i].id), (float) stored);
    }

    // Limited as a number before it becomes an int: a huge stored value has no int to convert to.
    double sync = 0.0;
    if (! readNumber (childWithId (state, celvane::echoClock::id).getProperty ("value"), sync))
        sync = 0.0;
    if (sync >= 0.0 && sync < (double) celvane::echoClock::numTimes)
    {
        const int division = (int) sync;
        if (division != (int) echoSyncValue->load())
            sequence.set (celvane::echoClock::id, (float) division);
    }

    const auto name = state.getProperty ("sound", userSoundName).toString();
    title (name, validFactoryIndex (state.getProperty ("factory", -1)), (float) trim);
    if (const auto stored = readOrigin (state))
        soundOrigin.store (*stored);
}

juce::ValueTree CelvaneProcessor::snapshot()
{
    const juce::ScopedLock lock (stateLock);
    auto state = parameters.copyState();
    sequence.snapshotCaptured (state);
    state.setProperty ("version", stateFormatVersion, nullptr);
    state.setProperty ("editorWidth", editorWidth.load(), nullptr);
    state.setProperty ("editorPage", editorPage.load(), nullptr);
    state.setProperty ("sound", currentSoundName, nullptr);
    state.setProperty ("factory", factoryIndex.load(), nullptr);
    state.setProperty ("trimDb", (double) trimDb.load(), nullptr);
    state.setProperty (originMark, juce::String::toHexString ((juce::int64) soundOrigin.load()).paddedLeft ('0', 16), nullptr);
    // Each is left out at its defaults, which is what a session without it means, so such a session
    // still opens in versions without them.
    if (const auto settings = controllers.settings(); ! settings.isDefault())
        state.appendChild (celvane::expression::write (settings, controllers), nullptr);
    if (! sessionTuning.isDefault())
        state.appendChild (sessionTuning.toTree(), nullptr);
    if (const auto play = playSettings(); ! play.isDefault())
        state.appendChild (celvane::playstate::write (play), nullptr);
    return state;
}

bool CelvaneProcessor::restore (juce::ValueTree given, bool full, const juce::String& name)
{
    // Upgrades and checks work on a copy, so a rejected tree leaves even the caller's tree alone.
    auto state = given.createCopy();
    double version = 0.0;
    if (! state.hasType (parameters.state.getType()) || ! readOptional (state, "version", 0.0, version))
        return false;
    if (version != 2.0 && version != 3.0 && version != 4.0)
        return false;

    if (version == 2.0)
    {
        for (int step = 0; step < 32; ++step)
            if (! childWithId (state, celvane::Sequence::id (step, 4)).isValid())
                appendParameterChild (state, celvane::Sequence::id (step, 4), 0.0f);
        if (! childWithId (state, celvane::echoClock::id).isValid())
            appendParameterChild (state, celvane::echoClock::id, 0.0f);
    }
    if (version <= 3.0 && ! childWithId (state, "orbitDepth").isValid())
        appendParameterChild (state, "orbitDepth", 0.0f);

    if (! holdsEachParameterOnce (state) || ! sequence.validState (state))
        return false;

    double trim = 0.0;
    if (! readOptional (state, "trimDb", 0.0, trim) || std::abs (trim) > largestTrimDb)
        return false;

    if (! soundValuesValid (state))
        return false;

    // Checked whole even in a sound file, which never applies them: a damaged one means a damaged file.
    // Older sessions, and sessions at the defaults, have neither child.
    celvane::ExpressionSettings expressionSettings;
    if (const auto stored = state.getChildWithName (celvane::expression::type); stored.isValid()
        && ! celvane::expression::read (stored, controllers, expressionSettings))
        return false;
    celvane::SessionTuning storedTuning;
    if (const auto stored = state.getChildWithName (celvane::SessionTuning::type); stored.isValid()
        && ! celvane::SessionTuning::fromTree (stored, storedTuning))
        return false;
    celvane::PlaySettings storedPlay;
    if (const auto stored = state.getChildWithName (celvane::playstate::type); stored.isValid()
        && ! celvane::playstate::read (stored, storedPlay))
        return false;

    for (int tone = 2; tone <= 8; ++tone)
    {
        double gap = -1.0;
        const auto child = childWithId (state, "chordGap" + juce::String (tone));
        if (! readNumber (child.getProperty ("value", -1), gap) || gap < 0.0 || gap > 30.0)
            return false;
    }

    // A host preset sets every parameter, but a musician browsing the host's list keeps the session's
    // learned controllers, tuning, play settings and window size.
    const auto presetKind = state.getProperty (presetMark).toString();
    const bool sessionStays = ! full || presetKind == factoryPresetKind || presetKind == userPresetKind;

    int factoryNumber = -1;
    auto soundTitle = name;
    if (full)
    {
        factoryNumber = validFactoryIndex (state.getProperty ("factory", -1));
        soundTitle = state.getProperty ("sound", userSoundName).toString();
    }

    for (auto* parameter : getParameters())
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        if (choice == nullptr)
            continue;
        double value = -1.0;
        const auto child = childWithId (state, choice->getParameterID());
        if (! readNumber (child.getProperty ("value", -1), value) || value != std::floor (value)
            || value < 0.0 || value >= (double) choice->choices.size())
            return false;
    }

    // The tree applied holds exactly the numbers checked, one child per parameter in the stored
    // order and nothing else: unknown attributes and text never reach later saves.
    juce::ValueTree applied (state.getType());
    for (const auto& child : state)
    {
        if (child.hasType (celvane::expression::type) || child.hasType (celvane::SessionTuning::type)
            || child.hasType (celvane::playstate::type))
            continue;
        const auto id = child.getProperty ("id").toString();
        double value = 0.0;
        if (! readNumber (child.getProperty ("value"), value) || ! withinRange (*parameters.getParameter (id), value))
            return false;
        if (! full && id == celvane::specs[celvane::sound::master].id)
            value = soundValuePointers[celvane::sound::master]->load(); // a sound file keeps the session's level
        appendParameterChild (applied, id, value);
    }

    if (! sessionStays)
    {
        double width = defaultEditorWidth;
        if (! readOptional (state, "editorWidth", defaultEditorWidth, width))
            width = defaultEditorWidth;
        // Limited as a number first: a width such as 1e308 has no int to convert to.
        width = juce::jlimit ((double) smallestEditorWidth, (double) largestEditorWidth, width);
        editorWidth.store ((int) width);
        // Sessions from before it, and any value that names no page, open on Steps as a new window does.
        double shownPage = stepsPage;
        if (! readOptional (state, "editorPage", stepsPage, shownPage) || shownPage != std::floor (shownPage)
            || shownPage < 0.0 || shownPage > (double) lastEditorPage)
            shownPage = stepsPage;
        editorPage.store ((int) shownPage);
        controllers.apply (expressionSettings);
        setPlay (storedPlay);
    }

    sequence.clearCaptured();
    parameters.replaceState (applied);
    title (soundTitle.substring (0, longestSoundName), factoryNumber, (float) trim);
    // A session keeps its sound's edited mark; a sound file opens unedited.
    if (const auto stored = readOrigin (state); stored && full)
        soundOrigin.store (*stored);
    juce::String unused;
    if (! sessionStays)
        retune (storedTuning, unused); // cannot fail: fromTree has read both texts
    return true;
}

void CelvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = snapshot().createXml())
        copyXmlToBinary (*xml, destData);
}

void CelvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes > mostStateBytes)
        return;
    if (auto xml = celvane::xml::fromBinary (data, sizeInBytes, mostStateElements))
        restore (juce::ValueTree::fromXml (*xml), true, {});
}

juce::MemoryBlock CelvaneProcessor::factoryPreset (int index)
{
    CelvaneProcessor instance;
    instance.factory (index);
    auto state = instance.snapshot();
    state.setProperty (presetMark, factoryPresetKind, nullptr);
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock CelvaneProcessor::userPreset (const juce::File& soundFile)
{
    CelvaneProcessor instance;
    juce::MemoryBlock block;
    if (! instance.readPatch (soundFile))
        return block;
    auto state = instance.snapshot();
    state.setProperty (presetMark, userPresetKind, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, block);
    return block;
}

juce::File CelvaneProcessor::library()
{
    return celvane::userData::soundsFolder();
}

bool CelvaneProcessor::writePatch (const juce::File& file, const celvane::userSounds::Details& details)
{
    auto state = snapshot();
    // The MIDI settings, the tuning and the play settings belong to the session, not to the sound.
    state.removeChild (state.getChildWithName (celvane::expression::type), nullptr);
    state.removeChild (state.getChildWithName (celvane::SessionTuning::type), nullptr);
    state.removeChild (state.getChildWithName (celvane::playstate::type), nullptr);
    state.setProperty ("sound", file.getFileNameWithoutExtension(), nullptr);
    state.setProperty ("factory", -1, nullptr);
    state.removeProperty (originMark, nullptr); // a file always opens as its own, unedited sound
    auto xml = state.createXml();
    if (xml == nullptr)
        return false;
    celvane::userSounds::writeDetails (*xml, details);

    if (! celvane::xml::writeFile (*xml, file))
        return false;

    title (file.getFileNameWithoutExtension(), -1, trimDb.load());
    return true;
}

bool CelvaneProcessor::readPatch (const juce::File& file)
{
    auto xml = celvane::xml::parseFile (file, largestPatchBytes, mostStateElements);
    if (xml == nullptr)
        return false;
    return restore (juce::ValueTree::fromXml (*xml), false, file.getFileNameWithoutExtension());
}
