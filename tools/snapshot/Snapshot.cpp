// celvane-snapshot: renders the editor of a fresh processor into PNG files, one per page, without showing
// a window. Under a display-less session run it through xvfb-run.
#include <iostream>

#include <juce_audio_utils/juce_audio_utils.h>

#include "content/Bank.h"
#include "editor/Editor.h"
#include "processor/CelvaneProcessor.h"

namespace
{
const char* const pageFiles[] = { "layers", "motion", "space", "chords", "strike", "steps" };

struct Options
{
    int width = CelvaneEditor::designWidth;
    int height = CelvaneEditor::designHeight;
    int sound = -1;    // factory sound index; -1: the processor's first sound
    int page = -1;     // -1: every page
    juce::File folder = juce::File::getCurrentWorkingDirectory();
    bool check = false;
    bool help = false;
};

juce::String usage()
{
    return "usage: celvane-snapshot [--size WxH] [--sound NAME|INDEX] [--page NAME|INDEX] [--out FOLDER] [--check]\n"
           "  --size   window size in pixels (default 980x660; 1470x990 shows it at 1.5 x)\n"
           "  --sound  factory sound by name or bank index (default: the first)\n"
           "  --page   layers, motion, space, chords, strike or steps, or 0..5 (default: all six)\n"
           "  --out    folder for the PNG files <page>.png (default: the current folder)\n"
           "  --check  fail unless every image has content and no two pages look alike\n";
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

int run (const Options& options)
{
    if (! options.folder.createDirectory())
    {
        std::cerr << "celvane-snapshot: cannot create " << options.folder.getFullPathName() << std::endl;
        return 1;
    }

    CelvaneProcessor processor;
    if (options.sound >= 0)
        processor.factory (options.sound);
    processor.editorWidth.store (juce::jlimit (840, 1764, options.width));

    juce::Array<juce::File> written;
    {
        CelvaneEditor editor (processor);
        editor.setSize (options.width, options.height);
        editor.setVisible (true);
        for (int p = 0; p < CelvaneEditor::numPages; ++p)
        {
            if (options.page >= 0 && p != options.page)
                continue;
            editor.showPage (p);
            editor.updateIndicators();
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            const auto file = options.folder.getChildFile (juce::String (pageFiles[p]) + ".png");
            juce::TemporaryFile temporary (file);
            bool ok = false;
            if (auto stream = temporary.getFile().createOutputStream())
            {
                juce::PNGImageFormat png;
                ok = png.writeImageToStream (image, *stream);
            }
            if (! ok || ! temporary.overwriteTargetFileWithTemporary())
            {
                std::cerr << "celvane-snapshot: could not write " << file.getFullPathName() << std::endl;
                return 1;
            }
            written.add (file);
            std::cout << file.getFullPathName() << std::endl;
        }
    }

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
