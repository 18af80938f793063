// The instrument's window: a fixed 980 x 660 design scaled uniformly into the host's window, with the
// header's sound controls, the banner, six pages of dials and panels, and the footer's keyboard and meters.
// Its children live in their own files; this class lays them out, switches pages and refreshes indicators.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ControllerLearning.h"
#include "ControllersPanel.h"
#include "EditHistory.h"
#include "HarmonyPanel.h"
#include "InstrumentAbout.h"
#include "MenuBox.h"
#include "LibraryPanel.h"
#include "PerformanceKeyboard.h"
#include "PlayPanel.h"
#include "SavePanel.h"
#include "SequencePanel.h"

#include "../parameters/Specs.h"

class CelvaneProcessor;

class CelvaneEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 660;
    static constexpr int numPages = 6;
    static constexpr int numDials = 50;

    explicit CelvaneEditor (CelvaneProcessor& processor);
    ~CelvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; a focused control passes these keys on to the
        window, a text field keeps them for its own typing. Message thread. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The window's own order of keyboard focus: the banner, the tabs and the page's controls in reading
        order, then the header, then the keyboard strip; an open library or controller overview comes
        first instead of the page. Only controls that are shown now. Message thread. */
    std::vector<juce::Component*> focusOrder();
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** The window sizes the size menu offers, in percent of the design's 980 x 660. */
    static constexpr std::array<int, 5> zoomSteps { 90, 100, 125, 150, 180 };
    /** Resizes the window to percent of the design size (within the resize limits). Message thread. */
    void setZoom (int percent);
    /** The header's window menu as it would open now: the sizes (those beyond the screen disabled,
        the current one ticked) and the controller overview. Item ids are the percentages; see
        controllersItem. */
    juce::PopupMenu windowMenu();
    static constexpr int controllersItem = 1000;
    /** Opens or closes the "MIDI controllers" overview. */
    void showControllers (bool show);
    /** Draws the focus ring on control and shows its tooltip beside it, as keyboard focus and a resting
        pointer would: for pictures of the window, which has no keyboard focus while off screen. */
    void showFocusAndTooltip (juce::Component& control);

    /** The window's look: palette, typeface and the drawing of dials, sliders, buttons and menus. */
    class Skin : public juce::LookAndFeel_V4
    {
    public:
        Skin();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float startAngle, float endAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;

        // The texts JUCE draws itself in its own fonts, given the embedded face at the right weight.
        juce::Font getPopupMenuFont() override;
        juce::Font getLabelFont (juce::Label&) override;
        juce::Font getSliderPopupFont (juce::Slider&) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
        juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;

        /** The window's zoom, which tooltips (drawn in window pixels) take; set by the window's layout. */
        float tooltipScale = 1.0f;

        /** The ring around the control that has the keyboard focus; area in the ring's own pixels,
            scale the window's zoom. */
        static void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float scale);
    };

    /** The XY pad in the banner: Spectrum across, Drift upwards, with the orbit drawn around the point. */
    class Flight : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Flight (CelvaneProcessor& processor);

        /** Repaints when Spectrum, Drift, orbit depth or orbit phase changed since the last drawing.
            Message thread, from the editor's timer. */
        void refresh();

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
        /** For screen readers: a slider whose value is both coordinates as the pad shows them. */
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        /** The orbit's point at angle (radians) around the normalised set point (s, d) at depth k (0..1),
            normalised: each half-axis is k times the room left toward that edge. */
        static juce::Point<float> orbitPoint (float s, float d, float k, float angle);

    private:
        CelvaneProcessor& processor;
        juce::RangedAudioParameter* spectrum = nullptr;
        juce::RangedAudioParameter* drift = nullptr;
        float shownSpectrum = -1.0f, shownDrift = -1.0f, shownDepth = -1.0f;
        float shownPhase = 0.0f;
        std::atomic<float>* orbitDepth = nullptr;
        bool dragging = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flight)
    };

    /** One labelled control on one row of the sound table. */
    struct Dial
    {
        celvane::LearnableSlider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    // Read by tests and the snapshot tool; the window itself changes these only through its own controls.
    int currentPage() const noexcept { return page; }
    int currentSpaceModule() const noexcept { return spaceModule; }
    /** Switches to page p (0..5, clamped), as a tab click does. Message thread. */
    void showPage (int p);
    /** The design-to-window transform: uniform scale, centred. */
    juce::AffineTransform layoutTransform() const;
    /** One 12 Hz refresh of the indicators; normally run by the timer while the window shows. */
    void updateIndicators();
    /** The value text of row (0..49, 50 for the clock dial) at value x, as the dials show it. */
    static juce::String valueText (int row, double x);
    /** The preset (0..7) of effect module moduleIndex (0..5) that the sound values lie on within half a
        dial step, the echo module also needing its clock division; -1 when none ("Custom"). */
    static int matchingPreset (int moduleIndex, const celvane::SoundValues& values, int division);
    /** The synchronised echo times at bpm for a clock division, as the "Space" page shows them; empty
        while the echo runs free. */
    static juce::String echoText (int division, double bpm);

private:
    friend struct CelvaneEditorProbe; // tests reach the children through it, as a user would see them
    /** Draws the skin's ring around the focused control, above every child, in window pixels; the
        ring shows for focus that keys or code gave, not for a control that was just clicked. */
    class FocusRing : public juce::Component, private juce::FocusChangeListener
    {
    public:
        explicit FocusRing (CelvaneEditor& owner);
        ~FocusRing() override;
        void show (juce::Component* control);
        /** Repaints when the control moved, hid or changed size; from the window's timer. */
        void follow();
        juce::Component* target() const { return control.getComponent(); }
        void paint (juce::Graphics& g) override;

    private:
        void globalFocusChanged (juce::Component* focused) override;
        juce::Rectangle<float> area() const;

        CelvaneEditor& editor;
        juce::Component::SafePointer<juce::Component> control;
        juce::Rectangle<float> shownArea;
    };

    void installKeyboard();
    void showWindowMenu();
    void updateLearnedMarks();

    void timerCallback() override;
    int dialAt (int k) const;
    bool isPageRow (int row) const;
    void drawTrace (juce::Graphics& g, int group, int x);
    void updateBanner();
    void keyboardRange();
    void repaintDesign (juce::Rectangle<float> area);
    void paintHeader (juce::Graphics& g);
    void paintGroups (juce::Graphics& g);
    void paintFooter (juce::Graphics& g);

    void rebuildEffects();
    void syncEffects();
    void rebuildMenu();
    void syncSound();
    void selectSound (int id);
    void compare (int slot);
    void showLibrary (bool show);
    void browse (bool save);
    void installSoundHandlers();
    void closeLibrary();
    /** Runs a sound operation as one step of the edit history, then shows the sound. */
    void changeSound (const std::function<void()>& change);
    void installHistory();
    /** Shows or hides the notice of a silent Standalone application. */
    void showOutputState();
    void undoOrRedo (bool redo);
    void showComparison();
    void showHistory();
    /** Where the chooser of Open (the sound folder) or Save as (the sound's cleaned name in it) starts. */
    juce::File browseStart (bool save) const;
    /** The chooser's result: the empty file when cancelled. */
    void browsed (bool save, const juce::File& result);
    void applyPreset (int slot);

    // The user library (EditorLibrary.cpp): reading it in the background, saving, renaming, deleting.
    void installLibraryHandlers();
    /** Starts reading the user folders; waits at most one frame, so a small library shows complete. */
    void readLibrary();
    /** Takes what the reading has ready; rebuilds the menu and the library when anything arrived. */
    void pollLibrary();
    /** The user sounds' part of the sound menu and the library, from userSounds. */
    void showUserSounds();
    void showSavePanel (bool show);
    bool saveToLibrary (const SavePanel::Request& request);
    void renameSound (int id, const juce::String& newName);
    void duplicateSound (int id);
    void deleteSound (int id);
    void showFolder();
    /** The details an exported file carries: the save panel's while it shows, else the loaded sound's. */
    celvane::userSounds::Details savedDetails() const;
    /** The id (factory or user) of the loaded sound; 0 when it is neither. */
    int currentSoundId() const;
    /** The user sound with this id, or null. */
    const celvane::userSounds::Sound* userSound (int id) const;
    /** Loads the readable sound step places after (or before) the current one, factory then user sounds. */
    void stepSound (int step);

    Skin skin;
    Flight flight;
    CelvaneProcessor& processor;
    juce::Image art;
    juce::Image banner;
    LibraryPanel library;
    SavePanel savePanel;
    celvane::userSounds::Scanner scanner;
    std::vector<celvane::userSounds::Sound> userSounds, incoming;
    bool libraryRead = false; // the first reading has finished
    bool reading = false;     // a reading is running or has results not yet taken
    juce::File loadedFile;    // the user file last loaded or saved here
    bool shownEdited = false;
    juce::String familyCaption { "USER SOUND" };
    juce::TextButton browseButton, favouriteButton, compareA, compareB, copyButton;
    std::array<juce::MemoryBlock, 2> slots;
    int activeSlot = 0;
    std::array<Dial, numDials> dials;
    Dial clockDial;
    juce::Label echoInfo;
    juce::Label outputNotice;
    juce::TextButton outputSettingsButton;
    juce::ComboBox soundMenu;
    juce::TextButton previousButton, nextButton, openButton, saveButton, inspireButton, evolveButton, undoButton,
        redoButton;
    EditHistory history;
    std::array<juce::TextButton, numPages> tabs;
    yelvo::InstrumentAbout about;
    PerformanceKeyboard keyboard;
    HarmonyPanel harmonyPanel;
    SequencePanel sequencePanel;
    juce::ComboBox spaceModules;
    celvane::LearnableComboBox keyboardSize, keyboardOctave;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, 2> keyboardAttachments;
    std::array<celvane::MenuBox, 2> effectMenus;
    int shownTonic = -1, shownScale = -1;
    int shownTuning = -1;
    juce::String tuningLabel; // the footer's name of the session's tuning; empty in 12-tone equal
    int spaceModule = 0;
    int shownKeys = -1, shownOctave = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Array<juce::File> userFiles;
    juce::TooltipWindow tooltips;
    juce::TextButton windowButton;
    celvane::ControllersPanel controllersPanel;
    std::unique_ptr<FocusRing> focusRing;
    std::uint64_t shownLearned = 0; // a digest of the learned controllers the marks last showed
    juce::String description;
    juce::String status;
    int page = 0;
    int shownRevision = -1;
    int statusTicks = 0;
    int voices = 0;
    int voiceLimit = celvane::PlaySettings::mostVoices; // the play settings' voice count, shown beside it
    float meterLeft = 0.0f, meterRight = 0.0f;
    // The play settings: the header's button opens the panel; the badge beside the maker's name shows MPE.
    juce::TextButton playButton;
    PlayPanel playPanel;
    PlayPanel::Badge mpeBadge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CelvaneEditor)
};
