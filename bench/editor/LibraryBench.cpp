// What the library costs the message thread: a rescan (every entry reads its favourite marker) and
// one search keystroke, over the factory bank plus a given number of user sounds with families,
// descriptions and tags; and what the background reading of a folder of user sound files costs.
#include <benchmark/benchmark.h>

#include "../JuceRuntime.h"

#include "content/UserSounds.h"
#include "editor/LibraryPanel.h"
#include "files/UserData.h"
#include "processor/CelvaneProcessor.h"
#include "support/CelvaneEditorProbe.h"

#include <map>

namespace
{
struct Library
{
    juce::TemporaryFile folder { "celvane-library-bench" };
    std::unique_ptr<LibraryPanel> panel;
    std::vector<celvane::userSounds::Sound> userSounds;

    explicit Library (int numUserSounds)
    {
        bench::ensureJuce();
        folder.getFile().createDirectory();
        panel = std::make_unique<LibraryPanel> (folder.getFile().getChildFile ("Favourites"));
        panel->setSize (980, 487);
        panel->setVisible (true);
        const char* const families[] = { "Pads", "Drones", "Keys", "Basses", "Textures" };
        for (int i = 0; i < numUserSounds; ++i)
        {
            celvane::userSounds::Sound sound;
            sound.file = folder.getFile().getChildFile ("Sounds/Saved sound " + juce::String (i) + ".clv");
            sound.name = sound.file.getFileNameWithoutExtension();
            sound.details.family = families[i % 5];
            sound.details.description = "A sound saved for the benchmark, number " + juce::String (i);
            sound.details.tags = { "warm", "evolving", "tag" + juce::String (i % 97) };
            userSounds.push_back (std::move (sound));
        }
        // A tenth of the sounds are favourites, so the markers are real files to read.
        for (int i = 0; i < numUserSounds; i += 10)
            LibraryPanel::markerFile (folder.getFile().getChildFile ("Favourites"), userSounds[(size_t) i].file.getFullPathName())
                .replaceWithText ("1");
        panel->refresh (userSounds);
    }
    ~Library() { folder.getFile().deleteRecursively(); }
};

Library& library (int numUserSounds)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& slot = libraries[numUserSounds];
    if (slot == nullptr)
        slot = std::make_unique<Library> (numUserSounds);
    return *slot;
}

void refresh (benchmark::State& state)
{
    auto& lib = library ((int) state.range (0));
    for (auto _ : state)
        lib.panel->refresh (lib.userSounds);
    state.SetItemsProcessed (state.iterations() * (int64_t) lib.panel->allEntries().size());
}
BENCHMARK (refresh)->Arg (0)->Arg (1000)->Arg (5000)->Unit (benchmark::kMicrosecond);

void searchKeystroke (benchmark::State& state)
{
    auto& lib = library ((int) state.range (0));
    lib.panel->query.setText ("sound  GLASS", false);
    for (auto _ : state)
        lib.panel->filter();
    state.SetItemsProcessed (state.iterations() * (int64_t) lib.panel->allEntries().size());
    lib.panel->query.setText ({}, false);
}
BENCHMARK (searchKeystroke)->Arg (0)->Arg (1000)->Arg (5000)->Unit (benchmark::kMicrosecond);

/** A folder of count saved sounds in twenty family folders, made once per count. */
juce::File soundFolder (int count)
{
    struct Folder : juce::TemporaryFile
    {
        Folder() : juce::TemporaryFile ("celvane-folder-bench") {}
        ~Folder() { getFile().deleteRecursively(); }
    };
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& slot = folders[count];
    if (slot == nullptr)
    {
        slot = std::make_unique<Folder>();
        const celvane::userData::ScopedRoot root (slot->getFile());
        CelvaneProcessor processor;
        const auto model = slot->getFile().getChildFile ("Model.clv");
        processor.writePatch (model, { "Pads", "Saved", {}, { "warm" } });
        for (int i = 0; i < count; ++i)
        {
            const auto copy = slot->getFile().getChildFile ("Sounds/Family " + juce::String (i % 20) + "/Sound " + juce::String (i) + ".clv");
            copy.getParentDirectory().createDirectory();
            model.copyFileTo (copy);
        }
    }
    return slot->getFile();
}

/** What the window's message thread does once a reading of count sounds has arrived: the library's
    rows, the sound menu with a sub-menu per family, and the loaded sound's place in both. */
void windowShowsReading (benchmark::State& state)
{
    bench::ensureJuce();
    const celvane::userData::ScopedRoot root (soundFolder ((int) state.range (0)));
    CelvaneProcessor processor;
    CelvaneEditor editor (processor);
    CelvaneEditorProbe probe { editor };
    probe.awaitLibrary();
    for (auto _ : state)
        probe.showUserSounds();
    state.SetItemsProcessed (state.iterations() * (int64_t) probe.userSounds().size());
}
BENCHMARK (windowShowsReading)->Arg (0)->Arg (5000)->Unit (benchmark::kMillisecond);

/** The background thread's whole reading of a folder of saved sound files: the folder walk and each
    file's checks. The window waits for none of it. */
void readUserFolder (benchmark::State& state)
{
    bench::ensureJuce();
    const auto count = (int) state.range (0);
    const celvane::userData::ScopedRoot root (soundFolder (count));
    for (auto _ : state)
    {
        size_t readable = 0;
        for (const auto& file : celvane::userSounds::findFiles (celvane::userSounds::libraryFolders()))
            readable += celvane::userSounds::inspect (file).readable() ? 1u : 0u;
        benchmark::DoNotOptimize (readable);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) count);
}
BENCHMARK (readUserFolder)->Arg (5000)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
