// The learn menu's items and what they do to the processor's controller map.
#include "ControllerLearning.h"

#include "../processor/CelvaneProcessor.h"

namespace celvane
{
namespace
{
    // Each entry is added to memberRangeItem to make an item id, so it must lie between 1 and
    // ExpressionSettings::largestBendRange, or learnMenuChosen will not recognise the pick. A
    // current range that is not listed here simply shows no tick.
    const int memberRanges[] { 12, 24, 36, 48, 60, 96 };
    const int bendRanges[] { 1, 2, 3, 5, 7, 12, 24, 48 };
} // namespace

// Looked up afresh on each call and never stored. Null when the control sits outside a plug-in
// editor or the editor belongs to another kind of processor; callers must check.
CelvaneProcessor* LearnableControl::findProcessor()
{
    auto* editor = learnComponent().findParentComponentOfClass<juce::AudioProcessorEditor>();
    return editor != nullptr ? dynamic_cast<CelvaneProcessor*> (editor->getAudioProcessor()) : nullptr;
}

bool LearnableControl::opensLearnMenu (const juce::MouseEvent& e) const
{
    return learnId.isNotEmpty() && (e.mods.isPopupMenu() || e.mods.isCtrlDown());
}

juce::PopupMenu LearnableControl::learnMenu()
{
    juce::PopupMenu menu;
    auto* processor = findProcessor();
    if (processor == nullptr || learnId.isEmpty())
        return menu;

    auto& map = processor->controllers;
    const int index = map.indexOf (learnId);
    const int controller = map.learnedController (index);
    // The index test comes first because -1 is also what learnMenuChosen passes to learn to stop
    // waiting: a parameter the map does not know must not look like the one being learned.
    const bool waiting = index >= 0 && map.learning() == index;
    menu.addItem (learnItem, "Learn MIDI controller", index >= 0, waiting);
    menu.addItem (forgetItem, "Forget MIDI controller", controller >= 0);
    // These lines only inform: they are disabled, and their id of -1 is one that learnMenuChosen
    // ignores.
    if (waiting)
        menu.addItem (-1, "Move a knob, fader or pedal", false);
    else if (controller >= 0)
        menu.addItem (-1, "CC " + juce::String (controller), false);

    const auto settings = map.settings();
    juce::PopupMenu mpe;
    mpe.addItem (mpeFollowItem, "Follow the controller", true, settings.mpe == ExpressionSettings::Mpe::follow);
    mpe.addItem (mpeOnItem, "On", true, settings.mpe == ExpressionSettings::Mpe::on);
    mpe.addItem (mpeOffItem, "Off", true, settings.mpe == ExpressionSettings::Mpe::off);
    mpe.addSeparator();
    // The id carries the value: 48 semitones becomes 100 + 48 = 148, and learnMenuChosen subtracts
    // the base again.
    for (int semitones : memberRanges)
        mpe.addItem (memberRangeItem + semitones, "Note bend " + juce::String (semitones) + " semitones", true,
                     settings.memberBendRange == semitones);
    juce::PopupMenu bend;
    for (int semitones : bendRanges)
        bend.addItem (bendRangeItem + semitones, juce::String (semitones) + (semitones == 1 ? " semitone" : " semitones"),
                      true, settings.bendRange == semitones);
    menu.addSeparator();
    menu.addSubMenu ("MPE", mpe);
    menu.addSubMenu ("Pitch-bend range", bend);
    return menu;
}

// The menu is asynchronous, so the processor, index and settings are read again here rather than
// kept from when it opened.
void LearnableControl::learnMenuChosen (int itemId)
{
    auto* processor = findProcessor();
    if (processor == nullptr || itemId <= 0)
        return;
    auto& map = processor->controllers;
    const int index = map.indexOf (learnId);
    const auto settings = map.settings();

    // Ids are decoded by range. The MPE items rely on Mpe counting off, on, follow from 0: id 12
    // gives 12 - 10 = 2, follow. Id 148 sets a note bend of 48, id 312 a pitch bend of 12.
    // setBendRanges takes both ranges, so the one not picked is passed back from the current
    // settings.
    if (itemId == learnItem)
        map.learn (map.learning() == index ? -1 : index); // a second pick stops waiting
    else if (itemId == forgetItem)
        map.forget (index);
    else if (itemId >= mpeOffItem && itemId <= mpeFollowItem)
        map.setMpe ((ExpressionSettings::Mpe) (itemId - mpeOffItem));
    else if (itemId > memberRangeItem && itemId <= memberRangeItem + ExpressionSettings::largestBendRange)
        map.setBendRanges (itemId - memberRangeItem, settings.bendRange);
    else if (itemId > bendRangeItem && itemId <= bendRangeItem + ExpressionSettings::largestBendRange)
        map.setBendRanges (settings.memberBendRange, itemId - bendRangeItem);
}

juce::PopupMenu::Options LearnableControl::learnMenuOptions (juce::Point<int> screenPosition)
{
    // The component still owns the menu (it closes with the window); only the place is the pointer's.
    return juce::PopupMenu::Options()
        .withTargetComponent (&learnComponent())
        .withTargetScreenArea (juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1));
}

void LearnableControl::showLearnMenu (juce::Point<int> screenPosition)
{
    auto menu = learnMenu();
    if (menu.getNumItems() == 0)
        return;
    // The callback also holds a plain this, which dies with the component; the safe pointer tells
    // whether it may still be used. Dismissing the menu gives 0, which learnMenuChosen ignores.
    juce::Component::SafePointer<juce::Component> control (&learnComponent());
    menu.showMenuAsync (learnMenuOptions (screenPosition),
                        [this, control] (int result) {
                            if (control != nullptr)
                                learnMenuChosen (result);
                        });
}
} // namespace celvane
