// Expressive zones, bend ranges and learned controllers: settings on the message thread, their effect on
// the audio thread, shared only through atomics.
#include "ControllerMap.h"

#include "../engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace celvane
{
namespace
{
    constexpr int numChannels = 16;
    constexpr int nothingSelected = 127; // the null parameter number
    constexpr int allMembers = 15;
    // Parameter numbers (registered): pitch-bend sensitivity and the zone configuration message.
    constexpr int bendSensitivity = 0;
    constexpr int zoneConfiguration = 6;
    // Controllers the parameter-number protocol and the zones use.
    constexpr int dataEntry = 6, dataEntryFine = 38, dataIncrement = 96, dataDecrement = 97;
    constexpr int nonRegisteredLsb = 98, nonRegisteredMsb = 99, registeredLsb = 100, registeredMsb = 101;
    constexpr int slideController = 74;
    constexpr int resetAllControllers = 121;
    // A learned control picks the controller up once it comes within one controller step of it.
    constexpr float pickUpDistance = 1.0f / 127.0f + 1.0e-6f;
    constexpr float movedElsewhere = 1.0e-5f;
    constexpr float nothingPending = -1.0f;
    // Often enough that a dial follows a hardware knob smoothly.
    constexpr int handOverHz = 30;
} // namespace

bool ExpressionSettings::isDefault() const
{
    return mpe == Mpe::follow && memberBendRange == defaultMemberBendRange && bendRange == defaultBendRange
           && std::all_of (learned.begin(), learned.end(), [] (std::int8_t c) { return c < 0; });
}

std::array<std::int8_t, ExpressionSettings::maxParameters> ExpressionSettings::filled()
{
    std::array<std::int8_t, maxParameters> none {};
    none.fill (-1);
    return none;
}

ControllerMap::ControllerMap (juce::AudioProcessorValueTreeState& given) : state (given)
{
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && (int) parameters.size() < ExpressionSettings::maxParameters)
        {
            jassert (ranged->getParameterIndex() == (int) parameters.size());
            parameters.push_back (ranged);
            rawValues.push_back (state.getRawParameterValue (ranged->getParameterID()));
            jassert (rawValues.back() != nullptr);
            ranged->addListener (this);
        }
    jassert ((int) parameters.size() == state.processor.getParameters().size());
    for (auto& c : learned)
        c.store (-1, std::memory_order_relaxed);
    for (auto& value : pending)
        value.store (-1.0f, std::memory_order_relaxed);
    selectedMsb.fill (nothingSelected);
    selectedLsb.fill (nothingSelected);
    lastValue.fill (-1.0f);
    controllerOf.fill (-1);
    resetRanges();
    startTimerHz (handOverHz);
}

ControllerMap::~ControllerMap()
{
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

bool ControllerMap::learnable (int controller) noexcept
{
    switch (controller)
    {
        case 0: case 32: // bank select
        case dataEntry: case dataEntryFine: case dataIncrement: case dataDecrement:
        case nonRegisteredLsb: case nonRegisteredMsb: case registeredLsb: case registeredMsb:
            return false;
        default:
            return controller > 0 && controller < 120;
    }
}

//==============================================================================
ExpressionSettings ControllerMap::settings() const
{
    ExpressionSettings s;
    s.mpe = (ExpressionSettings::Mpe) mpeMode.load();
    s.memberBendRange = memberRange.load();
    s.bendRange = otherRange.load();
    for (int i = 0; i < numParameters(); ++i)
        s.learned[(size_t) i] = (std::int8_t) learnedController (i);
    return s;
}

void ControllerMap::apply (const ExpressionSettings& s)
{
    learningTarget.store (-1);
    // A restored session wins over a knob's value that was not handed over yet.
    for (auto& value : pending)
        value.store (nothingPending);
    for (int i = 0; i < ExpressionSettings::maxParameters; ++i)
    {
        const int c = i < numParameters() ? s.learned[(size_t) i] : -1;
        learned[(size_t) i].store (learnable (c) ? c : -1);
    }
    mpeMode.store ((int) s.mpe);
    memberRange.store (std::clamp (s.memberBendRange, 0, ExpressionSettings::largestBendRange));
    otherRange.store (std::clamp (s.bendRange, 0, ExpressionSettings::largestBendRange));
    mapRevision.fetch_add (1);
    settingsRevision.fetch_add (1);
}

void ControllerMap::setMpe (ExpressionSettings::Mpe m)
{
    mpeMode.store ((int) m);
    settingsRevision.fetch_add (1);
}

void ControllerMap::setBendRanges (int memberSemitones, int otherSemitones)
{
    memberRange.store (std::clamp (memberSemitones, 0, ExpressionSettings::largestBendRange));
    otherRange.store (std::clamp (otherSemitones, 0, ExpressionSettings::largestBendRange));
    settingsRevision.fetch_add (1);
}

void ControllerMap::learn (int parameterIndex)
{
    learningTarget.store (parameterIndex >= 0 && parameterIndex < numParameters() ? parameterIndex : -1);
}

void ControllerMap::forget (int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= numParameters())
        return;
    int waiting = parameterIndex;
    learningTarget.compare_exchange_strong (waiting, -1);
    learned[(size_t) parameterIndex].store (-1);
    mapRevision.fetch_add (1);
}

void ControllerMap::handOver()
{
    for (int i = 0; i < numParameters(); ++i)
    {
        auto& waiting = pending[(size_t) i];
        auto value = waiting.load();
        if (value < 0.0f)
            continue;
        handOvers.fetch_add (1);
        for (;;)
        {
            auto* parameter = parameters[(size_t) i];
            parameter->setValueNotifyingHost (value);
            // The state's tree: the value tree state skips it when the raw value already holds the
            // value, and a saved session would keep the old one.
            if (auto child = state.state.getChildWithProperty ("id", parameter->getParameterID()); child.isValid())
                child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
            // The audio thread may have moved on meanwhile, and the lines above may have put this older
            // value back into the raw value: then the newer one goes through the same way.
            if (waiting.compare_exchange_strong (value, nothingPending) || value < 0.0f)
                break;
        }
        handOvers.fetch_add (1);
    }
}

void ControllerMap::parameterValueChanged (int parameterIndex, float)
{
    // Someone else moved the parameter (a dial, a sound, the host) after a controller did: the newer
    // change wins, so the controller's value is not handed over on top of it.
    if ((handOvers.load() & 1u) == 0 && parameterIndex >= 0 && parameterIndex < numParameters())
        pending[(size_t) parameterIndex].store (nothingPending);
}

int ControllerMap::learnedController (int parameterIndex) const noexcept
{
    if (parameterIndex < 0 || parameterIndex >= numParameters())
        return -1;
    return learned[(size_t) parameterIndex].load (std::memory_order_relaxed);
}

int ControllerMap::indexOf (const juce::String& parameterId) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getParameterID() == parameterId)
            return (int) i;
    return -1;
}

juce::String ControllerMap::idOf (int parameterIndex) const
{
    return parameterIndex >= 0 && parameterIndex < numParameters() ? parameters[(size_t) parameterIndex]->getParameterID() : juce::String();
}

//==============================================================================
bool ControllerMap::isMember (int channel) const noexcept
{
    return managerOf (channel) >= 0;
}

bool ControllerMap::inZone (int channel) const noexcept
{
    if (isMember (channel))
        return true;
    for (int c = 0; c < numChannels; ++c)
        if (managerOf (c) == channel)
            return true;
    return false;
}

int ControllerMap::managerOf (int channel) const noexcept
{
    if (mode == ExpressionSettings::Mpe::off)
        return -1;
    int lower = lowerMembers, upper = upperMembers;
    if (mode == ExpressionSettings::Mpe::on && ! zonesReceived)
    {
        // MPE switched on by hand before the controller said anything: the whole lower zone.
        lower = allMembers;
        upper = 0;
    }
    if (channel >= 1 && channel <= lower)
        return 0;
    if (channel <= numChannels - 2 && channel >= numChannels - 1 - upper)
        return numChannels - 1;
    return -1;
}

void ControllerMap::resetRanges() noexcept
{
    for (int c = 0; c < numChannels; ++c)
        ranges[(size_t) c] = (float) (isMember (c) ? memberRange.load (std::memory_order_relaxed) : otherRange.load (std::memory_order_relaxed));
}

void ControllerMap::pushRouting (Engine& engine) noexcept
{
    bool anyZone = false;
    for (int c = 0; c < numChannels; ++c)
    {
        const int manager = managerOf (c);
        anyZone = anyZone || manager >= 0;
        engine.route (c, manager, ranges[(size_t) c]);
    }
    zonesActive.store (anyZone, std::memory_order_relaxed);
}

void ControllerMap::beginBlock (Engine& engine) noexcept
{
    if (const auto revision = settingsRevision.load (std::memory_order_acquire); revision != seenSettings)
    {
        seenSettings = revision;
        mode = (ExpressionSettings::Mpe) std::clamp (mpeMode.load (std::memory_order_relaxed), 0, 2);
        resetRanges();
        pushRouting (engine);
    }
    if (const auto revision = mapRevision.load (std::memory_order_acquire); revision != seenMap)
    {
        seenMap = revision;
        rebuildLookup();
    }
}

void ControllerMap::rebuildLookup() noexcept
{
    // A counting sort of the parameters by their controller; allocation-free on the audio thread.
    std::array<std::int16_t, 129> counts {};
    for (int i = 0; i < numParameters(); ++i)
    {
        int c = learned[(size_t) i].load (std::memory_order_relaxed);
        c = c >= 0 && c < 128 ? c : -1;
        // A control keeps its pick-up unless its controller changed.
        if (c != controllerOf[(size_t) i])
            engaged[(size_t) i] = false;
        controllerOf[(size_t) i] = (std::int8_t) c;
        if (c >= 0)
            ++counts[(size_t) c + 1];
    }
    for (int c = 0; c < 128; ++c)
        counts[(size_t) c + 1] = (std::int16_t) (counts[(size_t) c + 1] + counts[(size_t) c]);
    firstOf = counts;
    for (int i = 0; i < numParameters(); ++i)
        if (const int c = controllerOf[(size_t) i]; c >= 0)
            byController[(size_t) counts[(size_t) c]++] = (std::int16_t) i;
}

void ControllerMap::drive (int controller, float value) noexcept
{
    const float previous = lastValue[(size_t) controller];
    for (int k = firstOf[(size_t) controller]; k < firstOf[(size_t) controller + 1]; ++k)
    {
        const int index = byController[(size_t) k];
        const auto* parameter = parameters[(size_t) index];
        auto& raw = *rawValues[(size_t) index];
        auto& waiting = pending[(size_t) index];
        const auto handOversBefore = handOvers.load();
        const float current = parameter->convertTo0to1 (raw.load());
        // A hand-over running meanwhile may have put one of our own older values back for a moment.
        const bool maybeOurs = (handOversBefore & 1u) != 0 || handOvers.load() != handOversBefore;
        // Soft take-over: a control someone else moved (a dial, a sound, the host) waits until the
        // controller reaches it or passes it, so it never jumps.
        if (engaged[(size_t) index] && ! maybeOurs && std::abs (current - lastSet[(size_t) index]) > movedElsewhere)
            engaged[(size_t) index] = false;
        if (! engaged[(size_t) index])
            engaged[(size_t) index] = std::abs (value - current) <= pickUpDistance
                                      || (previous >= 0.0f && ((previous - current) * (value - current) <= 0.0f
                                                               || std::abs (previous - current) <= pickUpDistance));
        if (! engaged[(size_t) index])
            continue;
        const float plain = parameter->convertFrom0to1 (value);
        lastSet[(size_t) index] = parameter->convertTo0to1 (plain); // the host hears the legal value
        if (plain != raw.load (std::memory_order_relaxed))
        {
            // Pending first: a hand-over that finishes after this store sees it and comes back for it.
            waiting.store (lastSet[(size_t) index]);
            raw.store (plain);
        }
    }
    lastValue[(size_t) controller] = value;
}

bool ControllerMap::controller (int channel, int number, int value, Engine& engine) noexcept
{
    if (channel < 0 || channel >= numChannels || number < 0 || number > 127)
        return false;
    const float normalised = (float) std::clamp (value, 0, 127) / 127.0f;

    if (learnable (number))
    {
        if (const int target = learningTarget.load (std::memory_order_relaxed); target >= 0)
        {
            learningTarget.store (-1);
            learned[(size_t) target].store (number);
            mapRevision.fetch_add (1);
            rebuildLookup();
            seenMap = mapRevision.load();
            lastValue[(size_t) number] = normalised; // the control picks up from the next movement on
            return true;
        }
        if (firstOf[(size_t) number + 1] > firstOf[(size_t) number])
        {
            drive (number, normalised);
            return true;
        }
    }

    switch (number)
    {
        case registeredMsb:
            selectedMsb[(size_t) channel] = value;
            return true;
        case registeredLsb:
            selectedLsb[(size_t) channel] = value;
            return true;
        case nonRegisteredMsb:
        case nonRegisteredLsb:
            // Data entry now belongs to a parameter this instrument does not know.
            selectedMsb[(size_t) channel] = selectedLsb[(size_t) channel] = nothingSelected;
            return true;
        case dataEntry:
            dataMsb[(size_t) channel] = value;
            parameterNumber (channel, engine);
            return true;
        case dataEntryFine:
            // Cents of a bend range; only the pitch-bend sensitivity uses them here.
            if (selectedMsb[(size_t) channel] == 0 && selectedLsb[(size_t) channel] == bendSensitivity)
                setBendRange (channel, (float) dataMsb[(size_t) channel] + (float) value / 100.0f, engine);
            return true;
        case dataIncrement:
        case dataDecrement:
            return true;
        case slideController:
            if (! inZone (channel))
                return false;
            // 64 is the centre a controller sends for an untouched slide: exactly neutral.
            engine.slide (channel, value <= 64 ? (float) value / 128.0f : 0.5f + (float) (value - 64) / 126.0f);
            return true;
        case resetAllControllers:
            selectedMsb[(size_t) channel] = selectedLsb[(size_t) channel] = nothingSelected;
            return false;
        default:
            return false;
    }
}

void ControllerMap::parameterNumber (int channel, Engine& engine) noexcept
{
    if (selectedMsb[(size_t) channel] != 0)
        return;
    const int data = dataMsb[(size_t) channel];
    if (selectedLsb[(size_t) channel] == bendSensitivity)
    {
        setBendRange (channel, (float) data, engine);
    }
    else if (selectedLsb[(size_t) channel] == zoneConfiguration && (channel == 0 || channel == numChannels - 1))
    {
        configureZone (channel, std::min (data, allMembers), engine);
    }
}

void ControllerMap::setBendRange (int channel, float semitones, Engine& engine) noexcept
{
    semitones = std::min (semitones, (float) ExpressionSettings::largestBendRange);
    // A zone's members share one range: the message on any of them sets them all.
    if (isMember (channel))
    {
        for (int c = 0; c < numChannels; ++c)
            if (managerOf (c) == managerOf (channel))
                ranges[(size_t) c] = semitones;
    }
    else
    {
        ranges[(size_t) channel] = semitones;
    }
    pushRouting (engine);
}

void ControllerMap::configureZone (int channel, int members, Engine& engine) noexcept
{
    if (mode == ExpressionSettings::Mpe::off)
        return;
    // Two zones never share a channel: the zone configured last keeps its size and the other shrinks.
    if (channel == 0)
    {
        lowerMembers = members;
        upperMembers = std::max (0, std::min (upperMembers, allMembers - 1 - members));
    }
    else
    {
        upperMembers = members;
        lowerMembers = std::max (0, std::min (lowerMembers, allMembers - 1 - members));
    }
    zonesReceived = true;
    // A new layout starts from the default ranges, as the controller expects before it sends its own.
    resetRanges();
    pushRouting (engine);
}
} // namespace celvane
