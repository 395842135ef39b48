#include "ConnectionWatch.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace
{
// New connections are looked for this often while any connection waits for its request.
constexpr std::chrono::milliseconds scanInterval { 250 };

// The connection data of a served connection: this bit and the client's address and port.
static_assert (sizeof (void*) == 8, "the connection data holds 49 bits");
constexpr std::uintptr_t servedBit = std::uintptr_t (1) << 63;

std::uint64_t peerOf (std::uint32_t address, std::uint16_t port)
{
    return (std::uint64_t) address << 16 | port;
}

ConnectionWatch& watchOf (const mg_connection* connection)
{
    return *static_cast<ConnectionWatch*> (mg_get_user_context_data (connection));
}
} // namespace

ConnectionWatch::ConnectionWatch (int portToWatch)
    : port (portToWatch),
      thread ([this] { closeQuietConnections(); })
{
}

ConnectionWatch::~ConnectionWatch()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quitting = true;
    }
    wake.notify_all();
    thread.join();
}

void ConnectionWatch::install (mg_callbacks& callbacks)
{
    callbacks.init_connection = connectionOpened;
    callbacks.connection_close = connectionClosing;
}

int ConnectionWatch::connectionOpened (const mg_connection* connection, void** connectionData)
{
    *connectionData = nullptr;
    auto& watch = watchOf (connection);
    bool first = false;

    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        first = watch.waiting++ == 0;
    }

    if (first)
        watch.wake.notify_all();

    return 0;
}

void ConnectionWatch::connectionClosing (const mg_connection* connection)
{
    auto& watch = watchOf (connection);
    const auto data = reinterpret_cast<std::uintptr_t> (mg_get_user_connection_data (connection));
    const std::lock_guard<std::mutex> lock (watch.mutex);

    if (data == 0)
        --watch.waiting;
    else
        watch.served.erase (data & ~servedBit);
}

std::uint64_t ConnectionWatch::markServed (const mg_connection* connection)
{
    if (mg_get_user_connection_data (connection) != nullptr)
        return 0;

    const auto* info = mg_get_request_info (connection);
    in_addr address {};
    std::uint64_t peer = 0;

    if (info != nullptr && ::inet_pton (AF_INET, info->remote_addr, &address) == 1)
        peer = peerOf (ntohl (address.s_addr), (std::uint16_t) info->remote_port);

    mg_set_user_connection_data (connection, reinterpret_cast<void*> (servedBit | peer));

    const std::lock_guard<std::mutex> lock (mutex);
    --waiting;

    if (peer != 0)
        served.insert (peer);

    return peer;
}

void ConnectionWatch::cut (std::uint64_t peer)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // A connection no longer served is being closed by its worker already.
    if (served.count (peer) == 0)
        return;

    forEachSocket ([peer] (int fd, std::uint64_t found)
    {
        if (found == peer)
            ::shutdown (fd, SHUT_RDWR);
    });
}

void ConnectionWatch::cutAll()
{
    const std::lock_guard<std::mutex> lock (mutex);
    forEachSocket ([] (int fd, std::uint64_t) { ::shutdown (fd, SHUT_RDWR); });
}

// Calls the action with every connected IPv4 socket of the port (the listener has no peer) and
// its client's address and port. Called with the lock held.
template <typename Action>
void ConnectionWatch::forEachSocket (Action&& action) const
{
    DIR* const folder = ::opendir ("/proc/self/fd");

    if (folder == nullptr)
        return;

    while (const auto* entry = ::readdir (folder))
    {
        char* end = nullptr;
        const auto fd = (int) std::strtol (entry->d_name, &end, 10);

        if (end == entry->d_name || *end != '\0' || fd == ::dirfd (folder))
            continue;

        sockaddr_in local {}, remote {};
        socklen_t localSize = sizeof (local), remoteSize = sizeof (remote);

        if (::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &localSize) == 0 && local.sin_family == AF_INET
            && ntohs (local.sin_port) == port
            && ::getpeername (fd, reinterpret_cast<sockaddr*> (&remote), &remoteSize) == 0 && remote.sin_family == AF_INET)
            action (fd, peerOf (ntohl (remote.sin_addr.s_addr), ntohs (remote.sin_port)));
    }

    ::closedir (folder);
}

// The watch's thread: while any connection waits for its request, it looks at the port's
// sockets that are not served and shuts down those that have waited for `requestTime`, counted
// from when each was first seen or was last taken up from the library's queue. Otherwise it
// sleeps until the library hands over a new connection.
void ConnectionWatch::closeQuietConnections()
{
    using Clock = std::chrono::steady_clock;

    struct Unserved
    {
        Clock::time_point since;
        bool queued = false; // holds bytes that no worker has read: it waits for a worker
        bool cut = false;
    };

    std::unordered_map<std::uint64_t, Unserved> known, stillThere;
    std::unique_lock<std::mutex> lock (mutex);

    while (! quitting)
    {
        if (waiting == 0)
        {
            known.clear();
            wake.wait (lock, [this] { return quitting || waiting > 0; });
            continue;
        }

        const auto now = Clock::now();
        auto next = now + scanInterval;
        stillThere.clear();

        forEachSocket ([&] (int fd, std::uint64_t peer)
        {
            if (served.count (peer) != 0)
                return;

            int unread = 0;
            ::ioctl (fd, FIONREAD, &unread);

            const auto found = known.find (peer);
            auto socket = found != known.end() ? found->second : Unserved { now };

            // A worker has just read its request and may be waiting for the lock to say so.
            if (socket.queued && unread == 0)
                socket.since = now;

            socket.queued = unread > 0;

            if (! socket.queued && ! socket.cut)
            {
                if (now - socket.since >= requestTime)
                {
                    ::shutdown (fd, SHUT_RDWR);
                    socket.cut = true;
                }
                else
                {
                    next = std::min (next, socket.since + requestTime);
                }
            }

            stillThere.emplace (peer, socket);
        });

        known.swap (stillThere);
        wake.wait_until (lock, next, [this] { return quitting; });
    }
}
