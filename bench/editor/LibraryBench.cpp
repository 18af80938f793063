// What the library costs the message thread: a rescan (every entry reads its favourite marker) and
// one search keystroke, over the factory bank plus a given number of user files.
#include <benchmark/benchmark.h>

#include "editor/LibraryPanel.h"

#include <map>

namespace
{
struct Library
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder { "celvane-library-bench" };
    std::unique_ptr<LibraryPanel> panel;
    juce::Array<juce::File> userFiles;

    explicit Library (int numUserFiles)
    {
        folder.getFile().createDirectory();
        panel = std::make_unique<LibraryPanel> (folder.getFile().getChildFile ("Favourites"));
        panel->setSize (980, 487);
        panel->setVisible (true);
        for (int i = 0; i < numUserFiles; ++i)
            userFiles.add (folder.getFile().getChildFile ("Sounds/Saved sound " + juce::String (i) + ".clv"));
        // A tenth of the sounds are favourites, so the markers are real files to read.
        for (int i = 0; i < numUserFiles; i += 10)
            LibraryPanel::markerFile (folder.getFile().getChildFile ("Favourites"), userFiles[i].getFullPathName())
                .replaceWithText ("1");
        panel->refresh (userFiles);
    }
    ~Library() { folder.getFile().deleteRecursively(); }
};

Library& library (int numUserFiles)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& slot = libraries[numUserFiles];
    if (slot == nullptr)
        slot = std::make_unique<Library> (numUserFiles);
    return *slot;
}

void refresh (benchmark::State& state)
{
    auto& lib = library ((int) state.range (0));
    for (auto _ : state)
        lib.panel->refresh (lib.userFiles);
    state.SetItemsProcessed (state.iterations() * (int64_t) lib.panel->allEntries().size());
}
BENCHMARK (refresh)->Arg (0)->Arg (1000)->Unit (benchmark::kMicrosecond);

void searchKeystroke (benchmark::State& state)
{
    auto& lib = library ((int) state.range (0));
    lib.panel->query.setText ("sound  GLASS", false);
    for (auto _ : state)
        lib.panel->filter();
    state.SetItemsProcessed (state.iterations() * (int64_t) lib.panel->allEntries().size());
    lib.panel->query.setText ({}, false);
}
BENCHMARK (searchKeystroke)->Arg (0)->Arg (1000)->Unit (benchmark::kMicrosecond);
} // namespace
