#include "Output.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{
namespace
{
// What the stop handler removes and says, prepared beforehand: the handler may only make calls that
// are safe inside a signal handler, so it builds nothing itself.
std::array<char, PATH_MAX> removedOnStop {};
std::array<char, PATH_MAX + 64> stopMessage {};
size_t stopMessageBytes = 0;
std::atomic<bool> removalArmed { false };
constexpr const char* plainStopMessage = "celvane-render: interrupted\n";

std::atomic<bool> holding { false };
std::atomic<int> heldSignal { 0 };

extern "C" void onStopSignal (int signal)
{
    // Any thread may take the signal, so holding is a flag the handler reads, not a signal mask.
    if (holding.load())
    {
        heldSignal.store (signal);
        return;
    }
    if (removalArmed.load())
    {
        ::unlink (removedOnStop.data());
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, stopMessage.data(), stopMessageBytes);
    }
    else
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, plainStopMessage, std::strlen (plainStopMessage));
    }
    // Ends the process as the signal would have, once this handler returns: whatever call it
    // interrupted (a read from a FIFO that has no writer, a write to a stalled pipe) never resumes.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

/** The last link target of a dangling chain of symbolic links; the path itself when it is no link. */
juce::File endOfLinks (juce::File file)
{
    for (int hop = 0; hop < 40; ++hop) // the kernel's own limit on nested links
    {
        struct stat info {};
        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return file;
        char target[PATH_MAX];
        const auto length = readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (length <= 0)
            return file;
        target[length] = '\0';
        file = file.getParentDirectory().getChildFile (juce::String::fromUTF8 (target, (int) length));
    }
    return file;
}

void putLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xff));
}
} // namespace

bool resolveDestination (const juce::String& path, Destination& result, juce::String& error)
{
    result = {};
    result.path = path;
    if (path == "-")
    {
        result.kind = Destination::Kind::stream;
        result.descriptor = STDOUT_FILENO;
        result.isStandardOutput = true;
        return true;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto name = file.getFullPathName();
    struct stat info {};
    if (stat (name.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
        {
            error = name + " is a folder; give a file name with -o";
            return false;
        }
        if (S_ISREG (info.st_mode))
        {
            char real[PATH_MAX];
            if (realpath (name.toRawUTF8(), real) == nullptr)
            {
                error = "cannot resolve " + name;
                return false;
            }
            result.file = juce::File (juce::String::fromUTF8 (real));
            return true;
        }
        if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode))
        {
            result.kind = Destination::Kind::stream;
            result.descriptor = open (name.toRawUTF8(), O_WRONLY | O_CLOEXEC);
            if (result.descriptor < 0)
            {
                error = "cannot write " + name + ": " + juce::String (std::strerror (errno));
                return false;
            }
            struct stat standardOutput {};
            result.isStandardOutput = fstat (STDOUT_FILENO, &standardOutput) == 0 && standardOutput.st_dev == info.st_dev
                                      && standardOutput.st_ino == info.st_ino;
            return true;
        }
        error = name + " is not a regular file, a pipe or a terminal; it is left alone";
        return false;
    }

    // Nothing there yet (or a link to nothing): the file is created where the links end.
    result.file = endOfLinks (file);
    const auto folder = result.file.getParentDirectory();
    if (! folder.isDirectory())
    {
        error = "the output folder does not exist: " + folder.getFullPathName();
        return false;
    }
    return true;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    if (stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return endOfLinks (a) == endOfLinks (b);
}

bool DirectStream::start (double sampleRate, int channels, int bitsPerSample, juce::int64 frames)
{
    // Lengths beyond what RIFF can hold are written as the largest value, as streaming tools do.
    constexpr juce::uint64 largest = 0xffffffffu;
    const auto blockAlign = (juce::uint32) (channels * bitsPerSample / 8);
    const auto dataBytes = juce::jmin ((juce::uint64) frames * blockAlign, largest - 36);
    const auto rate = (juce::uint32) juce::roundToInt (sampleRate);

    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    putLittleEndian (header, (juce::uint32) (dataBytes + 36), 4);
    header.write ("WAVEfmt ", 8);
    putLittleEndian (header, 16, 4);
    putLittleEndian (header, 1, 2); // integer PCM
    putLittleEndian (header, (juce::uint32) channels, 2);
    putLittleEndian (header, rate, 4);
    putLittleEndian (header, rate * blockAlign, 4);
    putLittleEndian (header, blockAlign, 2);
    putLittleEndian (header, (juce::uint32) bitsPerSample, 2);
    header.write ("data", 4);
    putLittleEndian (header, (juce::uint32) dataBytes, 4);

    started = true;
    return writeAll (header.getData(), header.getDataSize());
}

bool DirectStream::write (const void* data, size_t numBytes)
{
    position += (juce::int64) numBytes;
    return ! started || writeAll (data, numBytes); // before start: the writer's provisional header
}

bool DirectStream::writeAll (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        numBytes -= (size_t) written;
    }
    return true;
}

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    // Both stop signals wait while the handler runs, so a second one cannot interrupt the removal.
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGTERM })
    {
        // A signal ignored by whoever started us (a background job of a script, nohup) stays ignored.
        struct sigaction current {};
        if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction (signal, &action, nullptr);
    }
}

bool removeOnStop (const juce::File& file, const juce::String& message)
{
    removalArmed.store (false);
    const auto path = file.getFullPathName().toStdString();
    // On a terminal the progress line is still open; the message starts a line of its own.
    const auto text = std::string (isatty (STDERR_FILENO) == 1 ? "\n" : "") + "celvane-render: " + message.toStdString() + "\n";
    if (path.size() >= removedOnStop.size() || text.size() > stopMessage.size())
        return false;
    std::memcpy (removedOnStop.data(), path.c_str(), path.size() + 1);
    std::memcpy (stopMessage.data(), text.data(), text.size());
    stopMessageBytes = text.size();
    removalArmed.store (true);
    return true;
}

void keepOnStop()
{
    removalArmed.store (false);
}

StopSignalsHeld::StopSignalsHeld()
{
    holding.store (true);
}

StopSignalsHeld::~StopSignalsHeld()
{
    holding.store (false);
    if (const int signal = heldSignal.exchange (0))
        onStopSignal (signal);
}
} // namespace render
