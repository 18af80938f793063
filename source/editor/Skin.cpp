// The window's look and feel: dark palette, the embedded face, and the drawing of dials, sliders,
// buttons (plain, page tabs, icon buttons) and combo boxes. Everything else is the base class's.
#include "Editor.h"

#include "Palette.h"

#include <cmath>

using namespace celvane::look;

namespace
{
const juce::Colour comboFill { 0xff0b151e };
const juce::Colour trackIdle { 0xff354e59 };
const juce::Colour thumbRim { 0xff090d16 };
const juce::Colour tickIdle { 0xff597887 };
const juce::Colour arcTrack { 0xff303c51 };

// Curved joints and rounded caps give the icons, chevrons, arrows and dial arcs soft ends. A cap
// reaches half the thickness past the last point, so a 1.4 stroke ends 0.7 beyond it.
juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// The toggled glow: three soft copper spots, clipped to the button's inner rounded rectangle.
void sheen (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The clip set below must not outlive this call: drawButtonBackground goes on to draw the rim
    // and the tab's underline, which lie partly outside it.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    // The clamps keep the size from going negative in a button less than two units wide or high.
    clip.addRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                              juce::jmax (r.getHeight() - 2.0f, 0.0f), 5.0f);
    g.reduceClipRegion (clip);
    const float w = r.getWidth(), h = r.getHeight();
    // Offsets are fractions of the button's size, so the glow scales with it. In a 100 by 40
    // button the spots lie at (-13, 3.2), (6, -2.4) and (18, 5.2) from the centre, each with a
    // radius of 33.
    const juce::Point<float> offsets[] = { { -0.13f * w, 0.08f * h }, { 0.06f * w, -0.06f * h }, { 0.18f * w, 0.13f * h } };
    for (auto offset : offsets)
    {
        const auto centre = r.getCentre() + offset;
        // A radial gradient from the spot's centre to a third of the width. Past that radius the
        // colour is fully clear, so filling the whole rectangle adds nothing there. Where spots
        // overlap they add up, to at most about 0.29 alpha.
        g.setGradientFill (juce::ColourGradient (copper.withAlpha (0.107f), centre, copper.withAlpha (0.0f),
                                                 centre.translated (0.33f * w, 0.0f), true));
        g.fillRect (r);
    }
}

// Tab and search icons in icon units (18 wide); see drawButtonText for where they sit.
juce::Path icon (int number)
{
    // The path stays near the origin and is meant to be stroked, not filled; the caller moves it
    // into place. A number without a case of its own gets the search glass, so a new tab needs a
    // case here.
    juce::Path p;
    switch (number)
    {
        case 0: // Layers
            p.startNewSubPath (0, 5);
            p.lineTo (9, 1);
            p.lineTo (18, 5);
            p.lineTo (9, 9);
            p.closeSubPath();
            p.startNewSubPath (0, 9);
            p.lineTo (9, 13);
            p.lineTo (18, 9);
            p.startNewSubPath (0, 13);
            p.lineTo (9, 17);
            p.lineTo (18, 13);
            break;
        case 1: // Motion
            p.startNewSubPath (0, 10);
            // The control points lie far outside the icon's box, but the curve does not reach
            // them: it swings between about y 3.3 and 13.7. The second wave is the same curve
            // moved down by 5.
            p.cubicTo (5, -12, 12, 29, 18, 7);
            p.startNewSubPath (0, 15);
            p.cubicTo (5, -7, 12, 34, 18, 12);
            break;
        case 2: // Space
            p.addEllipse (2, 2, 14, 14);
            p.addEllipse (-2, 6, 22, 6);
            // This turns everything already in the path, so it has to follow both ellipses. They
            // share the centre (9, 9): the circle looks the same afterwards, while the flat ring
            // tilts by about 30 degrees.
            p.applyTransform (juce::AffineTransform::rotation (-0.52f, 9.0f, 9.0f));
            break;
        case 3: // Chords
            p.addRoundedRectangle (0.0f, 2.0f, 18.0f, 14.0f, 2.0f);
            p.startNewSubPath (6, 2);
            p.lineTo (6, 16);
            p.startNewSubPath (12, 2);
            p.lineTo (12, 16);
            // The narrow key outlines straddle the dividers: x 5 to 7 around the line at 6, and 11
            // to 13 around the line at 12.
            p.addRectangle (5.0f, 2.0f, 2.0f, 7.0f);
            p.addRectangle (11.0f, 2.0f, 2.0f, 7.0f);
            break;
        case 4: // Strike
            p.startNewSubPath (0, 13);
            p.lineTo (4, 13);
            p.lineTo (6, 1);
            p.lineTo (9, 17);
            p.lineTo (12, 6);
            p.lineTo (14, 13);
            p.lineTo (18, 13);
            break;
        case 5: // Steps
            p.addRoundedRectangle (0.0f, 11.0f, 2.1f, 5.0f, 0.8f);
            p.addRoundedRectangle (4.7f, 2.0f, 2.1f, 14.0f, 0.8f);
            p.addRoundedRectangle (9.4f, 8.0f, 2.1f, 8.0f, 0.8f);
            p.addRoundedRectangle (14.1f, 5.0f, 2.1f, 11.0f, 0.8f);
            break;
        default: // search
            p.addEllipse (1, 1, 10, 10);
            // The circle's edge crosses the diagonal near (9.54, 9.54). The handle starts just
            // outside it, and the stroke's own width closes the gap.
            p.startNewSubPath (10, 10);
            p.lineTo (15, 15);
            break;
    }
    return p;
}

// Tooltips wrap to balanced lines of at most 400 design units; they draw in window pixels, so they
// take the window's zoom themselves.
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour, float scale)
{
    // getTooltipBounds measures with this layout and drawTooltip draws with it, so both must pass
    // the same text and scale, or the lines would break differently from the box made for them.
    // Font and line width grow together: at scale 2 the text is 27 high and wraps at 800.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, type (13.5f * scale, false), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f * scale);
    return layout;
}

// A point at angle a (clockwise from twelve o'clock) and distance d from (cx, cy).
juce::Point<float> polar (float cx, float cy, float a, float d)
{
    // The cosine is subtracted because y grows downwards: angle 0 gives (cx, cy - d), a quarter
    // turn gives (cx + d, cy). JUCE measures rotary angles and centred arcs the same way, so
    // ticks, arc and pointer line up without conversion.
    return { cx + d * std::sin (a), cy - d * std::cos (a) };
}
} // namespace

CelvaneEditor::Skin::Skin()
{
    // JUCE draws default-face text (keyboard labels, the About card, menus of other components) through
    // the global look and feel, so that one gets the embedded face as well; the cache may still hold the
    // platform's face.
    const auto face = type (15.0f, false).getTypefacePtr();
    setDefaultSansSerifTypeface (face);
    auto& global = juce::LookAndFeel::getDefaultLookAndFeel();
    // Typefaces are compared by pointer. When the global look already resolves to this face, the
    // block is skipped, which spares the process-wide cache a needless flush. The new face is set
    // before the flush, so that later lookups find it.
    if (global.getTypefaceForFont (juce::Font()) != face)
    {
        global.setDefaultSansSerifTypeface (face);
        juce::Typeface::clearTypefaceCache();
    }

    // These are fallbacks: a colour set on a component itself wins over them. The drawing code
    // below reads some back through findColour, such as the tooltip and value box colours, while
    // others, such as the combo box's fill and rim, are drawn from constants instead.
    const std::pair<int, juce::Colour> palette[] = {
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, ivory },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff314769) },
        { juce::PopupMenu::highlightedTextColourId, ivory },
        { juce::ComboBox::backgroundColourId, ground },
        { juce::ComboBox::outlineColourId, line },
        { juce::ComboBox::textColourId, ivory },
        { juce::Label::textColourId, ivory },
        { juce::TextButton::textColourOffId, muted },
        { juce::TextButton::textColourOnId, copper },
        { juce::TextEditor::backgroundColourId, ground },
        { juce::TextEditor::outlineColourId, line },
        { juce::TextEditor::textColourId, ivory },
        { juce::TextEditor::highlightColourId, juce::Colour (0xff354969) },
        { juce::TextEditor::focusedOutlineColourId, aqua },
        { juce::Slider::textBoxTextColourId, aqua },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0d1421) },
        { juce::Slider::thumbColourId, copper },
        { juce::Slider::trackColourId, aqua },
        { juce::TooltipWindow::backgroundColourId, panel },
        { juce::TooltipWindow::textColourId, ivory },
        { juce::TooltipWindow::outlineColourId, line },
    };
    for (const auto& [id, colour] : palette)
        setColour (id, colour);
}

juce::Font CelvaneEditor::Skin::getPopupMenuFont()
{
    return type (15.0f, false);
}

juce::Font CelvaneEditor::Skin::getLabelFont (juce::Label& label)
{
    // Labels left on the default face get the embedded one at the same size.
    const auto font = label.getFont();
    // The name compared is JUCE's placeholder for the default sans-serif face, so a label given a
    // named typeface keeps its font untouched. Height and boldness are what carries over to the
    // replacement.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return type (font.getHeight(), font.isBold());
    return font;
}

juce::Font CelvaneEditor::Skin::getSliderPopupFont (juce::Slider&)
{
    return type (15.0f, true);
}

void CelvaneEditor::Skin::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Half a unit inwards, the one-unit outline falls wholly inside the component; centred on the
    // edge, its outer half would be cut off.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId), tooltipScale).draw (g, bounds);
}

juce::Rectangle<int> CelvaneEditor::Skin::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the measured size, so any would do here.
    const auto layout = tooltipLayout (text, ivory, tooltipScale);
    // Room around the text: 14 design units across and 6 down, scaled like the text. At scale 1, a
    // layout of 200.6 by 16.2 gives a box of 214 by 22.
    const int w = (int) (layout.getWidth() + 14.0f * tooltipScale), h = (int) (layout.getHeight() + 6.0f * tooltipScale);
    // The tip opens towards the middle of the area: left of a pointer in the right half, above one
    // in the lower half. In a 1000 by 600 area, a 214 by 22 tip for a pointer at (800, 500) starts
    // at (574, 472), and for one at (100, 100) at (124, 106). The last step pushes a tip that
    // still sticks out back inside.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void CelvaneEditor::Skin::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool highlighted, bool down)
{
    // The inset leaves room for the one-unit rim, which is centred on this rectangle's edge.
    const auto r = button.getLocalBounds().toFloat().reduced (0.65f);
    const bool toggled = button.getToggleState();
    // Keyboard focus lights a button just as hovering does, so the focused one can be found
    // without a mouse.
    const bool hot = highlighted || button.hasKeyboardFocus (true);

    // Page tabs are told by the start of their component ID, not by their type. An idle tab gets
    // no background at all, so whatever lies behind it shows through.
    if (button.getComponentID().startsWith ("tab"))
    {
        if (hot || toggled)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, r.getX(), r.getY(),
                                                     (toggled ? copper : aqua).withAlpha (0.12f), r.getX(),
                                                     r.getBottom(), false));
            g.fillRect (r);
        }
        if (toggled)
        {
            // The glow goes down before the outline and the underline, so these stay crisp on top
            // of it.
            sheen (g, r);
            g.setColour (copper.withAlpha (0.43f));
            g.drawRoundedRectangle (r.reduced (1.0f), 5.0f, 0.8f);
            g.setColour (copper);
            g.fillRoundedRectangle (r.getX() + 6.0f, r.getBottom() - 2.0f, r.getWidth() - 12.0f, 2.0f, 1.0f);
        }
        return;
    }

    // The toggled state is tested first, so a button that is on keeps its copper tone and does not
    // brighten under the pointer.
    const juce::Colour light { toggled ? 0xff483a30u : hot ? 0xff315566u : 0xff203843u };
    const juce::Colour dark { toggled ? 0xff302722u : 0xff11232cu };
    // Swapping the ends while pressed turns the shading upside down, which makes the button look
    // pushed in.
    const auto top = down ? dark : light, bottom = down ? light : dark;
    juce::ColourGradient fill (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
    // The middle stop is mixed from light and dark, not from top and bottom, so it is the same
    // whether pressed or not. For an idle button the red channel runs from 32 through about 22 to
    // 17.
    fill.addColour (0.46, light.interpolatedWith (dark, 0.68f));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (r, 5.0f);

    if (toggled)
        sheen (g, r);

    g.setColour (toggled ? copper.withAlpha (0.82f) : hot ? aqua : juce::Colour (0xff34505e));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (toggled ? 0.16f : 0.07f));
    g.drawLine (5.0f, 2.0f, r.getRight() - 5.0f, 2.0f);
}

juce::Font CelvaneEditor::Skin::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size jumps instead of growing with the button: a height of 42 gives 14.5 regular, 43
    // gives 18 bold.
    return buttonHeight >= 43 ? type (18.0f, true) : type (14.5f, false);
}

// Cases are tried in order and each returns when done: component IDs for the star and the window
// menu, then the texts "<" and ">", then icon with label for tabs and search, and last plain
// centred text. A button caught by an early case never has its text drawn as letters.
void CelvaneEditor::Skin::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto b = button.getLocalBounds().toFloat();
    const bool toggled = button.getToggleState();
    juce::Colour ink = toggled ? copper : (highlighted || down) ? juce::Colours::white : juce::Colour (0xffd5deef);
    // Tested after the other states, so a disabled button is grey even while toggled on.
    if (! button.isEnabled())
        ink = juce::Colour (0xff788398);
    g.setColour (ink);

    const auto id = button.getComponentID();
    const auto text = button.getButtonText();

    if (id == "star")
    {
        LibraryPanel::star (g, b.getCentre(), toggled);
        return;
    }
    if (id == "window")
    {
        // Three short rules: the window's menu of sizes and controllers.
        const auto c = b.getCentre();
        for (const float dy : { -5.0f, 0.0f, 5.0f })
            g.drawLine (c.x - 7.0f, c.y + dy, c.x + 7.0f, c.y + dy, 1.6f);
        return;
    }
    if (text == "<" || text == ">")
    {
        const auto c = b.getCentre();
        // The sign mirrors the chevron. With 2.3 the tip lies left of the centre and the open ends
        // right of it; with -2.3 it is the other way round.
        const float h = text == "<" ? 2.3f : -2.3f;
        juce::Path chevron;
        chevron.startNewSubPath (c.x + h, c.y - 5.0f);
        chevron.lineTo (c.x - h, c.y);
        chevron.lineTo (c.x + h, c.y + 5.0f);
        g.strokePath (chevron, roundStroke (1.8f));
        return;
    }

    const bool tab = id.startsWith ("tab");
    if (tab || id == "search")
    {
        // The digits at the end of the ID choose the icon, so "tab3" draws number 3; an ID without
        // digits counts as 0. The 6 for search has no case in icon and so falls through to its
        // default.
        const int number = tab ? id.getTrailingIntValue() : 6;
        // Rounding down keeps the icon on whole units in buttons of odd height. At a height of 37
        // the half is 18, so a tab's icon starts at y 9 and its middle is at 18. The search glass
        // spans 1 to 15, hence 8 instead of 9.
        const float half = std::floor (b.getHeight() / 2.0f);
        auto path = icon (number);
        path.applyTransform (tab ? juce::AffineTransform::translation (16.0f, b.getY() + half - 9.0f)
                                 : juce::AffineTransform::translation (10.0f, b.getY() + half - 8.0f));
        g.strokePath (path, roundStroke (1.4f));

        // Where the label starts: a tab's icon ends at 16 + 18 = 34, which leaves 9 units of gap;
        // the search glass ends at 10 + 15 = 25, which leaves 6. In a button narrower than that,
        // the text area shrinks to nothing at the right edge.
        const float m = juce::jmin (b.getWidth(), tab ? 43.0f : 31.0f);
        g.setFont (tab ? type (16.5f, true) : type (14.5f, true));
        g.drawText (text, b.withTrimmedLeft (m), juce::Justification::centredLeft, true);
        return;
    }

    g.setFont (getTextButtonFont (button, (int) b.getHeight()));
    g.drawText (text, juce::Rectangle<float> (b.getX() + 2.0f, b.getY(), juce::jmax (b.getWidth() - 4.0f, 0.0f), b.getHeight()),
                juce::Justification::centred, true);
}

void CelvaneEditor::Skin::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int,
                                        int, juce::ComboBox& box)
{
    const auto r = box.getLocalBounds().toFloat().reduced (0.6f);
    g.setColour (comboFill);
    g.fillRoundedRectangle (r, 5.0f);
    // Passing true counts the box's children too, so the rim stays lit while the pointer is over
    // the text label inside it.
    const bool hot = isButtonDown || box.isMouseOver (true) || box.hasKeyboardFocus (true);
    g.setColour (hot ? aqua : line);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const float w = (float) width, h = (float) height;
    juce::Path arrow;
    // The arrow is placed from the right edge, spanning 18 to 10 units before it;
    // positionComboBoxText keeps the text clear of that strip.
    arrow.startNewSubPath (w - 18.0f, h / 2.0f - 1.8f);
    arrow.lineTo (w - 14.0f, h / 2.0f + 2.2f);
    arrow.lineTo (w - 10.0f, h / 2.0f - 1.8f);
    g.setColour (box.isEnabled() ? muted : line);
    g.strokePath (arrow, roundStroke (1.4f));
}

juce::Font CelvaneEditor::Skin::getComboBoxFont (juce::ComboBox& box)
{
    // The choice hangs on the component's name, so renaming that box would drop it to the regular
    // font.
    return box.getName() == "Sound library" ? type (16.0f, true) : type (15.0f, false);
}

void CelvaneEditor::Skin::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends at width - 21, three units before the arrow begins at width - 18.
    label.setBounds (9, 0, box.getWidth() - 30, box.getHeight());
    label.setBorderSize (juce::BorderSize<int> (0));
    // This override replaces the base class's version, which also sets the font, so it has to be
    // done here.
    label.setFont (getComboBoxFont (box));
}

void CelvaneEditor::Skin::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                               juce::Label& label)
{
    g.setColour (muted);
    // Same font and same bounds as the label, so the text does not shift when the first item is
    // chosen.
    g.setFont (getComboBoxFont (box));
    g.drawText (box.getTextWhenNothingSelected(), label.getBounds(), juce::Justification::centredLeft, true);
}

// Draws a horizontal track with one thumb whatever style is passed; the style and the two range
// positions are ignored. Here sliderPos is an x coordinate in the component, whereas
// drawRotarySlider receives a proportion from 0 to 1.
void CelvaneEditor::Skin::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float fx = (float) x, cy = (float) y + (float) height / 2.0f;
    g.setColour (trackIdle);
    g.fillRoundedRectangle (fx, cy - 2.0f, (float) width, 4.0f, 2.0f);
    g.setColour (aqua);
    g.fillRoundedRectangle (fx, cy - 2.0f, juce::jmax (sliderPos - fx, 0.0f), 4.0f, 2.0f);
    g.setColour (thumbRim);
    // The dark disc is centred one unit below the track, the cap drawn next exactly on it. That
    // leaves 0.7 units of dark above the cap and 2.7 below, which reads as a shadow.
    g.fillEllipse (sliderPos - 7.0f, cy - 6.0f, 14.0f, 14.0f);
    g.setColour (slider.isMouseOverOrDragging() ? ivory : copper);
    g.fillEllipse (sliderPos - 5.3f, cy - 5.3f, 10.6f, 10.6f);
}

// Paints the dial from back to front: shadow, ticks, value arc, bezel, cap, grain, pointer. Each
// layer covers part of the one before, so the order matters. Most sizes are multiples of R, so the
// dial keeps its proportions at different sizes.
void CelvaneEditor::Skin::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float startAngle, float endAngle, juce::Slider& slider)
{
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f + 2.0f;
    // The longest ticks reach 1.2 R, about 0.485 of the shorter side, which just fits into half of
    // it. A 100 by 100 area gives R = 40.4 and ticks ending 48.5 from the centre.
    const float R = 0.404f * (float) juce::jmin (width, height);
    const auto accent = slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderFillColourId) : line;
    // The value's angle, shared by ticks, arc and pointer. With limits of 1.2 pi and 2.8 pi, for
    // example, a position of 0.5 gives 2 pi, straight up.
    const float A = startAngle + sliderPos * (endAngle - startAngle);

    // Drop shadow below the dial.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff000208), cx, cy, juce::Colour (0x00020509),
                                             cx + 1.11f * R, cy, true));
    // The ellipse sits 5 units lower than the gradient's centre, which cuts the shade off at the
    // top; below, the gradient has already faded to clear at 1.11 R.
    g.fillEllipse (cx - 1.11f * R, cy + 5.0f - 1.11f * R, 2.22f * R, 2.22f * R);

    // The scale: 33 ticks, every fourth one longer.
    for (int i = 0; i <= 32; ++i)
    {
        // Thirty-two steps need 33 ticks, both ends included. At half travel, ticks 0 to 16 are
        // lit. The comparison below includes equality, so the first tick is lit at the minimum and
        // the last one at the maximum.
        const float a = startAngle + (float) i * (endAngle - startAngle) / 32.0f;
        const bool major = i % 4 == 0;
        g.setColour (A >= a ? accent.withAlpha (major ? 0.92f : 0.52f) : tickIdle);
        g.drawLine (juce::Line<float> (polar (cx, cy, a, 1.09f * R), polar (cx, cy, a, (major ? 1.2f : 1.14f) * R)),
                    major ? 1.25f : 0.8f);
    }

    const auto arc = [&] (float to, juce::Colour colour, float thickness) {
        juce::Path p;
        p.addCentredArc (cx, cy, R, R, 0.0f, startAngle, to, true);
        g.setColour (colour);
        g.strokePath (p, roundStroke (thickness));
    };
    arc (endAngle, arcTrack, 2.7f);
    // At the minimum the arc has no length, so the bare track is left. Otherwise a wide faint
    // stroke goes under the narrow one as its glow.
    if (A > startAngle)
    {
        arc (A, accent.withAlpha (0.13f), 6.0f);
        arc (A, accent, 2.7f);
    }

    // Bezel and its dark inner ring.
    const auto bezel = juce::Rectangle<float> (1.73f * R, 1.73f * R).withCentre ({ cx, cy });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff090e16), bezel.getTopLeft(), juce::Colour (0xff566078),
                                             bezel.getBottomRight(), false));
    g.fillEllipse (bezel);
    g.setColour (juce::Colour (0xff050911));
    g.fillEllipse (juce::Rectangle<float> (1.654f * R, 1.654f * R).withCentre ({ cx, cy }));

    // The cap: a brushed metal rim and a dark glass top.
    const float D = 1.52f * R;
    // The cap is lifted 1.5 units above the dial's centre. The pointer below uses the same offset;
    // change both together, or it would turn about a point beside the cap's middle.
    const juce::Rectangle<float> F (cx - D / 2.0f, cy - D / 2.0f - 1.5f, D, D);
    juce::ColourGradient rim (juce::Colour (0xffc7cfdd), F.getTopLeft(), juce::Colour (0xff121824), F.getBottomRight(),
                              false);
    rim.addColour (0.28, juce::Colour (0xff56627a));
    rim.addColour (0.58, juce::Colour (0xff232c40));
    rim.addColour (0.83, juce::Colour (0xff707e97));
    g.setGradientFill (rim);
    g.fillEllipse (F);
    juce::ColourGradient top (juce::Colour (0xff465d6a), cx - 0.27f * R, cy - 0.67f * R, juce::Colour (0xff101b25),
                              cx + 0.3f * R, cy + 0.89f * R, true);
    top.addColour (0.46, juce::Colour (0xff273c48));
    g.setGradientFill (top);
    // The glass leaves 1.65 units of rim on each side. The clamp matters for tiny dials, where the
    // cap is less than 3.3 across.
    const float inner = juce::jmax (D - 3.3f, 0.0f);
    g.fillEllipse (F.getX() + 1.65f, F.getY() + 1.65f, inner, inner);

    // Machined grain: sixteen faint concentric rings.
    g.setColour (juce::Colours::black.withAlpha (0.075f));
    for (int i = 1; i <= 16; ++i)
    {
        // Ring diameters grow by 0.08 R up to 1.28 R, inside the cap's 1.52 R. At R = 40 they run
        // from 3.2 to 51.2 on a cap of 60.8.
        const float s = 0.08f * (float) i * R;
        g.drawEllipse (F.getX() + (D - s) / 2.0f, F.getY() + (D - s) / 2.0f, s, s, 0.55f);
    }

    // Pointer.
    const auto p1 = polar (cx, cy - 1.5f, A, 0.33f * R), p2 = polar (cx, cy - 1.5f, A, 0.687f * R);
    g.setColour (juce::Colour (0xff111822));
    // The wider dark line goes first and leaves one unit of edge on either side of the accent
    // line, so the pointer stands out from the glass.
    g.drawLine ({ p1, p2 }, 4.5f);
    g.setColour (accent);
    g.drawLine ({ p1, p2 }, 2.5f);
    g.fillEllipse (juce::Rectangle<float> (3.6f, 3.6f).withCentre (p2));
}

namespace
{
// A slider's value box: part of its slider, so it shows the slider's tooltip (name, value, sentence,
// controller) and leaves the wheel and screen readers to the slider.
struct ValueBox : public juce::Label
{
    juce::String getTooltip() override
    {
        // The parent is asked at each call, so the text follows the slider's current value. A box
        // with no parent, or one that offers no tooltips, falls back to the label's own.
        auto* client = dynamic_cast<juce::TooltipClient*> (getParentComponent());
        return client != nullptr ? client->getTooltip() : juce::Label::getTooltip();
    }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }
};
} // namespace

juce::Label* CelvaneEditor::Skin::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asked for the box takes ownership of it, so the raw pointer is not deleted
    // here.
    auto* box = new ValueBox();
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    // The colours are looked up through the slider, so one with colours of its own gets a matching
    // box. They are set for both the label and the text editor that replaces it while typing;
    // otherwise the box would change its look during an edit.
    const auto text = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId);
    box->setColour (juce::Label::textColourId, text);
    box->setColour (juce::Label::backgroundColourId, background);
    box->setColour (juce::Label::outlineColourId, outline);
    box->setColour (juce::TextEditor::textColourId, text);
    box->setColour (juce::TextEditor::backgroundColourId, background);
    box->setColour (juce::TextEditor::outlineColourId, outline);
    box->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    box->setFont (type (15.0f, slider.isRotary()));
    box->setBorderSize (juce::BorderSize<int> (0));
    return box;
}
