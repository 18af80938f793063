// celvane-snapshot: renders the editor of a fresh processor into PNG files, one per page, without showing
// a window. Under a display-less session run it through xvfb-run.
#include <iostream>

#include <juce_audio_utils/juce_audio_utils.h>

#include "content/Bank.h"
#include "editor/AudioOutput.h"
#include "editor/Editor.h"
#include "editor/HarmonyPanel.h"
#include "editor/SavePanel.h"
#include "processor/CelvaneProcessor.h"
#include "files/UserData.h"

namespace
{
const char* const pageFiles[] = { "layers", "motion", "space", "chords", "strike", "steps" };

struct Options
{
    int width = CelvaneEditor::designWidth;
    int height = CelvaneEditor::designHeight;
    int sound = -1;    // factory sound index; -1: the processor's first sound
    int page = -1;     // -1: every page
    juce::Array<int> spacePairs; // module pairs of the "Space" page, each in its own file; empty: the first only
    float orbit = -1.0f;         // orbit depth in percent; -1: the sound's own
    bool library = false;        // also the library panel, searched for libraryQuery
    juce::String libraryQuery;
    juce::File folder = juce::File::getCurrentWorkingDirectory();
    juce::File tuning;    // a Scala scale the session plays in; none: 12-tone equal
    bool timing = false;  // the chords page in its strum-timing view
    bool playing = false; // the pattern running on its own clock, caught mid-bar
    bool silent = false;  // the Standalone's notice of an output that is not open
    bool play = false;    // also play.png: the play settings panel open
    bool mpe = false;     // the session with MPE switched on (the header shows it)
    bool focus = false;   // the first control of each page with the focus ring and its tooltip
    bool controllers = false; // controllers learned to three controls, their marks, and the overview
    bool userSounds = false; // a few saved user sounds (one unreadable) in the library
    bool savePanel = false;  // also save.png: the save panel open on the loaded sound
    bool check = false;
    bool help = false;
};

// A moment into the pattern: at its default 96 bpm and 1/16 steps, the fifth step is playing.
constexpr double patternSeconds = 0.65;

juce::String usage()
{
    return "usage: celvane-snapshot [--size WxH] [--sound NAME|INDEX] [--page NAME|INDEX] [--space PAIRS]\n"
           "                        [--orbit PERCENT] [--library QUERY] [--timing] [--playing] [--out FOLDER]\n"
           "                        [--tuning FILE.scl] [--silent] [--play] [--mpe] [--focus] [--controllers]\n"
           "                        [--user-sounds] [--save-panel] [--check]\n"
           "  --size     window size in pixels (default 980x660; 1470x990 shows it at 1.5 x)\n"
           "  --sound    factory sound by name or bank index (default: the first)\n"
           "  --page     layers, motion, space, chords, strike or steps, or 0..5 (default: all six)\n"
           "  --space    module pairs of the space page, 0..2 separated by commas, or all; each is\n"
           "             written as space-<pair>.png instead of space.png\n"
           "  --orbit    orbit depth 0..100 %; the instrument then holds a note for three seconds, so the\n"
           "             flight pad's satellite has moved along the orbit\n"
           "  --library  also library.png: the library panel open with this search (\"\" for none)\n"
           "  --timing   the chords page in its strum-timing view, written as chords-timing.png\n"
           "  --playing  the step pattern playing on its own clock, caught mid-bar; file names end in -playing\n"
           "  --tuning   the session in this Scala scale, as the Chords page's Tuning menu opens it\n"
           "  --silent   the window as the Standalone shows it with no audio output open\n"
           "  --play     also play.png: the play settings panel opened from the header\n"
           "  --mpe      the session with MPE switched on, which the header shows\n"
           "  --focus    the page's first control ringed as keyboard focus shows it, with its tooltip;\n"
           "             file names end in -focus\n"
           "  --controllers  Low-pass, Foundation and Pattern swing with learned controllers (their marks\n"
           "             show), and also controllers.png: the MIDI controllers overview\n"
           "  --user-sounds  a few saved sounds of the user's (one of them damaged) in the library\n"
           "  --save-panel   also save.png: the panel that saves the sound to the library\n"
           "  --out      folder for the PNG files <page>.png (default: the current folder)\n"
           "  --check    fail unless every image has content and no two images look alike\n"
           "The pictures use an empty temporary user folder: no user sounds or favourites are read.\n";
}

int findSound (const juce::String& text)
{
    const auto& sounds = celvane::bank();
    if (text.containsOnly ("0123456789") && text.isNotEmpty())
    {
        const auto index = text.getIntValue();
        return index >= 0 && index < (int) sounds.size() ? index : -1;
    }
    for (size_t i = 0; i < sounds.size(); ++i)
        if (text.equalsIgnoreCase (sounds[i].name))
            return (int) i;
    return -1;
}

bool parse (const juce::StringArray& arguments, Options& options, juce::String& error)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const auto value = hasValue ? arguments[i + 1] : juce::String();

        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--check")
            options.check = true;
        else if (argument == "--timing")
            options.timing = true;
        else if (argument == "--focus")
            options.focus = true;
        else if (argument == "--controllers")
            options.controllers = true;
        else if (argument == "--user-sounds")
            options.userSounds = true;
        else if (argument == "--save-panel")
            options.savePanel = true;
        else if (argument == "--silent")
            options.silent = true;
        else if (argument == "--playing")
            options.playing = true;
        else if (argument == "--play")
            options.play = true;
        else if (argument == "--mpe")
            options.mpe = true;
        else if (! hasValue)
        {
            error = "unknown option or missing value: " + argument;
            return false;
        }
        else if (argument == "--size")
        {
            options.width = value.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            options.height = value.fromFirstOccurrenceOf ("x", false, true).getIntValue();
            if (options.width < 1 || options.height < 1 || options.width > 8000 || options.height > 8000)
            {
                error = "size must be WxH in pixels, for example 1470x990: " + value;
                return false;
            }
            ++i;
        }
        else if (argument == "--sound")
        {
            options.sound = findSound (value);
            if (options.sound < 0)
            {
                error = "no factory sound named or numbered " + value;
                return false;
            }
            ++i;
        }
        else if (argument == "--page")
        {
            options.page = -1;
            for (int p = 0; p < CelvaneEditor::numPages; ++p)
                if (value.equalsIgnoreCase (pageFiles[p]) || value == juce::String (p))
                    options.page = p;
            if (options.page < 0)
            {
                error = "no page " + value;
                return false;
            }
            ++i;
        }
        else if (argument == "--space")
        {
            options.spacePairs.clear();
            const auto pairs = value == "all" ? juce::StringArray { "0", "1", "2" }
                                              : juce::StringArray::fromTokens (value, ",", {});
            for (const auto& pair : pairs)
            {
                const auto trimmed = pair.trim();
                if (trimmed.isEmpty() || ! trimmed.containsOnly ("012") || trimmed.length() != 1)
                {
                    error = "space pairs are 0, 1 and 2 separated by commas, or all: " + value;
                    return false;
                }
                options.spacePairs.addIfNotAlreadyThere (trimmed.getIntValue());
            }
            ++i;
        }
        else if (argument == "--orbit")
        {
            options.orbit = value.getFloatValue();
            if (! value.containsOnly ("0123456789.") || value.isEmpty() || options.orbit > 100.0f)
            {
                error = "orbit depth must be 0..100: " + value;
                return false;
            }
            ++i;
        }
        else if (argument == "--library")
        {
            options.library = true;
            options.libraryQuery = value;
            ++i;
        }
        else if (argument == "--tuning")
        {
            options.tuning = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            ++i;
        }
        else if (argument == "--out")
        {
            options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            ++i;
        }
        else
        {
            error = "unknown option: " + argument;
            return false;
        }
    }
    return true;
}

// A picture has content when its pixels vary; two pages differ when more than a fifth of a percent of
// their pixels do (a toggled tab alone is about 0.7 %).
double spread (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0, squares = 0.0;
    const int n = image.getWidth() * image.getHeight();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const double v = data.getPixelColour (x, y).getBrightness();
            sum += v;
            squares += v * v;
        }
    const double mean = sum / n;
    return std::sqrt (juce::jmax (0.0, squares / n - mean * mean));
}

double changedShare (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            if (std::abs (ca.getBrightness() - cb.getBrightness()) > 0.04f)
                ++changed;
        }
    return changed / (double) (a.getWidth() * a.getHeight());
}

/** The first control of the page's own area in the window's focus order that moves a parameter. */
juce::Component* firstPageControl (CelvaneEditor& editor)
{
    constexpr int pageTop = 284, footerTop = 540; // design units: below the tabs, above the keyboard strip
    for (auto* control : editor.focusOrder())
    {
        auto* top = control;
        while (top->getParentComponent() != &editor)
            top = top->getParentComponent();
        auto* learnable = dynamic_cast<celvane::LearnableControl*> (control);
        if (top->getY() >= pageTop && top->getY() < footerTop && learnable != nullptr
            && learnable->learnedParameterId().isNotEmpty())
            return control;
    }
    return nullptr;
}

juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

/** Runs the processor for a while, as a host would, with a note held from the start when note >= 0. */
void runFor (CelvaneProcessor& processor, double seconds, int note)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        juce::MidiBuffer midi;
        if (done == 0 && note >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        processor.processBlock (buffer, midi);
    }
}

/** Sets the orbit depth and holds a note for three seconds: the engine moves its orbit only while it
    sounds, so the flight pad's satellite then stands part of the way round. */
void playNote (CelvaneProcessor& processor, float orbitPercent)
{
    auto* depth = processor.parameters.getParameter ("orbitDepth");
    depth->setValueNotifyingHost (depth->convertTo0to1 (orbitPercent));
    runFor (processor, 3.0, 57);
}

/** Runs the pattern on its own clock for a moment, so steps, keys and meters show it in motion. */
void playPattern (CelvaneProcessor& processor)
{
    processor.sequence.set ("seqClock", (float) celvane::Sequence::internal);
    runFor (processor, patternSeconds, -1);
}

/** Writes a PNG through a temporary file beside the target. */
bool writePicture (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    bool ok = false;
    if (auto stream = temporary.getFile().createOutputStream())
    {
        juce::PNGImageFormat png;
        ok = png.writeImageToStream (image, *stream);
    }
    return ok && temporary.overwriteTargetFileWithTemporary();
}

juce::String fileStem (const Options& options, int page)
{
    juce::String stem = pageFiles[page];
    if (options.timing && page == 3)
        stem << "-timing";
    if (options.playing)
        stem << "-playing";
    if (options.focus)
        stem << "-focus";
    return stem;
}

int run (const Options& options)
{
    if (! options.folder.createDirectory())
    {
        std::cerr << "celvane-snapshot: cannot create " << options.folder.getFullPathName() << std::endl;
        return 1;
    }

    // A fresh, empty user folder: the pictures never show (or touch) the user's own sounds and favourites.
    const juce::TemporaryFile userFolder { "celvane-snapshot" };
    const celvane::userData::ScopedRoot userData { userFolder.getFile() };

    CelvaneProcessor processor;
    if (options.sound >= 0)
        processor.factory (options.sound);
    processor.editorWidth.store (juce::jlimit (840, 1764, options.width));
    if (options.tuning != juce::File())
    {
        celvane::SessionTuning tuning;
        juce::String reason;
        tuning.scaleName = options.tuning.getFileName();
        if (! celvane::SessionTuning::loadText (options.tuning, tuning.scaleText, reason) || ! processor.retune (tuning, reason))
        {
            std::cerr << "celvane-snapshot: " << reason << std::endl;
            return 1;
        }
    }
    if (options.orbit >= 0.0f)
        playNote (processor, options.orbit);

    if (options.mpe)
        processor.controllers.setMpe (celvane::ExpressionSettings::Mpe::on);
    if (options.controllers)
    {
        auto settings = processor.controllers.settings();
        for (const auto& [id, controller] : { std::pair<const char*, int> { "cutoff", 74 }, { "foundation", 71 }, { "seqSwing", 21 } })
            settings.learned[(size_t) processor.controllers.indexOf (id)] = (std::int8_t) controller;
        processor.controllers.apply (settings);
    }

    if (options.userSounds)
    {
        // Saved the way the save panel saves, from a few factory sounds; then one damaged file.
        const struct
        {
            int sound;
            const char* name;
            celvane::userSounds::Details details;
        } saved[] = {
            { 40, "Harbour Glass", { "Night pads", "Soft glass over a slow tide", "", { "misty", "wide" } } },
            { 12, "Cellar Pluck", { "Signal plucks", "Short and dry, for fast patterns", "", { "dry", "tight" } } },
            { 70, "Basement Kick", { "My drums", "Round kick with a long tail", "", { "808", "deep" } } },
        };
        CelvaneProcessor maker;
        for (const auto& sound : saved)
        {
            maker.factory (sound.sound);
            maker.writePatch (celvane::userSounds::fileFor (sound.name), sound.details);
        }
        celvane::userSounds::fileFor ("Broken Copy").replaceWithText ("<Celvane version=\"4\"><PARAM");
        processor.readPatch (celvane::userSounds::fileFor ("Harbour Glass"));
        processor.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.3f); // edited: "Harbour Glass *"
    }
    if (options.silent)
        celvane::audioOutput::provide ({ [] { return false; }, [] {} });

    juce::Array<juce::File> written;
    bool failed = false;
    {
        CelvaneEditor editor (processor);
        editor.setSize (options.width, options.height);
        editor.setVisible (true);
        if (options.timing)
            if (auto* chords = dynamic_cast<HarmonyPanel*> (findNamed (editor, "Chords")))
                chords->showTiming (true);
        if (options.playing)
            playPattern (processor);
        // The focus ring and its tooltip belong to the page pictures; a panel's picture shows neither.
        const auto shoot = [&] (const juce::String& name, bool ringed = true) {
            editor.updateIndicators();
            if (options.focus && ringed)
                if (auto* control = firstPageControl (editor))
                    editor.showFocusAndTooltip (*control);
            if (! ringed)
                for (auto* child : editor.getChildren())
                    if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
                        tips->hideTip();
            const auto file = options.folder.getChildFile (name + ".png");
            if (! writePicture (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), file))
            {
                std::cerr << "celvane-snapshot: could not write " << file.getFullPathName() << std::endl;
                failed = true;
                return;
            }
            written.add (file);
            std::cout << file.getFullPathName() << std::endl;
        };

        for (int p = 0; p < CelvaneEditor::numPages && ! failed; ++p)
        {
            if (options.page >= 0 && p != options.page)
                continue;
            if (p == 2 && ! options.spacePairs.isEmpty())
            {
                // The "Space modules" menu, as a user picks a pair; it also shows the page.
                auto* pairs = dynamic_cast<juce::ComboBox*> (findNamed (editor, "Space modules"));
                editor.showPage (2); // picking the pair already shown changes nothing
                for (const auto pair : options.spacePairs)
                {
                    pairs->setSelectedId (pair + 1, juce::sendNotificationSync);
                    shoot ("space-" + juce::String (pair));
                }
                continue;
            }
            editor.showPage (p);
            shoot (fileStem (options, p));
        }

        if (options.controllers && ! failed)
        {
            editor.showPage (0);
            editor.showControllers (true);
            shoot ("controllers", false);
            editor.showControllers (false);
        }

        if (options.library && ! failed)
        {
            // Opened with its Browse button, then searched as if typed.
            if (auto* browse = dynamic_cast<juce::Button*> (editor.findChildWithID ("search")))
                browse->triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            if (auto* library = dynamic_cast<LibraryPanel*> (findNamed (editor, "Preset browser")))
            {
                library->query.setText (options.libraryQuery, false);
                library->filter();
            }
            shoot ("library", false);
        }
        if (options.play && ! failed)
        {
            if (auto* library = dynamic_cast<LibraryPanel*> (findNamed (editor, "Preset browser")); library != nullptr && library->isVisible())
                if (auto* browse = dynamic_cast<juce::Button*> (editor.findChildWithID ("search")))
                    browse->triggerClick();
            if (auto* open = dynamic_cast<juce::Button*> (editor.findChildWithID ("play")))
                open->triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            shoot ("play", false);
            if (auto* close = dynamic_cast<juce::Button*> (editor.findChildWithID ("play")))
                close->triggerClick();
        }

        if (options.savePanel && ! failed)
        {
            if (auto* save = dynamic_cast<juce::Button*> (editor.findChildWithID ("save")))
                save->triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            // The panel names the folder a user's sounds go to, not this picture's private one, so the picture
            // is the same wherever it is made.
            if (auto* panel = dynamic_cast<SavePanel*> (findNamed (editor, "Save to library")))
            {
                const celvane::userSounds::Details details { panel->familyBox.getText(), panel->descriptionField.getText(),
                                                             panel->authorField.getText(),
                                                             celvane::userSounds::parseTags (panel->tagsField.getText()) };
                juce::StringArray families;
                for (int i = 0; i < panel->familyBox.getNumItems(); ++i)
                    families.add (panel->familyBox.getItemText (i));
                const auto usersFolder = celvane::userData::soundsFolderFor (
                    juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}),
                    juce::File::getSpecialLocation (juce::File::userHomeDirectory));
                panel->prepare (panel->nameField.getText(), details, families, usersFolder);
            }
            shoot ("save", false);
        }
    }
    if (failed)
        return 1;

    if (! options.check)
        return 0;

    juce::Array<juce::Image> images;
    for (const auto& file : written)
    {
        const auto image = juce::ImageFileFormat::loadFrom (file);
        if (! image.isValid() || image.getWidth() != options.width || image.getHeight() != options.height)
        {
            std::cerr << "celvane-snapshot: unreadable or wrongly sized " << file.getFullPathName() << std::endl;
            return 1;
        }
        if (spread (image) < 0.05)
        {
            std::cerr << "celvane-snapshot: blank page " << file.getFullPathName() << std::endl;
            return 1;
        }
        images.add (image);
    }
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            if (changedShare (images[i], images[j]) < 0.002)
            {
                std::cerr << "celvane-snapshot: " << written[i].getFileName() << " and " << written[j].getFileName()
                          << " look alike" << std::endl;
                return 1;
            }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    Options options;
    juce::String error;
    if (! parse (arguments, options, error))
    {
        std::cerr << "celvane-snapshot: " << error << "\n" << usage();
        return 2;
    }
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    return run (options);
}
