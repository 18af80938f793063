// The window by keyboard and at a glance: the order of focus, the window's shortcuts (pages, Escape),
// the skin's focus ring, the size menu and the marks of learned controllers.
#include "Editor.h"

#include "KeyboardOperation.h"
#include "Palette.h"

#include "../processor/CelvaneProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The design's bands: the header above, the keyboard strip below; the banner, tabs and pages between.
constexpr int headerBottom = 52;
// Both limits are in design units and are compared with a child's top edge in focusOrder: a top of
// 51 is header, 52 to 539 is body, 540 and beyond is footer.
constexpr int footerTop = 540;

// Climbs from c, itself included, up to root and needs every step visible; root's own visibility
// is not asked. If root is no ancestor the walk ends at null and the answer is false, while c
// being root gives true.
bool shownWithin (const juce::Component& c, const juce::Component& root)
{
    const juce::Component* p = &c;
    for (; p != nullptr && p != &root; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return p == &root;
}

bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr;
}

/** A value box of a slider or the text of a menu: part of its control, never a stop of its own. */
bool insideControl (const juce::Component& c, const juce::Component& root)
{
    // The walk starts at the parent, so a slider or menu does not count as inside itself and keeps
    // its own place in the order.
    for (auto* p = c.getParentComponent(); p != nullptr && p != &root; p = p->getParentComponent())
        if (isControl (*p))
            return true;
    return false;
}

/** Tab and Shift+Tab through the window's own order, round from the last control to the first. */
class WindowOrder : public juce::ComponentTraverser
{
public:
    explicit WindowOrder (CelvaneEditor& owner) : editor (owner) {}

    juce::Component* getDefaultComponent (juce::Component*) override
    {
        // The order is built anew for each question, because pages, panels and enabled states
        // change between two key presses; no pointer list is kept that could go stale.
        const auto order = editor.focusOrder();
        return order.empty() ? nullptr : order.front();
    }
    juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return editor.focusOrder(); }

private:
    // Looks for current, or its nearest ancestor that is in the order, and moves one place from
    // there in the given direction.
    juce::Component* step (juce::Component* current, int direction)
    {
        const auto order = editor.focusOrder();
        if (order.empty())
            return nullptr;
        // A text field typing a dial's value counts as the dial.
        for (auto* c = current; c != nullptr && c != &editor; c = c->getParentComponent())
            if (const auto found = std::find (order.begin(), order.end(), c); found != order.end())
            {
                // The size is signed so that a step back from the first entry works. With five
                // entries, Shift+Tab at index 0 gives (0 - 1 + 5) % 5 = 4, and Tab at index 4
                // gives (4 + 1 + 5) % 5 = 0.
                const auto size = (std::ptrdiff_t) order.size();
                return order[(size_t) (((found - order.begin()) + direction + size) % size)];
            }
        // Nothing on the way up was a stop, or current was null: forward enters at the first stop,
        // backward at the last.
        return direction > 0 ? order.front() : order.back();
    }

    CelvaneEditor& editor;
};
} // namespace

//==============================================================================
CelvaneEditor::FocusRing::FocusRing (CelvaneEditor& owner) : editor (owner)
{
    // The ring lies above the controls it marks, so clicks have to pass through it to reach them.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setAccessible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

CelvaneEditor::FocusRing::~FocusRing()
{
    // The desktop holds a plain pointer to this listener, so it must be taken off before the ring
    // is gone.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

// Null takes the ring away. The climb does not stop at the first match, so with nested controls
// the outermost one is ringed.
void CelvaneEditor::FocusRing::show (juce::Component* focused)
{
    // A text field typing a value, or a menu's label, rings its control.
    for (auto* p = focused; p != nullptr && p != &editor; p = p->getParentComponent())
        if (isControl (*p))
            focused = p;
    control = focused;
    repaint();
}

void CelvaneEditor::FocusRing::globalFocusChanged (juce::Component* focused)
{
    // Focus in another window, or on the editor's bare background, counts as not ours and clears
    // the ring.
    const bool ours = focused != nullptr && focused != &editor && editor.isParentOf (focused);
    // A click shows where it landed already; the ring is for focus that keys moved.
    show (ours && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? focused : nullptr);
}

// The ringed control's bounds in the editor's coordinates, or an empty rectangle when there is no
// control or a parent of it is hidden. paint draws in these same coordinates, so the ring has to
// cover the editor from its origin.
juce::Rectangle<float> CelvaneEditor::FocusRing::area() const
{
    auto* c = control.getComponent();
    if (c == nullptr || ! shownWithin (*c, editor))
        return {};
    return editor.getLocalArea (c, c->getLocalBounds()).toFloat();
}

void CelvaneEditor::FocusRing::follow()
{
    // Compares with the area last painted, so a control that moved, resized or became hidden
    // without a focus change still gets its ring redrawn, and an unchanged one costs no repaint.
    if (area() != shownArea)
        repaint();
}

void CelvaneEditor::FocusRing::paint (juce::Graphics& g)
{
    shownArea = area();
    // The area is in the editor's actual size, so the stroke widths are scaled by its width
    // against the design's to keep their proportion.
    if (! shownArea.isEmpty())
        Skin::drawFocusRing (g, shownArea, (float) editor.getWidth() / (float) designWidth);
}

void CelvaneEditor::Skin::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    // At scale 1 the ring's centre line runs 3 units outside the control: the faint stroke, 5
    // wide, covers 0.5 to 5.5 units out, and the solid one, 1.8 wide, covers 2.1 to 3.9. The faint
    // one goes first so the solid line stays crisp on top.
    const auto ring = area.expanded (3.0f * scale);
    const float corner = 6.0f * scale;
    g.setColour (celvane::look::aqua.withAlpha (0.22f));
    g.drawRoundedRectangle (ring, corner, 5.0f * scale);
    g.setColour (celvane::look::aqua);
    g.drawRoundedRectangle (ring, corner, 1.8f * scale);
}

//==============================================================================
void CelvaneEditor::installKeyboard()
{
    // As a focus container the editor is asked for the traverser, which is how Tab in its children
    // reaches WindowOrder.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    struct Title
    {
        juce::Component& component;
        const char* title;
    };
    // Titles are what a screen reader speaks; several of these components have no text of their
    // own that would say as much.
    const Title titles[] = {
        { previousButton, "Previous sound" }, { nextButton, "Next sound" }, { favouriteButton, "Favourite" },
        { browseButton, "Browse sounds" },    { compareA, "Sound A" },      { compareB, "Sound B" },
        { copyButton, "Copy to the other sound" }, { soundMenu, "Sound" },  { flight, "Flight path" },
        { keyboard, "Performance keyboard" },  { windowButton, "Window size and MIDI controllers" },
    };
    for (const auto& [component, title] : titles)
        component.setTitle (title);
    previousButton.setTooltip ("The previous sound.");
    nextButton.setTooltip ("The next sound.");
    flight.setDescription ("Spectrum across, Drift upwards; the arrow keys move the point.");

    windowButton.setComponentID ("window");
    windowButton.setTooltip ("Window size and MIDI controllers");
    windowButton.onClick = [this] { showWindowMenu(); };
    addAndMakeVisible (windowButton);

    addChildComponent (controllersPanel);
    // Closing hands focus back to the button whose menu opens the panel, but only while that
    // button is on screen, as a hidden component cannot take focus.
    controllersPanel.onClose = [this] {
        if (windowButton.isShowing())
            windowButton.grabKeyboardFocus();
    };

    celvane::KeyboardOperation::install (*this);
    addAndMakeVisible (*focusRing);
}

// The one source of the Tab order, for WindowOrder and for keyPressed. It can be empty, so callers
// must check before taking front or back.
std::vector<juce::Component*> CelvaneEditor::focusOrder()
{
    std::vector<juce::Component*> order;
    if (about.isVisible())
        return order; // the card keeps the focus among its own buttons

    const auto focusable = [this] (juce::Component& c) {
        return c.getWantsKeyboardFocus() && c.isEnabled() && shownWithin (c, *this) && ! insideControl (c, *this);
    };
    // Adds the component itself when it can take focus, then the stops inside it. Sliders and
    // menus are not searched, since their inner parts are no stops.
    const auto add = [&] (juce::Component& c) {
        if (focusable (c))
            order.push_back (&c);
        if (! isControl (c))
            for (auto* inner : juce::KeyboardFocusTraverser().getAllComponents (&c))
                if (focusable (*inner))
                    order.push_back (inner);
    };

    if (controllersPanel.isVisible())
    {
        // While this panel is open the order holds its contents alone, so Tab circles within it.
        add (controllersPanel);
        return order;
    }

    std::vector<juce::Component*> header, body, footer;
    for (auto* child : getChildren())
    {
        if (child == focusRing.get() || child == &about || child == &tooltips || ! child->isVisible())
            continue;
        const auto b = child->getBounds(); // in design units: the scale is a transform on top
        if (b.getY() < headerBottom)
            header.push_back (child);
        else if (b.getY() >= footerTop)
            footer.push_back (child);
        // The open library or save panel covers the page; what lies beneath it takes no focus.
        else if ((! library.isVisible() || child == &library) && (! savePanel.isVisible() || child == &savePanel))
            body.push_back (child);
    }
    // Compares the top edge first and the left edge only on a tie: a child at y 100, x 300 comes
    // before one at y 101, x 20. Children with equal positions keep their child order through the
    // stable sort.
    const auto readingOrder = [] (juce::Component* a, juce::Component* b) {
        return std::make_pair (a->getY(), a->getX()) < std::make_pair (b->getY(), b->getX());
    };
    const auto leftToRight = [] (juce::Component* a, juce::Component* b) { return a->getX() < b->getX(); };
    std::stable_sort (body.begin(), body.end(), readingOrder);
    std::stable_sort (header.begin(), header.end(), leftToRight);
    std::stable_sort (footer.begin(), footer.end(), leftToRight);

    // The page comes first, then header and footer, so Tab into the window lands on the page's
    // controls and the footer's last stop wraps round to them.
    for (auto* group : { &body, &header, &footer })
        for (auto* c : *group)
            add (*c);
    return order;
}

std::unique_ptr<juce::ComponentTraverser> CelvaneEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<WindowOrder> (*this);
}

// Returning false leaves the key unused, so it can travel on to whoever handles it next; true is
// returned only when something was done with it.
bool CelvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (key.isKeyCode (juce::KeyPress::escapeKey) && ! modifiers.isAnyModifierKeyDown())
    {
        // One Escape closes one panel, the first open one in this sequence; a second press is
        // needed for the next.
        if (controllersPanel.isVisible())
            controllersPanel.close();
        else if (playPanel.isVisible())
            playPanel.close();
        else if (savePanel.isVisible())
            showSavePanel (false);
        else if (library.isVisible())
            closeLibrary();
        else
            return false;
        return true;
    }

    // Tab from the window itself (after a click on its background) enters the order at its ends.
    if (key.isKeyCode (juce::KeyPress::tabKey) && hasKeyboardFocus (false) && ! modifiers.isCommandDown())
    {
        const auto order = focusOrder();
        if (order.empty())
            return false;
        (modifiers.isShiftDown() ? order.back() : order.front())->grabKeyboardFocus();
        return true;
    }

    // Command is Ctrl on Windows and Linux. Alt is ruled out because AltGr arrives there as
    // Ctrl+Alt and would turn typed characters into shortcuts.
    if (! modifiers.isCommandDown() || modifiers.isAltDown())
        return false;
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const bool shift = modifiers.isShiftDown();
    // Digits count from 1 and pages from 0, so '3' shows page 2. This works for at most nine
    // pages.
    if (code >= '1' && code < '1' + numPages && ! shift)
    {
        if (controllersPanel.isVisible())
            controllersPanel.close();
        if (playPanel.isVisible())
            playPanel.close();
        if (savePanel.isVisible())
            showSavePanel (false);
        if (library.isVisible())
            closeLibrary();
        showPage ((int) (code - '1'));
        // A control of the page left behind gave its focus back to the window; the new page's tab takes
        // it, as a click on the tab would.
        if (hasKeyboardFocus (false) || ! hasKeyboardFocus (true))
            tabs[(size_t) page].grabKeyboardFocus();
    }
    else if (code == 'Z')
        undoOrRedo (shift);
    else if (code == 'Y' && ! shift)
        undoOrRedo (true);
    else
        return false;
    return true;
}

//==============================================================================
void CelvaneEditor::setZoom (int percent)
{
    // The height is derived from the width after clamping, so the design's proportions hold even
    // when the percentage asks for a size beyond the limits.
    const int width = juce::jlimit (840, 1764, juce::roundToInt (designWidth * percent / 100.0));
    setSize (width, juce::roundToInt (width * (double) designHeight / (double) designWidth));
}

juce::PopupMenu CelvaneEditor::windowMenu()
{
    // The display the window is on; before it shows, the main one.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");
    for (const int percent : zoomSteps)
    {
        const int width = juce::roundToInt (designWidth * percent / 100.0);
        const int height = juce::roundToInt (designHeight * percent / 100.0);
        // With no display known, every size is offered rather than none.
        const bool fits = display == nullptr
                          || (width <= display->userArea.getWidth() && height <= display->userArea.getHeight());
        // The percentage itself is the item's id, which showWindowMenu passes straight to setZoom.
        // So no step may be 0, the result of a dismissed menu, or equal controllersItem.
        menu.addItem (percent, juce::String (percent) + " %   (" + juce::String (width) + " x " + juce::String (height) + ")",
                      fits, getWidth() == width);
    }
    menu.addSeparator();
    menu.addItem (controllersItem, "MIDI controllers...");
    return menu;
}

void CelvaneEditor::showWindowMenu()
{
    // The menu answers later, and the host may have closed the editor by then; the safe pointer
    // turns null in that case.
    juce::Component::SafePointer<CelvaneEditor> safe (this);
    windowMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&windowButton), [safe] (int result) {
        if (safe == nullptr || result == 0)
            return;
        if (result == controllersItem)
            safe->showControllers (true);
        else
            safe->setZoom (result);
    });
}

void CelvaneEditor::showControllers (bool show)
{
    if (! show)
    {
        controllersPanel.close();
        return;
    }
    if (library.isVisible())
        closeLibrary();
    controllersPanel.open();
    // Opening the panel may change the stacking, so the ring is raised again; false keeps it from
    // taking the focus.
    focusRing->toFront (false);
}

void CelvaneEditor::updateLearnedMarks()
{
    // FNV-1a over every parameter's controller: a change anywhere repaints the marks.
    std::uint64_t digest = 14695981039346656037u;
    const auto& map = processor.controllers;
    // Each step mixes in one parameter and then multiplies, so the place counts as well as the
    // value: moving a controller from one parameter to another changes the digest too. Unsigned
    // overflow wraps and is part of the hash.
    for (int i = 0; i < map.numParameters(); ++i)
        digest = (digest ^ (std::uint64_t) (map.learnedController (i) + 2)) * std::uint64_t { 1099511628211u };
    // An unchanged digest ends here, so repeated calls cause no repaint.
    if (digest == shownLearned)
        return;
    shownLearned = digest;
    repaint();
}

void CelvaneEditor::showFocusAndTooltip (juce::Component& control)
{
    // Calls show directly, so the ring appears without a focus change and whatever the mouse
    // buttons are doing.
    focusRing->show (&control);
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&control))
    {
        // A point three quarters of the way down the control: at a height of 40 it is 20 + 10 =
        // 30. displayTip wants screen coordinates, hence the conversion.
        const auto spot = control.getLocalBounds().getCentre().translated (0, control.getHeight() / 4);
        tooltips.displayTip (control.localPointToGlobal (spot), client->getTooltip());
    }
}
