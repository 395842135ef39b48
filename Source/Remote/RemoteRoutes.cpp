/*
 * Serves the remote display's HTTP routes from one CivetWeb handler. handleRequest reports each
 * request to the connection watch, allows only GET, or HEAD on paths other than /events, and then
 * dispatches to the event stream, the status JSON, a page asset or 404. streamEvents admits at
 * most three open streams and replaces the oldest one from the same address when the server is
 * full. It then waits on the server's condition and writes "song" and "pos" events as their
 * revisions change, plus a heartbeat after five quiet seconds. Shared state is read under the
 * server's mutex, and every socket write happens with the mutex released.
 */
#include "RemoteServer.h"

#include "Clock.h"
#include "ConnectionWatch.h"
#include "WebClientData.h"

#include <civetweb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
constexpr const char* plainText = "text/plain; charset=utf-8";

struct Asset
{
    const char* path;
    const char* name;
    const char* contentType;
    const char* data;
    int size;
};

// Needs an exact match against the table, so any other path returns null and handleRequest answers
// 404.
const Asset* findAsset (const std::string& path)
{
    static const Asset assets[] = {
        { "/", "index.html", "text/html; charset=utf-8", BinaryData::index_html, BinaryData::index_htmlSize },
        { "/remote.css", "remote.css", "text/css; charset=utf-8", BinaryData::remote_css, BinaryData::remote_cssSize },
        { "/remote.js", "remote.js", "application/javascript; charset=utf-8", BinaryData::remote_js, BinaryData::remote_jsSize },
    };

    for (const auto& asset : assets)
        if (path == asset.path)
            return &asset;

    return nullptr;
}

// Content-Length always gives the full body length, even for HEAD, so a HEAD reply describes the
// GET body without sending it. extraHeaders must be empty or end in CRLF. The result is
// mg_printf's count when no body is sent, and mg_write's count otherwise.
int sendResponse (mg_connection* connection, int status, const char* reason, const char* contentType,
                  const void* body, size_t length, const char* extraHeaders, bool isHead)
{
    const int written = mg_printf (connection,
                                   "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n"
                                   "Cache-Control: no-cache\r\n%sConnection: close\r\n\r\n",
                                   status, reason, contentType, (int) length, extraHeaders);

    // A failed header write (0 or less) skips the body, as does HEAD or an empty body.
    if (isHead || length == 0 || written <= 0)
        return written;

    return mg_write (connection, body, length);
}

void sendText (mg_connection* connection, int status, const char* reason, const char* contentType,
               const char* body, bool isHead)
{
    sendResponse (connection, status, reason, contentType, body, std::strlen (body), "", isHead);
}

/** Reads a page file whole when it is a regular file of at most 4 MiB. It is opened without
    blocking and checked before it is read, so that a FIFO or a device of that name (or a link
    to one) can neither hold the worker nor fill the memory. */
bool readPageFile (const juce::File& file, std::string& bytes)
{
    // 4 << 20 is 4194304 bytes.
    constexpr off_t largest = 4 << 20;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    // The check runs on the opened descriptor, not the path, so it applies to exactly the file
    // that is then read.
    bool whole = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= largest;

    if (whole)
    {
        bytes.resize ((size_t) info.st_size);
        size_t done = 0;

        // Short reads continue the loop and EINTR retries. End of file or any other error stops
        // early, leaving done short.
        while (done < bytes.size())
        {
            const auto n = ::read (fd, &bytes[done], bytes.size() - done);

            if (n > 0)
                done += (size_t) n;
            else if (n == 0 || errno != EINTR)
                break;
        }

        // A file that shrank after fstat yields false, so sendPage falls back to the embedded
        // asset.
        whole = done == bytes.size();
    }

    ::close (fd);
    return whole;
}

int sendPage (const RemoteServer& server, mg_connection* connection, const Asset& asset, bool isHead)
{
    std::string bytes;

    // Read again on every request, so that edits show on the next reload.
    if (server.devPagesDir != juce::File() && readPageFile (server.devPagesDir.getChildFile (asset.name), bytes))
    {
        sendResponse (connection, 200, "OK", asset.contentType, bytes.data(), bytes.size(), "", isHead);
        return 200;
    }

    sendResponse (connection, 200, "OK", asset.contentType, asset.data, (size_t) asset.size, "", isHead);
    return 200;
}

// For example, name "song" and data {} append "event: song\ndata: {}\n\n", one server-sent event.
void appendEvent (std::string& message, const char* name, const std::string& data)
{
    message += "event: ";
    message += name;
    message += "\ndata: ";
    message += data;
    message += "\n\n";
}

bool writeAll (mg_connection* connection, const std::string& bytes)
{
    // A short write or an error (0 or less) both count as failure, which ends the stream.
    return mg_write (connection, bytes.data(), bytes.size()) == (int) bytes.size();
}
} // namespace

/** Removes the stream's record however the stream ends, and wakes the others. */
class RemoveStreamGuard
{
public:
    RemoveStreamGuard (RemoteServer& s, std::shared_ptr<RemoteServer::Stream> r)
        : server (s), record (std::move (r)) {}

    // Erasing by pointer removes only this record. The notify lets waiters re-check state that no
    // longer includes it.
    ~RemoveStreamGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (server.mutex);
            auto& list = server.streams;
            list.erase (std::remove (list.begin(), list.end(), record), list.end());
        }
        server.condition.notify_all();
    }

    RemoteServer& server;
    const std::shared_ptr<RemoteServer::Stream> record;

    JUCE_DECLARE_NON_COPYABLE (RemoveStreamGuard)
};

int streamEvents (RemoteServer& server, mg_connection* connection, const std::string& remoteAddr, std::uint64_t ticket)
{
    auto record = std::make_shared<RemoteServer::Stream>();
    record->remoteAddr = remoteAddr;
    record->openedMs = cantabel::Clock::getMillisecondCounter();
    record->connection = connection;
    record->ticket = ticket;

    bool admitted = false;
    const mg_connection* evicted = nullptr;
    std::uint64_t evictedTicket = 0;
    {
        const std::lock_guard<std::mutex> lock (server.mutex);

        // Once the stop has begun, nothing is admitted and the client gets 503.
        if (! server.stopping)
        {
            int open = 0;
            RemoteServer::Stream* oldest = nullptr;
            juce::uint32 oldestAge = 0;

            for (const auto& stream : server.streams)
            {
                if (stream->closed)
                    continue;

                ++open;

                // Unsigned ages survive the counter's wrap; ties go to the earlier admitted.
                const juce::uint32 age = record->openedMs - stream->openedMs;

                if (stream->remoteAddr == remoteAddr && (oldest == nullptr || age > oldestAge))
                {
                    oldest = stream.get();
                    oldestAge = age;
                }
            }

            // Admission happens with fewer than three open streams, or when full but one open
            // stream shares this address. That stream is then replaced. With three open streams
            // from other addresses, the result is 503.
            if (open < 3 || oldest != nullptr)
            {
                if (open >= 3)
                {
                    // Setting closed under the lock makes the evicted worker's loop return at its
                    // next wake.
                    oldest->closed = true;
                    evicted = oldest->connection;
                    evictedTicket = oldest->ticket;
                }

                server.streams.push_back (record);
                admitted = true;
            }
        }
    }

    if (! admitted)
    {
        sendText (connection, 503, "Service Unavailable", plainText, "Server Full\n", false);
        return 503;
    }

    // Wakes the evicted worker's wait so it sees closed.
    server.condition.notify_all();

    // The evicted stream's worker may be inside a write that its device no longer reads, which
    // the library would give up only after its request time-out.
    if (evicted != nullptr)
        server.connections->cut (evicted, evictedTicket);

    // Made only after admission, so the record leaves the list on every return below.
    const RemoveStreamGuard removeStream (server, record);

    if (mg_printf (connection,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                   "Cache-Control: no-cache, no-transform\r\nX-Accel-Buffering: no\r\nConnection: close\r\n\r\n")
        <= 0)
        return 200;

    using SteadyClock = std::chrono::steady_clock;
    auto lastSendTime = SteadyClock::now();
    // Starting at 0 makes the first wait treat any published revision as new.
    juce::uint32 lastSongRevision = 0, lastPosRevision = 0;
    std::string song, pos, message;

    std::unique_lock<std::mutex> lock (server.mutex);

    for (;;)
    {
        // The one-second limit lets the heartbeat check run even when nothing changes.
        server.condition.wait_until (lock, SteadyClock::now() + std::chrono::seconds (1), [&]
        {
            return server.stopping || record->closed
                || server.songRevision != lastSongRevision || server.posRevision != lastPosRevision;
        });

        if (server.stopping || record->closed)
            return 200;

        // 0 marks "unchanged this round", so only changed payloads are copied and sent.
        const auto songRevision = server.songRevision != lastSongRevision ? server.songRevision : 0u;
        const auto posRevision = server.posRevision != lastPosRevision ? server.posRevision : 0u;

        if (songRevision != 0)
            song = server.songJson;

        if (posRevision != 0)
            pos = server.posJson;

        // Released before writing, so a slow client never holds the mutex that the publishers and
        // other streams need.
        lock.unlock();

        const auto now = SteadyClock::now();
        message.clear();

        if (songRevision != 0)
            appendEvent (message, "song", song);

        if (posRevision != 0)
            appendEvent (message, "pos", pos);

        if (! message.empty())
        {
            if (! writeAll (connection, message))
                return 200;

            // Revisions are recorded only after a successful write.
            if (songRevision != 0)
                lastSongRevision = songRevision;

            if (posRevision != 0)
                lastPosRevision = posRevision;

            lastSendTime = now;
        }
        else if (now - lastSendTime >= std::chrono::seconds (5))
        {
            if (! writeAll (connection, "event: hb\ndata: {\"v\":1}\n\n"))
                return 200;

            lastSendTime = now;
        }

        lock.lock();
    }
}

int handleRequest (mg_connection* connection, void* callbackData)
{
    auto& server = *static_cast<RemoteServer*> (callbackData);
    // Called before anything else, so the watch stops timing this connection for a request. The
    // ticket lets an eviction end exactly this stream.
    const auto ticket = server.connections->markServed (connection);
    const auto* info = mg_get_request_info (connection);

    // A null request info gives an empty method, which is answered with 405.
    const std::string method = info != nullptr && info->request_method != nullptr ? info->request_method : "";
    const std::string remoteAddr = info != nullptr ? info->remote_addr : "";
    std::string path;

    if (info != nullptr)
        path = info->local_uri != nullptr ? info->local_uri : (info->request_uri != nullptr ? info->request_uri : "");

    const bool isHead = method == "HEAD";
    const bool isEvents = path == "/events";

    if (! (method == "GET" || (isHead && ! isEvents)))
    {
        // 19 is the length of "Method Not Allowed\n". For HEAD, only the headers are sent.
        sendResponse (connection, 405, "Method Not Allowed", plainText, "Method Not Allowed\n", 19,
                      isEvents ? "Allow: GET\r\n" : "Allow: GET, HEAD\r\n", isHead);
        return 405;
    }

    if (isEvents)
        return streamEvents (server, connection, remoteAddr, ticket);

    if (path == "/status")
    {
        // "full" at three matches the admission limit, though a device that already holds a stream
        // is still admitted.
        sendText (connection, 200, "OK", "application/json",
                  server.countActiveStreams() >= 3 ? "{\"state\":\"full\",\"v\":1}" : "{\"state\":\"ok\",\"v\":1}",
                  isHead);
        return 200;
    }

    if (const auto* asset = findAsset (path))
        return sendPage (server, connection, *asset, isHead);

    sendText (connection, 404, "Not Found", plainText, "Not Found\n", isHead);
    return 404;
}
