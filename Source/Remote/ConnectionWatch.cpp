#include "ConnectionWatch.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// The server's sockets are looked at this often while any connection waits for its request.
constexpr std::chrono::milliseconds lookInterval { 250 };

// While the server stops, every connection is ended again this often, for those that the
// library took up meanwhile.
constexpr std::chrono::milliseconds stopRound { 20 };

std::uint64_t peerOf (std::uint32_t address, std::uint16_t port)
{
    return (std::uint64_t) address << 16 | port;
}

// The client of a connection whose request information the library gives.
std::uint64_t peerOf (const mg_connection* connection)
{
    const auto* info = mg_get_request_info (connection);
    in_addr address {};

    if (info == nullptr || ::inet_pton (AF_INET, info->remote_addr, &address) != 1)
        return 0;

    return peerOf (ntohl (address.s_addr), (std::uint16_t) info->remote_port);
}

ConnectionWatch& watchOf (const mg_connection* connection)
{
    return *static_cast<ConnectionWatch*> (mg_get_user_context_data (connection));
}

bool intOption (int fd, int level, int name, int& value)
{
    socklen_t size = sizeof (value);
    return ::getsockopt (fd, level, name, &value, &size) == 0;
}

// The kernel's number for a socket, never given to another one; 0 when it is not a socket.
std::uint64_t cookieOf (int fd)
{
    std::uint64_t cookie = 0;
    socklen_t size = sizeof (cookie);
    return ::getsockopt (fd, SOL_SOCKET, SO_COOKIE, &cookie, &size) == 0 ? cookie : 0;
}

struct PortSocket
{
    std::uint64_t cookie = 0;
    std::uint64_t peer = 0; // 0 without a connected IPv4 client
    bool listening = false;
};

// Tells whether the descriptor is a TCP/IPv4 socket on the port, and what it is. The library may
// close a connection that it is ending between two of these calls, and the process may give the
// number to another socket: the answers hold for the socket whose cookie is read before them all
// and again after them.
bool describe (int fd, int port, PortSocket& socket)
{
    socket.cookie = cookieOf (fd);
    sockaddr_in local {};
    socklen_t size = sizeof (local);
    int type = 0, protocol = 0, listening = 0;

    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &size) != 0 || local.sin_family != AF_INET
        || ntohs (local.sin_port) != port
        || ! intOption (fd, SOL_SOCKET, SO_TYPE, type) || type != SOCK_STREAM
        || ! intOption (fd, SOL_SOCKET, SO_PROTOCOL, protocol) || protocol != IPPROTO_TCP
        || ! intOption (fd, SOL_SOCKET, SO_ACCEPTCONN, listening))
        return false;

    sockaddr_in remote {};
    size = sizeof (remote);
    socket.listening = listening != 0;
    socket.peer = ::getpeername (fd, reinterpret_cast<sockaddr*> (&remote), &size) == 0 && remote.sin_family == AF_INET
                    ? peerOf (ntohl (remote.sin_addr.s_addr), ntohs (remote.sin_port))
                    : 0;
    return socket.cookie != 0 && cookieOf (fd) == socket.cookie;
}

template <typename Action>
void forEachDescriptor (Action&& action)
{
    DIR* const folder = ::opendir ("/proc/self/fd");

    if (folder == nullptr)
        return;

    while (const auto* entry = ::readdir (folder))
    {
        char* end = nullptr;
        const auto fd = (int) std::strtol (entry->d_name, &end, 10);

        if (end != entry->d_name && *end == '\0' && fd != ::dirfd (folder))
            action (fd);
    }

    ::closedir (folder);
}
} // namespace

ConnectionWatch::ConnectionWatch (int portToWatch)
    : port (portToWatch),
      thread ([this] { endQuietConnections(); })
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
    callbacks.init_context = listenerStarted;
    callbacks.init_connection = connectionOpened;
    callbacks.connection_close = connectionClosing;
    callbacks.connection_closed = connectionClosed;
}

// Called once the listener listens, before the library starts its threads.
void ConnectionWatch::listenerStarted (const mg_context* context)
{
    static_cast<ConnectionWatch*> (mg_get_user_data (context))->findListener();
}

// Nothing has been accepted yet, and nothing else can bind the port while the listener holds
// it: the listener is the one listening socket there, and every other one was there before it.
void ConnectionWatch::findListener()
{
    const std::lock_guard<std::mutex> lock (mutex);
    int listeners = 0;

    forEachDescriptor ([&] (int fd)
    {
        PortSocket socket;

        if (! describe (fd, port, socket))
            return;

        if (socket.listening)
        {
            ++listeners;
            listenerFd = fd;
            listenerCookie = socket.cookie;
        }
        else
        {
            foreignCookies.insert (socket.cookie);
        }
    });

    if (listeners != 1)
        listenerFd = -1;
}

// The library gives no request information yet: the watch finds the connection by looking.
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

ConnectionWatch::Ticket ConnectionWatch::markServed (const mg_connection* connection)
{
    const auto peer = peerOf (connection);
    const std::lock_guard<std::mutex> lock (mutex);
    auto& record = served[connection];

    if (record.ticket == 0)
    {
        --waiting;
        record.ticket = ++lastTicket;
        record.peer = peer;
    }

    return record.ticket;
}

// Runs before the library shuts the socket down and closes it, which waits for the lock.
void ConnectionWatch::connectionClosing (const mg_connection* connection)
{
    auto& watch = watchOf (connection);
    const auto peer = peerOf (connection);
    const std::lock_guard<std::mutex> lock (watch.mutex);
    const auto found = watch.served.find (connection);

    if (found == watch.served.end())
    {
        --watch.waiting;
        watch.served[connection].peer = peer;
    }

    watch.served[connection].closing = true;
}

void ConnectionWatch::connectionClosed (const mg_connection* connection)
{
    auto& watch = watchOf (connection);
    const std::lock_guard<std::mutex> lock (watch.mutex);
    watch.served.erase (connection);
}

void ConnectionWatch::cut (const mg_connection* connection, Ticket ticket)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = served.find (connection);

    // One that the library is closing, or that has made way for the worker's next, is left alone.
    if (found == served.end() || found->second.ticket != ticket || found->second.closing || found->second.peer == 0)
        return;

    const auto peer = found->second.peer;

    for (const auto& entry : served)
        if (entry.second.closing && entry.second.peer == peer)
            return;

    forEachOwnSocket ([peer] (int fd, std::uint64_t, std::uint64_t socketPeer)
    {
        if (socketPeer == peer)
            ::shutdown (fd, SHUT_RDWR);
    });
}

void ConnectionWatch::beginStop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        lookNow = true;

        // The library closes its listener only once its stop has begun, so the descriptor is still its.
        if (listenerFd >= 0 && cookieOf (listenerFd) == listenerCookie)
            holderFd = ::fcntl (listenerFd, F_DUPFD_CLOEXEC, 0);

        if (holderFd >= 0)
        {
            // Not reusable, the duplicate keeps every other socket off the port until it is
            // closed; not listening, it accepts nothing more, and the library's listening thread
            // wakes at once.
            const int off = 0;
            ::setsockopt (holderFd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof (off));
            ::shutdown (holderFd, SHUT_RDWR);
        }

        endConnections();

        // Without the duplicate, nothing holds the port once the library has closed its listener.
        if (holderFd < 0)
            listenerFd = -1;
    }
    wake.notify_all();
}

void ConnectionWatch::finishStop()
{
    const std::lock_guard<std::mutex> lock (mutex);

    // The library has no thread left: a socket of the server that is still open is one that it
    // left in its queue, and nothing can close it under us.
    if (holderFd >= 0)
    {
        forEachOwnSocket ([] (int fd, std::uint64_t, std::uint64_t) { ::close (fd); });
        ::close (holderFd);
        holderFd = -1;
    }

    listenerFd = -1;
    stopping = false;
}

// Calls the action with every socket of the process that is provably one of the server's
// connections, its cookie and its client. Called with the lock held.
template <typename Action>
void ConnectionWatch::forEachOwnSocket (Action&& action) const
{
    const int holder = holderFd >= 0 ? holderFd : listenerFd;

    if (holder < 0 || cookieOf (holder) != listenerCookie)
        return;

    forEachDescriptor ([&] (int fd)
    {
        PortSocket socket;

        if (describe (fd, port, socket) && socket.cookie != listenerCookie && foreignCookies.count (socket.cookie) == 0)
            action (fd, socket.cookie, socket.peer);
    });
}

// One look at the server's sockets, with the lock held. It shuts down every connection while
// stopping, and otherwise those that have gone `requestTime` without a complete request. Unread
// bytes are a request that waits in the library's queue for a worker, unless a worker has been
// seen reading them; the time counts from the first look at which the connection has no bytes
// waiting or its worker is seen reading.
void ConnectionWatch::endConnections()
{
    const auto now = std::chrono::steady_clock::now();
    nextLook = now + (stopping ? stopRound : lookInterval);
    closingPeers.clear();
    servedPeers.clear();
    stillQuiet.clear();

    for (const auto& entry : served)
        (entry.second.closing ? closingPeers : servedPeers).insert (entry.second.peer);

    forEachOwnSocket ([&] (int fd, std::uint64_t cookie, std::uint64_t peer)
    {
        if (peer == 0 || closingPeers.count (peer) != 0)
            return;

        if (stopping)
        {
            ::shutdown (fd, SHUT_RDWR);
            return;
        }

        if (servedPeers.count (peer) != 0)
            return;

        int unread = 0;
        ::ioctl (fd, FIONREAD, &unread);

        const auto found = quiet.find (cookie);
        auto socket = found != quiet.end() ? found->second : Quiet {};

        // Fewer unread bytes than at the last look: a worker reads them, so they wait for no worker.
        socket.reading = socket.reading || unread < socket.unread;
        socket.unread = unread;

        if (! socket.counting && (unread == 0 || socket.reading))
        {
            socket.counting = true;
            socket.since = now;
        }

        if (socket.counting && ! socket.cut)
        {
            const auto due = socket.since + requestTime;

            if (now < due)
            {
                nextLook = std::min (nextLook, due);
            }
            else if (unread == 0 || socket.reading)
            {
                ::shutdown (fd, SHUT_RDWR);
                socket.cut = true;
            }
        }

        stillQuiet.emplace (cookie, socket);
    });

    quiet.swap (stillQuiet);
}

// The watch's thread: looks while any connection waits for its request, a cut is asked for or
// the server stops, and sleeps otherwise.
void ConnectionWatch::endQuietConnections()
{
    std::unique_lock<std::mutex> lock (mutex);

    while (! quitting)
    {
        if (waiting == 0 && ! lookNow && ! stopping)
        {
            quiet.clear();
            wake.wait (lock, [this] { return quitting || waiting > 0 || lookNow; });
            continue;
        }

        lookNow = false;
        endConnections();
        wake.wait_until (lock, nextLook, [this] { return quitting || lookNow; });
    }
}
