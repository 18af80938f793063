// Where the renderer writes: a regular file is written beside its real location (through any
// symbolic links) and moved into place only when complete; a pipe, terminal or other character
// device is written directly; nothing else is ever replaced.
#pragma once

#include <csignal>
#include <memory>

#include <juce_core/juce_core.h>

namespace render
{
/** A path given on the command line, resolved to what writing to it would touch. */
struct Destination
{
    enum class Kind { file, stream };

    Kind kind = Kind::file;
    juce::File file;      // the regular file that ends up holding the data (links followed)
    juce::String path;    // as the user named it, for messages
    int descriptor = -1;  // an open stream (kind stream)
    bool isStandardOutput = false;
};

/** Resolves an output path ("-" is standard output). Fails with one line when the folder is
    missing or the path names a folder, socket or other thing that must not be replaced. */
bool resolveDestination (const juce::String& path, Destination& result, juce::String& error);

/** True when a and b name the same file (hard and symbolic links included). */
bool sameFile (const juce::File& a, const juce::File& b);

/** A stream into a pipe or terminal. The framework's WAV writer cannot seek back there to fill in
    the lengths, so its provisional header is swallowed and start() writes the real one, with the
    lengths known before rendering. */
class DirectStream : public juce::OutputStream
{
public:
    explicit DirectStream (int descriptor) : fd (descriptor) {}

    /** Writes a PCM WAV header for frames of the given shape; the data follows. */
    bool start (double sampleRate, int channels, int bitsPerSample, juce::int64 frames);

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeAll (const void* data, size_t numBytes);

    int fd;
    juce::int64 position = 0;
    bool started = false;
};

/** SIGINT and SIGTERM end the renderer at once, whatever it is doing (reading a FIFO, rendering,
    writing to a stalled pipe): the handler removes the file armed by removeOnStop, prints one line
    and ends the process as the signal would. */
void catchStopSignals();

/** Arms the removal of a temporary output and the line said when it is removed; false when the
    path is too long to keep (then nothing is armed). */
bool removeOnStop (const juce::File& file, const juce::String& message);

/** Disarms the removal, once the file has been moved into place or is gone. */
void keepOnStop();

/** Stop signals wait while one exists and are handled when it ends: for moving finished outputs
    into place, which must not stop halfway. One at a time. */
class StopSignalsHeld
{
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld (const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator= (const StopSignalsHeld&) = delete;
};
} // namespace render
