// The window's own drawing: header and maker's mark, the artwork banner with the wordmark and the sound's
// family and description, the tab bar, the dial groups with their live curve traces, and the footer's key,
// voice count and level meters. Every region is skipped when the clip misses it, so the 12 Hz partial
// repaints stay cheap.
#include "Editor.h"

#include "Palette.h"

#include "../content/Bank.h"
#include "../content/Effects.h"
#include "../engine/Engine.h"
#include "../harmony/Harmony.h"
#include "../processor/CelvaneProcessor.h"

#include <cmath>

using namespace celvane::look;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// One point per design unit: the offsets run from 0 to 170, so t = i / 170 reaches exactly 1 at
// the last point. The fill in drawTrace closes at fx + 170 and has to change along with this
// count.
constexpr int tracePoints = 171;
// The base lies 16.5 from either edge. Curves are scaled by 14, so values of -0.9 and 0.9 land at
// 330.1 and 304.9 and leave room for the stroke's width.
constexpr float traceTop = 301.0f, traceBase = 317.5f, traceBottom = 334.0f;
constexpr float fortyDb = 4.60517f;  // ln 100: a fall of 40 dB over the plotted time
constexpr float sixtyDb = 6.907755f; // ln 1000: the release's fall of 60 dB

juce::PathStrokeType curvedStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// "CELVANE" in strokes: 34 units tall, about 290 wide, with wide tracking.
const juce::Path& wordmark()
{
    static const juce::Path mark = [] {
        juce::Path p;
        constexpr float h = 34.0f, gap = 17.0f;
        float x = 0.0f;
        // Starts a separate sub-path for each call and shifts it right by dx. The first point is
        // read unchecked, so the list must not be empty.
        const auto line = [&p] (std::initializer_list<juce::Point<float>> points, float dx) {
            auto it = points.begin();
            p.startNewSubPath (it->translated (dx, 0.0f));
            for (++it; it != points.end(); ++it)
                p.lineTo (it->translated (dx, 0.0f));
        };

        // C: an open ellipse facing right.
        p.addCentredArc (x + 15.0f, h / 2.0f, 15.0f, h / 2.0f, 0.0f, 0.5f * pi + 0.78f, 2.5f * pi - 0.78f, true);
        // x is the left edge of the next letter. The seven widths sum to 188 and the six gaps
        // between them to 102, which gives the 290 units.
        x += 30.0f + gap;
        // Captures x by reference, so each call draws at the current position and then advances
        // it.
        const auto letterE = [&] {
            line ({ { 24, 0 }, { 0, 0 }, { 0, h }, { 24, h } }, x);
            line ({ { 0, h / 2 }, { 20, h / 2 } }, x);
            x += 24.0f + gap;
        };
        letterE();
        line ({ { 0, 0 }, { 0, h }, { 23, h } }, x); // L
        x += 23.0f + gap;
        line ({ { 0, 0 }, { 15, h }, { 30, 0 } }, x); // V
        x += 30.0f + gap;
        line ({ { 0, h }, { 15, 0 }, { 30, h } }, x); // A, its bar a shallow bow
        // The bar stops short of the legs, which stand at about 4.9 and 25.1 at this height, and
        // rises by about 1.35 in the middle.
        p.startNewSubPath (x + 7.0f, 23.0f);
        p.cubicTo (x + 12.0f, 21.2f, x + 18.0f, 21.2f, x + 23.0f, 23.0f);
        x += 30.0f + gap;
        line ({ { 0, h }, { 0, 0 }, { 27, h }, { 27, 0 } }, x); // N
        x += 27.0f + gap;
        letterE();
        return p;
    }();
    return mark;
}

// The maker's mark: a planet inside a tilted orbit.
void makersMark (juce::Graphics& g)
{
    g.setColour (copper);
    g.drawEllipse (22.0f, 15.0f, 23.0f, 22.0f, 1.4f);
    juce::Path orbit;
    // The angle is in radians, about 30 degrees, and its negative sign lifts the right end, since
    // y grows downwards.
    orbit.addEllipse (14.0f, 22.0f, 39.0f, 8.0f);
    orbit.applyTransform (juce::AffineTransform::rotation (-0.52f, 33.0f, 26.0f));
    g.strokePath (orbit, juce::PathStrokeType (1.35f));
    g.fillEllipse (31.0f, 23.5f, 5.0f, 5.0f);
}

// The footer's key display: choice texts of the tonic and scale parameters, built once.
const juce::StringArray& tonicNames()
{
    static const juce::StringArray names = celvane::Harmony::choices (celvane::Harmony::tonic);
    return names;
}

const juce::StringArray& scaleNames()
{
    static const juce::StringArray names = celvane::Harmony::choices (celvane::Harmony::scale);
    return names;
}

// Spreads -60 to 0 dB over 36 segments, about 1.67 dB each. A linear value of 0.5 is -6 dB, level
// 32.4, and lights 33 segments; 1.0 or more lights them all. Zero and negative values take the
// other branch, so the logarithm never sees them.
void meter (juce::Graphics& g, float value, float y)
{
    const float level = value > 0.0f ? (juce::jmax (20.0f * std::log10 (value), -60.0f) + 60.0f) * 0.6f : 0.0f;
    for (int i = 0; i < 36; ++i)
    {
        // The last two segments turn copper, which starts just above -3.3 dB. The strict
        // comparison keeps the first segment dark at level 0.
        g.setColour (level > (float) i ? (i < 34 ? aqua : copper) : juce::Colour (0xff314759));
        g.fillRoundedRectangle (781.0f + 4.93f * (float) i, y, 3.9f, 5.0f, 0.75f);
    }
}
} // namespace

void CelvaneEditor::paint (juce::Graphics& g)
{
    // Filled before the transform, in the component's own coordinates, so the whole window gets
    // the ground colour whatever the layout does.
    g.fillAll (ground);
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // From here on drawing and clip tests are both in design units, so the rectangles below hold
    // at every window size.
    g.addTransform (layoutTransform());

    if (g.clipRegionIntersects ({ 0, 0, designWidth, 236 }))
        paintHeader (g);

    // The fill covers rows 236 to 279 and the line sits on row 280, hence a test 45 high for a
    // fill of 44.
    if (g.clipRegionIntersects ({ 0, 236, designWidth, 45 }))
    {
        g.setColour (panel);
        g.fillRect (0, 236, designWidth, 44);
        g.setColour (line);
        g.drawHorizontalLine (280, 0.0f, (float) designWidth);
    }

    // The other pages have no dial groups. The clip is tested per group inside paintGroups.
    if (page == 0 || page == 1 || page == 2 || page == 4)
        paintGroups (g);

    if (g.clipRegionIntersects ({ 0, 543, designWidth, 117 }))
        paintFooter (g);
}

void CelvaneEditor::paintHeader (juce::Graphics& g)
{
    g.setColour (panel);
    g.fillRect (0, 0, designWidth, 52);
    makersMark (g);
    caption (g, "YELVO AUDIO", 61.0f, 16.0f, ivory);

    // The open library covers the banner, so only the top strip is drawn. A status sentence would
    // be hidden too, which is why selectSound closes the library when a load fails.
    if (library.isVisible())
        return;

    if (banner.isValid())
        g.drawImage (banner, { 0.0f, 52.0f, (float) designWidth, 184.0f });
    g.setColour (juce::Colour (0x664a6289));
    // These are the first and last rows of the banner, so they must be drawn after the picture or
    // it would cover them.
    g.drawHorizontalLine (52, 0.0f, (float) designWidth);
    g.drawHorizontalLine (235, 0.0f, (float) designWidth);

    g.setColour (copper.withAlpha (0.5f));
    g.drawLine (110.0f, 83.0f, 234.0f, 83.0f, 0.8f);
    g.fillEllipse (234.0f, 81.0f, 4.0f, 4.0f);

    // The orbit motif passes behind the letters, as the satellite passes behind the planet.
    g.setColour (copper);
    g.drawLine (87.0f, 136.0f, 136.0f, 110.0f, 1.15f);
    g.fillEllipse (108.5f, 119.5f, 7.0f, 7.0f);
    g.setColour (aqua);
    g.fillEllipse (134.0f, 108.0f, 4.0f, 4.0f);

    g.setColour (ivory);
    g.strokePath (wordmark(), { 3.35f, juce::PathStrokeType::curved, juce::PathStrokeType::butt },
                  juce::AffineTransform::translation (30.0f, 106.0f));

    caption (g, familyCaption, 28.0f, 157.0f, copper);

    g.setColour (ivory);
    g.setFont (type (16.5f, false));
    // A status sentence stands in for the description while its ticks last; 42 ticks at 12 Hz is
    // 3.5 seconds. The final 1.0 forbids squeezing the letters to fit the two lines.
    g.drawFittedText (statusTicks > 0 ? status : description, { 28, 181, 359, 44 }, juce::Justification::topLeft, 2,
                      1.0f);
}

void CelvaneEditor::paintGroups (juce::Graphics& g)
{
    for (int group = 0; group < 2; ++group)
    {
        const float x0 = 16.0f + 478.0f * (float) group;
        // Page 2 starts 25 units lower to make room for its caption. Both layouts end at 532.
        const float y0 = page == 2 ? 318.0f : 293.0f;
        const juce::Rectangle<float> area (x0, y0, 470.0f, 532.0f - y0);
        if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            continue;

        juce::ColourGradient fill (juce::Colour (0xff192a37), x0, y0, juce::Colour (0xff101b25), x0, 532.0f, false);
        fill.addColour (0.3, juce::Colour (0xff14242e));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (juce::Colour (0xff2d4652));
        // Inset by half a unit so that the one-unit outline falls wholly inside the filled panel.
        g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 469.0f, 531.0f - y0, 10.0f, 1.0f);
        g.setColour (group == 0 ? copper : aqua);
        g.fillRoundedRectangle (x0 + 17.0f, y0 + 16.0f, 3.0f, 17.0f, 1.5f);

        // Page 2 shows effects in pairs: spaceModule 1 gives entries 2 and 3. Pages 0 and 1 use
        // group names 0 to 3 in the same way, while page 4 has fixed titles.
        juce::String title;
        if (page == 2)
            title = celvane::effects[(size_t) (2 * spaceModule + group)].name;
        else if (page == 4)
            title = group == 0 ? "Amplitude & pitch" : "Exciter & filter";
        else
            title = celvane::groupNames[(size_t) (2 * page + group)];
        g.setColour (ivory);
        g.setFont (type (21.0f, true));
        g.drawText (title, juce::Rectangle<float> (47.0f + 478.0f * (float) group, y0 + 7.0f, 237.0f, 34.0f),
                    juce::Justification::centredLeft, true);

        // The trace begins 280 units into its panel, 12 past the end of the title's box, and ends
        // above the divider at 341.
        if (page != 2)
            drawTrace (g, group, 296 + 478 * group);

        g.setColour (line);
        g.drawHorizontalLine ((int) (y0 + 48.0f), x0 + 15.0f, x0 + 455.0f);
    }
    if (page == 2)
        caption (g, "EFFECT MODULES", 22.0f, 289.0f, aqua);
}

void CelvaneEditor::drawTrace (juce::Graphics& g, int group, int x)
{
    const float fx = (float) x;
    if (! g.clipRegionIntersects ({ x, (int) traceTop, tracePoints, (int) (traceBottom - traceTop) }))
        return;

    g.setColour (line.withAlpha (0.6f));
    g.drawLine (fx, traceBase, fx + (float) tracePoints, traceBase, 0.7f);

    using namespace celvane::sound;
    // One set of values serves the whole trace, so every point of both curves is computed from the
    // same settings.
    const auto v = processor.readValues();
    // Maps t, from 0 at the left edge to 1 at the right, to a height where 1 is 14 units above the
    // base line. Level curves use x * 1.8 - 0.9, putting silence at -0.9 and full level at 0.9.
    // Page 2 never gets here, so whatever falls past the page 1 cases is page 4.
    const auto f = [&] (float t) -> float {
        if (page == 0 && group == 0)
            return celvane::Engine::preview (v, t);
        if (page == 0)
        {
            // The low-pass response from 40 Hz to 20 kHz at 48 kHz.
            const float a = std::exp (-2.0f * pi * v[cutoff] / 48000.0f);
            // Equal steps of t are equal frequency ratios: t = 0.5 gives about 894 Hz, the
            // geometric middle of the range.
            const float q = 40.0f * std::pow (500.0f, t);
            const float s = std::sin (pi * q / 48000.0f);
            const float open = (1.0f - a) * (1.0f - a);
            // The squared gain of a one-pole filter with its pole at a, equal to 1 at zero
            // frequency. With a cutoff of 1000 Hz, a is about 0.877 and the gain at 1000 Hz about
            // 0.5, so the curve crosses the base line close to the cutoff.
            return open * 1.8f / (4.0f * a * s * s + open) - 0.9f;
        }
        if (page == 1 && group == 0)
        {
            // Attack, four seconds held, then the release.
            const float T = v[rise] + 4.0f + v[fall];
            // Elapsed time within the plotted span. With rise 1 and fall 2 the span is 7, so t =
            // 0.5 is 3.5, inside the hold. Both settings must be above zero because they are
            // divisors below.
            const float u = t * T;
            const float r = juce::jmin (u / v[rise], 1.0f);
            // The attack is the S-shaped 3r² - 2r³, level at both ends. The release factor stays 1
            // until the hold is over and reaches 1/1000 exactly at t = 1.
            return (3.0f - 2.0f * r) * r * r * 1.8f * std::exp (-sixtyDb * juce::jmax (u - v[rise] - 4.0f, 0.0f) / v[fall])
                   - 0.9f;
        }
        // Sixty seconds of a sine about the base line: a period of 20 shows three cycles, and a
        // sweep of 3 gives the full 14 units.
        if (page == 1)
            return std::sin (2.0f * pi * 60.0f * t / v[period]) * v[sweep] / 3.0f;
        if (group == 0)
        {
            // The decay runs from full level towards the hold level, not to zero. At 40 percent it
            // ends at 0.406, drawn at about -0.17.
            const float h = v[holdLevel] / 100.0f;
            return (std::exp (-fortyDb * t) * (1.0f - h) + h) * 1.8f - 0.9f;
        }
        // The time axis is as long as the longer of the two times. With a strike of 100 and noise
        // of 25, the noise has fallen 40 dB a quarter of the way across.
        return std::exp (-fortyDb * t * juce::jmax (v[strikeTime], v[noiseTime]) / v[noiseTime]) * 1.8f - 0.9f;
    };

    const auto colour = group == 0 ? copper : aqua;
    const auto other = group == 0 ? aqua : copper;

    // Page 4 lays a second curve under the main one, in the other group's colour. It is stroked
    // first so that the main curve stays on top.
    if (page == 4)
    {
        const float m = group == 0 ? v[bendDepth] / 36.0f : v[filterStrike] / 6.0f;
        // The span that the width stands for, in the unit of strikeTime. For group 1 it is the
        // same span as the main curve's, so the two decays can be compared directly.
        const float L = group == 0 ? v[bodyDecay] * 1000.0f : juce::jmax (v[strikeTime], v[noiseTime]);
        juce::Path strike;
        for (int i = 0; i < tracePoints; ++i)
        {
            const float t = (float) i / (float) (tracePoints - 1);
            // 330.1 is where the main curve draws -0.9, and 25.2 is 14 * 1.8, so m = 1 starts
            // level with a main curve at 0.9. A bendDepth of 18 gives m = 0.5 and starts on the
            // base line.
            const juce::Point<float> p (fx + (float) i, 330.1f - 25.2f * m * std::exp (-fortyDb * t * L / v[strikeTime]));
            if (i == 0)
                strike.startNewSubPath (p);
            else
                strike.lineTo (p);
        }
        g.setColour (other.withAlpha (0.85f));
        g.strokePath (strike, curvedStroke (1.25f));
    }

    juce::Path curve;
    for (int i = 0; i < tracePoints; ++i)
    {
        const float t = (float) i / (float) (tracePoints - 1);
        const juce::Point<float> p (fx + (float) i, traceBase - 14.0f * f (t));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    g.setColour (colour.withAlpha (0.12f));
    // The wide faint stroke goes under the narrow one as a glow.
    g.strokePath (curve, curvedStroke (4.0f));
    g.setColour (colour);
    g.strokePath (curve, curvedStroke (1.35f));

    // The fill comes after both strokes because closing the path adds sides and a bottom edge that
    // must not be outlined. The first group of page 0 stays a bare line.
    if (! (page == 0 && group == 0))
    {
        curve.lineTo (fx + 170.0f, traceBottom);
        curve.lineTo (fx, traceBottom);
        curve.closeSubPath();
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.18f), fx, traceTop, colour.withAlpha (0.0f), fx,
                                                 traceBottom, false));
        g.fillPath (curve);
    }
}

void CelvaneEditor::paintFooter (juce::Graphics& g)
{
    g.setColour (panel);
    g.fillRect (0, 543, designWidth, 117);
    g.setColour (line);
    g.drawHorizontalLine (543, 0.0f, (float) designWidth);
    caption (g, "KEYBOARD", 20.0f, 553.0f, ivory);

    g.setFont (type (14.0f, false));
    g.setColour (copper);
    g.fillEllipse (125.0f, 560.0f, 7.0f, 7.0f);
    g.setColour (muted);
    g.drawText ("Tonic", juce::Rectangle<float> (138.0f, 549.0f, 53.0f, 29.0f), juce::Justification::centredLeft);
    g.setColour (aqua);
    g.fillEllipse (195.0f, 560.0f, 7.0f, 7.0f);
    g.setColour (muted);
    g.drawText ("Scale", juce::Rectangle<float> (208.0f, 549.0f, 56.0f, 29.0f), juce::Justification::centredLeft);

    // A choice parameter's raw value is its index held as a float, so the cast gives the position
    // in the name list. The id must exist, since the returned pointer is used directly.
    const int tonic = (int) processor.parameters.getRawParameterValue ("tonic")->load();
    const int scale = (int) processor.parameters.getRawParameterValue ("scale")->load();
    const auto key = tonicNames()[tonic] + "  " + scaleNames()[scale];
    if (tuningLabel.isEmpty())
    {
        g.setFont (type (15.0f, true));
        g.setColour (aqua);
        g.drawText (key, juce::Rectangle<float> (267.0f, 549.0f, 223.0f, 29.0f), juce::Justification::centredRight, true);
    }
    else
    {
        // A tuning other than 12-tone equal shows under the key, so the strip says what the keys play.
        g.setFont (type (13.0f, true));
        g.setColour (aqua);
        g.drawText (key, juce::Rectangle<float> (267.0f, 546.0f, 223.0f, 18.0f), juce::Justification::centredRight, true);
        // Bold and ivory: at the smallest window the copper 12-point line read as a smudge.
        g.setFont (type (13.5f, true));
        g.setColour (ivory);
        g.drawText ("Tuned: " + tuningLabel, juce::Rectangle<float> (267.0f, 563.0f, 223.0f, 17.0f),
                    juce::Justification::centredRight, true);
    }

    g.setColour (line);
    g.drawVerticalLine (750, 555.0f, 645.0f);
    caption (g, "OUTPUT", 765.0f, 553.0f, ivory);
    g.setColour (muted);
    g.setFont (type (14.0f, false));
    g.drawText (juce::String (voices) + " / " + juce::String (voiceLimit) + " voices", juce::Rectangle<float> (839.0f, 553.0f, 120.0f, 20.0f),
                juce::Justification::centredRight);

    g.setFont (type (12.0f, true));
    g.drawText ("L", juce::Rectangle<float> (765.0f, 612.0f, 13.0f, 17.0f), juce::Justification::centredLeft);
    meter (g, meterLeft, 618.0f);
    // meter() leaves its last segment's colour set, so the text colour has to be restored before
    // the second letter.
    g.setColour (muted);
    g.drawText ("R", juce::Rectangle<float> (765.0f, 625.0f, 13.0f, 17.0f), juce::Justification::centredLeft);
    meter (g, meterRight, 631.0f);
}

// Prepares the picture that paintHeader draws, so scaling and shading happen once per width and
// not on each repaint. Only the width is compared: a change to art alone does not rebuild it.
void CelvaneEditor::updateBanner()
{
    const int w = juce::jmax (getWidth(), 1);
    if (banner.isValid() && banner.getWidth() == w)
        return;

    // The height keeps the proportions of the 184-unit banner, and the lower limits of 1 keep the
    // image valid at zero width. It starts out cleared to black, which is what the veil covers
    // when there is no art.
    banner = juce::Image (juce::Image::RGB, w, juce::jmax (1, juce::roundToInt (184.0 * w / designWidth)), true);
    juce::Graphics g (banner);
    const auto bounds = banner.getBounds().toFloat();
    if (art.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Fills the whole banner without distortion, cropping what overhangs.
        g.drawImage (art, bounds, juce::RectanglePlacement::fillDestination);
    }
    // Darken the left of the picture towards the text; the right stays clear.
    juce::ColourGradient veil (juce::Colour (0xe5081016), 0.0f, 0.0f, juce::Colour (0x00080d1a), 0.465f * (float) w,
                               0.0f, false);
    // The stop lies at 0.74 of the veil's length, about 0.34 of the width. Opacity falls from 90
    // percent at the left edge to 65 percent there and to zero at 0.465 of the width; beyond that
    // the fill leaves the picture unchanged.
    veil.addColour (0.74, juce::Colour (0xa5071119));
    g.setGradientFill (veil);
    g.fillRect (bounds);
}
