#include "RemoteServer.h"

#include "Clock.h"
#include "ConnectionWatch.h"

#include <civetweb.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace
{
juce::File readDevPagesDir()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("CANTABEL_REMOTE_DIR", {}).trim();

    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return {};

    const juce::File folder (text);
    return folder.isDirectory() ? folder : juce::File();
}

mg_context* startLibrary (int port, ConnectionWatch& connections)
{
    // Outside 1..65535 the library would pick a port of its own (0) or reject the text by
    // rules of its own; a port that the user did not ask for must never be listened on.
    if (port < 1 || port > 65535)
        return nullptr;

    // Every accepted connection holds a worker until it is closed, the spare ones that phones
    // open ahead of need included: enough workers for a dozen devices with two spares each
    // beside the three streams, and some left for the pages and "/status".
    const auto portText = juce::String (port);
    const char* options[] = { "listening_ports", portText.toRawUTF8(),
                              "num_threads", "32",
                              "enable_keep_alive", "no",
                              nullptr };

    mg_callbacks callbacks {};
    ConnectionWatch::install (callbacks);

    mg_init_data init {};
    init.callbacks = &callbacks;
    init.user_data = &connections;
    init.configuration_options = options;

    return mg_start2 (&init, nullptr);
}

juce::String startErrorText (const mg_context* context, int port)
{
    if (context != nullptr)
        return {};

    return "Could not start the remote display server on port " + juce::String (port)
         + " - the port may already be in use, or may require elevated privileges. Try a different port.";
}
} // namespace

struct RemoteServer::Start
{
    juce::File pagesDir;
    std::unique_ptr<ConnectionWatch> connections;
    mg_context* context = nullptr;
};

// The variable is read before the library starts, whether or not the start succeeds; the
// watch exists before the first connection can arrive.
RemoteServer::Start RemoteServer::start (int port)
{
    Start parts;
    parts.pagesDir = readDevPagesDir();
    parts.connections = std::make_unique<ConnectionWatch> (port);
    parts.context = startLibrary (port, *parts.connections);

    if (parts.context == nullptr)
        parts.connections.reset();

    return parts;
}

RemoteServer::RemoteServer (int portToUse)
    : RemoteServer (portToUse, start (portToUse))
{
}

RemoteServer::RemoteServer (int portToUse, Start&& parts)
    : port (portToUse),
      startError (startErrorText (parts.context, portToUse)),
      devPagesDir (parts.pagesDir),
      connections (std::move (parts.connections)),
      context (parts.context)
{
    if (context != nullptr)
        mg_set_request_handler (context, "/**", handleRequest, this);
}

RemoteServer::~RemoteServer()
{
    if (context == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    condition.notify_all();

    // The stream workers take the lock to remove their records before the library joins them.
    // The library's threads look at its stop flag only between waits of up to two seconds on
    // their sockets, and leave the sockets of its queue open: the watch ends every connection,
    // which ends each wait at once, and closes what the library leaves.
    connections->beginStop();
    mg_stop (context);
    connections->finishStop();
}

void RemoteServer::setSong (const juce::String& payload)
{
    std::string bytes (payload.toRawUTF8(), payload.getNumBytesAsUTF8());

    {
        const std::lock_guard<std::mutex> lock (mutex);
        songJson = std::move (bytes);
        ++songRevision;
    }
    condition.notify_all();
}

void RemoteServer::publishPosition (double seconds, bool playing)
{
    const auto ms = (std::int64_t) cantabel::Clock::getMillisecondCounterHiRes();
    const auto time = formatSeconds (seconds);

    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (++posRevision == 0)
            posRevision = 1;

        char text[128];
        std::snprintf (text, sizeof (text), "{\"v\":1,\"seq\":%" PRIu32 ",\"t\":%s,\"p\":%d,\"ms\":%" PRId64 "}",
                       (std::uint32_t) posRevision, time.c_str(), playing ? 1 : 0, ms);
        posJson = text;
    }
    condition.notify_all();
}

int RemoteServer::countActiveStreams() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    int open = 0;

    for (const auto& stream : streams)
        if (! stream->closed)
            ++open;

    return open;
}

bool RemoteServer::hasSong() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return songRevision != 0;
}

bool RemoteServer::hasPosition() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return posRevision != 0;
}

std::string formatSeconds (double seconds)
{
    if (! std::isfinite (seconds))
        seconds = -1.0;

    // Clamped inside the 64-bit range, where the rounding is defined; no playhead gets near it.
    constexpr double limit = 9.2e18;
    const auto total = (std::int64_t) std::llround (std::clamp (seconds * 1000.0, -limit, limit));
    // Negated as unsigned, so that even the most negative total has a magnitude.
    const auto magnitude = total < 0 ? 0 - (std::uint64_t) total : (std::uint64_t) total;

    char text[48];
    std::snprintf (text, sizeof (text), "%s%" PRIu64 ".%03" PRIu64,
                   total < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
    return text;
}
