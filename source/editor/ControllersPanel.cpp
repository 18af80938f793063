// The overview of learned controllers: its rows, their Forget buttons and the overlay's opening and closing.
#include "ControllersPanel.h"

#include "KeyboardOperation.h"
#include "Palette.h"

#include "../processor/ControllerMap.h"

namespace celvane
{
namespace
{
constexpr int rowHeight = 30;
constexpr int refreshHz = 5; // a controller learned while the overview is open appears within a fifth of a second
} // namespace

// One line of the list. Its texts are set once, in the constructor; a changed assignment shows
// because refresh builds new rows.
struct ControllersPanel::RowComponent : public juce::Component
{
    // A Forget button that says when the keyboard focus reaches it, so the list can scroll to it.
    struct ForgetButton : public juce::TextButton
    {
        ForgetButton() : juce::TextButton ("Forget") {}
        void focusGained (FocusChangeType) override
        {
            if (onFocus != nullptr)
                onFocus();
        }
        std::function<void()> onFocus;
    };

    RowComponent (const Row& row, std::function<void()> forgetRow)
    {
        name.setText (row.name, juce::dontSendNotification);
        name.setFont (look::type (15.0f, false));
        name.setColour (juce::Label::textColourId, look::ivory);
        controller.setText ("CC " + juce::String (row.controller), juce::dontSendNotification);
        controller.setFont (look::type (15.0f, true));
        controller.setColour (juce::Label::textColourId, look::copper);
        // Every button reads "Forget", so the title names the controller and the control for
        // screen readers.
        forget.setTitle ("Forget CC " + juce::String (row.controller) + " of " + row.name);
        forget.setTooltip ("The control no longer follows this controller.");
        forget.onClick = std::move (forgetRow);
        for (auto* c : std::initializer_list<juce::Component*> { &name, &controller, &forget })
            addAndMakeVisible (c);
        setTitle (row.name + ": CC " + juce::String (row.controller));
    }

    void resized() override
    {
        // Columns are measured from the right edge and the name takes what remains. At a width of
        // 470 the name spans 4 to 284, the controller 288 to 378 and the button 384 to 464.
        name.setBounds (4, 2, getWidth() - 190, getHeight() - 4);
        controller.setBounds (getWidth() - 182, 2, 90, getHeight() - 4);
        forget.setBounds (getWidth() - 86, 3, 80, getHeight() - 6);
    }

    juce::Label name, controller;
    ForgetButton forget;
};

// Keeps references to the map and the parameter state, so both must outlive the panel. No rows
// exist until the first refresh.
ControllersPanel::ControllersPanel (ControllerMap& controllerMap, juce::AudioProcessorValueTreeState& parameters)
    : map (controllerMap), state (parameters)
{
    setName ("MIDI controllers");
    setTitle ("MIDI controllers");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);

    // The false keeps ownership here: list is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setTitle ("Learned controllers");
    viewport.setWantsKeyboardFocus (false); // its rows take the focus, and it scrolls to follow them
    addAndMakeVisible (viewport);

    empty.setText ("No controller is learned. Right-click a dial, slider or menu and choose "
                   "Learn MIDI controller, then move a knob, fader or pedal.",
                   juce::dontSendNotification);
    empty.setFont (look::type (15.0f, false));
    empty.setJustificationType (juce::Justification::centred);
    empty.setColour (juce::Label::textColourId, look::muted);
    // Added without being shown; refresh decides whether the text appears.
    addChildComponent (empty);

    forgetAllButton.setTooltip ("Every control stops following its learned controller.");
    closeButton.setTooltip ("Closes this overview (Escape).");
    forgetAllButton.onClick = [this] {
        // learnedRows returns a copy, so forgetting inside the loop does not disturb it.
        // Refreshing directly is fine here because this button survives the rebuild, unlike a
        // row's own.
        for (const auto& row : learnedRows())
            map.forget (row.parameter);
        refresh();
    };
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (forgetAllButton);
    addAndMakeVisible (closeButton);
    KeyboardOperation::install (*this);
}

ControllersPanel::~ControllersPanel()
{
    stopTimer();
}

// Walks the map by index, which gives the host order. A negative controller means none is learned,
// while CC 0 counts as learned.
std::vector<ControllersPanel::Row> ControllersPanel::learnedRows() const
{
    std::vector<Row> rows;
    for (int i = 0; i < map.numParameters(); ++i)
        if (const int controller = map.learnedController (i); controller >= 0)
        {
            // A parameter the state does not know is still listed, under its id, so that it can be
            // forgotten.
            auto* parameter = state.getParameter (map.idOf (i));
            rows.push_back ({ i, parameter != nullptr ? parameter->getName (64) : map.idOf (i), controller });
        }
    return rows;
}

// The pointers hold only until refresh next rebuilds the rows.
std::vector<juce::Button*> ControllersPanel::forgetButtons()
{
    std::vector<juce::Button*> buttons;
    for (auto& row : rowComponents)
        buttons.push_back (&row->forget);
    return buttons;
}

// Runs on every timer tick while open, so it returns early when nothing changed: rebuilding each
// time would destroy a button in the middle of a click and take away the keyboard focus.
void ControllersPanel::refresh()
{
    auto rows = learnedRows();
    // Sizes are compared first because std::equal reads shown for as many elements as rows has.
    // Index and controller are enough: moving a control from CC 7 to CC 8 rebuilds the list.
    const auto same = rows.size() == shown.size()
                      && std::equal (rows.begin(), rows.end(), shown.begin(), [] (const Row& a, const Row& b) {
                             return a.parameter == b.parameter && a.controller == b.controller;
                         });
    // With nothing learned, the first call compares two empty lists and finds them equal; built
    // makes it go on, so that the empty text is shown and Forget all disabled.
    if (same && built)
        return;
    built = true;

    // A focused Forget button is about to go: the focus then moves on to Forget all (or Close).
    bool rowHadFocus = false;
    // Must be asked before the rows are cleared, since the focus goes with them. The true includes
    // the row's children, where the button is.
    for (auto& row : rowComponents)
        rowHadFocus = rowHadFocus || row->hasKeyboardFocus (true);
    shown = std::move (rows);
    rowComponents.clear();
    for (const auto& row : shown)
    {
        const int parameter = row.parameter;
        // The index is captured by value because the Row it came from is replaced at the next
        // rebuild.
        auto component = std::make_unique<RowComponent> (row, [this, parameter] {
            map.forget (parameter);
            // After the click has finished with its button.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ControllersPanel> (this)] {
                // The panel may be gone by the time the message arrives.
                if (safe != nullptr)
                    safe->refresh();
            });
        });
        // The raw pointer is taken before the unique_ptr moves into rowComponents. The row stays
        // at the same address and owns the button, so the pointer lasts as long as the callback.
        component->forget.onFocus = [this, row = component.get()] { scrollToShow (*row); };
        list.addAndMakeVisible (*component);
        KeyboardOperation::install (*component);
        rowComponents.push_back (std::move (component));
    }
    empty.setVisible (shown.empty());
    forgetAllButton.setEnabled (! shown.empty());
    // The panel's own size has not changed, so nothing else would lay out the new rows or set the
    // list's height.
    resized();
    // Comes after setEnabled, since a disabled button cannot take the focus.
    if (rowHadFocus && isShowing())
        (shown.empty() ? closeButton : forgetAllButton).grabKeyboardFocus();
}

juce::Rectangle<int> ControllersPanel::card() const
{
    // Shrinks to the overlay when that is smaller: 400 by 600 gives a card of 400 by 400.
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (cardWidth, getWidth()), juce::jmin (cardHeight, getHeight()));
}

void ControllersPanel::resized()
{
    // A full card of 520 by 400 leaves 484 by 364 inside the margin. Taking 40 for the heading and
    // 48 for the buttons leaves a list 276 high, which shows nine whole rows. paint uses the same
    // margin of 18, so change both together.
    const auto r = card().reduced (18);
    const auto body = r.withTrimmedTop (40).withTrimmedBottom (48);
    viewport.setBounds (body);
    empty.setBounds (body.reduced (20, 0));
    // The scroll bar's width is left free even when no bar shows, so rows keep their width as the
    // list grows.
    const int width = body.getWidth() - viewport.getScrollBarThickness();
    list.setSize (width, (int) rowComponents.size() * rowHeight);
    for (size_t i = 0; i < rowComponents.size(); ++i)
        rowComponents[i]->setBounds (0, (int) i * rowHeight, width, rowHeight);
    closeButton.setBounds (r.getRight() - 90, r.getBottom() - 34, 90, 32);
    forgetAllButton.setBounds (r.getRight() - 200, r.getBottom() - 34, 100, 32);
}

void ControllersPanel::paint (juce::Graphics& g)
{
    g.fillAll (look::ground.withAlpha (0.72f));
    const auto c = card().toFloat();
    g.setColour (look::panel);
    g.fillRoundedRectangle (c, 8.0f);
    g.setColour (look::line);
    // Half a pixel inwards keeps the one-pixel outline within the card.
    g.drawRoundedRectangle (c.reduced (0.5f), 8.0f, 1.0f);

    const auto r = card().reduced (18);
    g.setColour (look::ivory);
    g.setFont (look::type (19.0f, true));
    g.drawText ("MIDI controllers", r.getX(), r.getY(), r.getWidth(), 28, juce::Justification::centredLeft);
    g.setColour (look::muted);
    g.setFont (look::type (13.5f, false));
    // Counts shown, not the map, so the number agrees with the rows on screen.
    g.drawText (juce::String ((int) shown.size()) + (shown.size() == 1 ? " learned control" : " learned controls"),
                r.getX(), r.getY(), r.getWidth(), 28, juce::Justification::centredRight);
    g.setColour (look::line);
    g.drawHorizontalLine (r.getY() + 34, (float) r.getX(), (float) r.getRight());
}

// Refreshes before becoming visible, because the timer is stopped while closed and the rows may be
// out of date. The focus is taken last, as only a showing component can have it.
void ControllersPanel::open()
{
    refresh();
    setVisible (true);
    toFront (false);
    startTimerHz (refreshHz);
    if (isShowing())
        (shown.empty() ? closeButton : forgetAllButton).grabKeyboardFocus();
}

// A second call does nothing, so onClose runs once per closing, after the timer has stopped and
// the panel is hidden.
void ControllersPanel::close()
{
    if (! isVisible())
        return;
    stopTimer();
    setVisible (false);
    if (onClose != nullptr)
        onClose();
}

// Moves the view just far enough. With a view 276 high at the top, the eleventh row spans 300 to
// 330, so the view moves to 330 - 276 = 54. A row already in full view moves nothing.
void ControllersPanel::scrollToShow (juce::Component& row)
{
    const auto area = row.getBoundsInParent();
    const auto view = viewport.getViewArea();
    if (area.getY() < view.getY())
        viewport.setViewPosition (0, area.getY());
    else if (area.getBottom() > view.getBottom())
        viewport.setViewPosition (0, area.getBottom() - view.getHeight());
}

// Both press and release must lie beside the card, so a drag that starts on it and ends outside
// does not close the overlay.
void ControllersPanel::mouseUp (const juce::MouseEvent& e)
{
    if (! card().contains (e.getMouseDownPosition()) && ! card().contains (e.getPosition()))
        close();
}

bool ControllersPanel::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}
} // namespace celvane
