// The built VST3's window in a host on Xvfb, driven only by keys that the X server delivers, as a user's
// keyboard would: Tab to a dial and Up reach the host as a parameter change; Space presses the focused
// Inspire; Ctrl+3 shows the Space page; the size menu's 150 % gives the host a 1470 x 990 window.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"
#include "XKeys.h"
#include "support/TolerantXErrors.h"

namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// Stops of the window's focus order from the window itself: the flight pad and the orbit slider, the six
// tabs, then Inspire. Ctrl+1 leaves the focus on the Layers tab; from there the other five tabs, Inspire
// and Evolve (Undo and Redo are off with nothing to undo), the page's eight dials, then the header's
// window menu.
constexpr int tabsToOrbit = 2;
constexpr int tabsToInspire = 9;
constexpr int tabsFromLayersToWindowMenu = 16;

struct HostedWindow
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    unsigned long window = 0;

    /** Opens the instrument's window on screen and gives it the X server's keyboard focus. */
    bool open()
    {
        format.findAllTypesForFile (types, CELVANE_VST3_PATH);
        plugin = hosted::instantiate (format, types, 48000.0, 512);
        if (plugin == nullptr)
            return false;
        plugin->prepareToPlay (48000.0, 512);
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        pump (500);
        if (! editor->isShowing() || editor->getPeer() == nullptr)
            return false;
        window = xkeys::deepestChild (editor->getPeer()->getNativeHandle());
        xkeys::focus (window);
        pump (300);
        return window != 0;
    }

    void keys (const std::string& name, int times = 1, bool control = false, bool shift = false)
    {
        for (int i = 0; i < times; ++i)
        {
            ASSERT_TRUE (xkeys::tap (name, control, shift)) << name;
            pump (40);
        }
        pump (150);
    }

    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* p : plugin->getParameters())
            v.push_back (p->getValue());
        return v;
    }
};

// The copper of a toggled tab's underline, two design units high along its foot; the window opens at
// the session's width (1120 for a new one), so the design's units are scaled to it.
bool underlined (HostedWindow& hosted, int tab)
{
    constexpr double tabLeft = 9, tabPitch = 112, tabWidth = 109, footY = 278.4;
    const double scale = xkeys::size (hosted.window).first / 980.0;
    int copper = 0;
    for (double x = tabLeft + tabPitch * tab + 20; x < tabLeft + tabPitch * tab + tabWidth - 20; x += 8)
    {
        const auto colour = xkeys::pixel (hosted.window, (int) (x * scale), (int) (footY * scale));
        const int r = (int) (colour >> 16) & 0xff, g = (int) (colour >> 8) & 0xff, b = (int) colour & 0xff;
        if (colour >= 0 && r > 200 && g > 140 && g < 220 && b < 160)
            ++copper;
    }
    return copper >= 5;
}

#define OPEN_OR_SKIP(hosted)                                                                                   \
    if (! (hosted).open())                                                                                     \
    GTEST_SKIP() << "no display for the hosted window"
} // namespace

TEST (Vst3Window, TabToADialThenUpAndTheHostReadsTheNewValue)
{
    const TolerantXErrors tolerant;
    HostedWindow hosted;
    OPEN_OR_SKIP (hosted);
    auto* orbit = hosted::named (*hosted.plugin, "Orbit depth");
    ASSERT_NE (orbit, nullptr);
    ASSERT_EQ (orbit->getValue(), 0.0f);

    hosted.keys ("Tab", tabsToOrbit);
    hosted.keys ("Up");
    EXPECT_NEAR (orbit->getValue(), 0.01f, 1.0e-4f) << "one step, a hundredth of the travel";
    hosted.keys ("Prior"); // Page Up: ten steps
    EXPECT_NEAR (orbit->getValue(), 0.11f, 1.0e-4f);
    hosted.keys ("Home");
    EXPECT_NEAR (orbit->getValue(), 0.0f, 1.0e-4f);
}

TEST (Vst3Window, SpacePressesTheFocusedInspire)
{
    const TolerantXErrors tolerant;
    HostedWindow hosted;
    OPEN_OR_SKIP (hosted);
    hosted.keys ("Tab", tabsToInspire);
    const auto before = hosted.values();
    hosted.keys ("space");
    pump (300);
    const auto after = hosted.values();
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    EXPECT_GT (changed, 5) << "Inspire makes a new sound";
}

TEST (Vst3Window, CtrlThreeShowsTheSpacePage)
{
    const TolerantXErrors tolerant;
    HostedWindow hosted;
    OPEN_OR_SKIP (hosted);
    ASSERT_TRUE (underlined (hosted, 5)) << "the window opens on Steps";
    ASSERT_FALSE (underlined (hosted, 2));
    hosted.keys ("3", 1, true);
    pump (200);
    EXPECT_TRUE (underlined (hosted, 2)) << "the Space tab is the chosen one";
    EXPECT_FALSE (underlined (hosted, 5));
}

TEST (Vst3Window, TheSizeMenusOneHundredAndFiftyPercentGivesA1470By990Window)
{
    const TolerantXErrors tolerant;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || display->userArea.getWidth() < 1470 || display->userArea.getHeight() < 990)
        GTEST_SKIP() << "the screen is smaller than 1470 x 990, so the menu offers no 150 %";
    HostedWindow hosted;
    OPEN_OR_SKIP (hosted);
    ASSERT_NE (hosted.editor->getWidth(), 1470);

    hosted.keys ("1", 1, true); // the Layers page, whose stops the count assumes
    hosted.keys ("Tab", tabsFromLayersToWindowMenu);
    hosted.keys ("Return");      // opens the menu
    hosted.keys ("Down", 4);     // 90, 100, 125, 150 %
    hosted.keys ("Return");
    pump (500);
    EXPECT_EQ (hosted.editor->getWidth(), 1470);
    EXPECT_EQ (hosted.editor->getHeight(), 990);
    EXPECT_EQ (xkeys::size (hosted.window), std::make_pair (1470, 990));
}
