// The server shares its process with the host: it may end or close only its own connections.

#include "RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <deque>

using namespace remote_test;

namespace
{
// Widens three windows for the tests of this file: the server's shutdown of a connection (with
// SHUT_RDWR) is delayed after the descriptor was looked at, the look itself is delayed at the
// client's address, and the library's own shutdown before it closes a connection (with SHUT_WR)
// is delayed after its connection-close callback.
std::atomic<int> serverShutdownDelayMs { 0 }, peerLookDelayMs { 0 }, libraryShutdownDelayMs { 0 };
std::atomic<int> serverShutdowns { 0 }, shutdownsOfAnotherSocket { 0 };

// The socket cookie that this thread read last: on the server's thread, that of the socket it
// looked at.
thread_local std::uint64_t lastCookieRead = 0;

struct WidenedShutdowns
{
    WidenedShutdowns (int serverMs, int peerMs, int libraryMs)
    {
        serverShutdowns = 0;
        shutdownsOfAnotherSocket = 0;
        serverShutdownDelayMs = serverMs;
        peerLookDelayMs = peerMs;
        libraryShutdownDelayMs = libraryMs;
    }

    ~WidenedShutdowns()
    {
        serverShutdownDelayMs = 0;
        peerLookDelayMs = 0;
        libraryShutdownDelayMs = 0;
    }
};
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int getsockopt (int fd, int level, int name, void* value, socklen_t* size)
{
    using GetOption = int (*) (int, int, int, void*, socklen_t*);
    static const auto next = reinterpret_cast<GetOption> (::dlsym (RTLD_NEXT, "getsockopt"));
    const int result = next (fd, level, name, value, size);

    if (result == 0 && level == SOL_SOCKET && name == SO_COOKIE)
        lastCookieRead = *static_cast<std::uint64_t*> (value);

    return result;
}

extern "C" __attribute__ ((visibility ("default"))) int getpeername (int fd, sockaddr* address, socklen_t* size)
{
    using GetPeer = int (*) (int, sockaddr*, socklen_t*);
    static const auto next = reinterpret_cast<GetPeer> (::dlsym (RTLD_NEXT, "getpeername"));

    if (peerLookDelayMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (peerLookDelayMs));

    return next (fd, address, size);
}

// Takes the place of the C library's shutdown for the server's code and for the library alike.
extern "C" __attribute__ ((visibility ("default"))) int shutdown (int fd, int how)
{
    using Shutdown = int (*) (int, int);
    static const auto next = reinterpret_cast<Shutdown> (::dlsym (RTLD_NEXT, "shutdown"));

    if (how == SHUT_WR && libraryShutdownDelayMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (libraryShutdownDelayMs));

    if (how == SHUT_RDWR && serverShutdownDelayMs > 0)
    {
        // A socket's cookie is never given to another socket.
        const auto cookie = [fd]
        {
            std::uint64_t value = 0;
            socklen_t size = sizeof (value);
            return ::getsockopt (fd, SOL_SOCKET, SO_COOKIE, &value, &size) == 0 ? value : 0;
        };

        const auto lookedAt = lastCookieRead;
        const auto before = cookie();
        std::this_thread::sleep_for (std::chrono::milliseconds (serverShutdownDelayMs));
        ++serverShutdowns;

        if (before == 0 || before != lookedAt || cookie() != before)
            ++shutdownsOfAnotherSocket;
    }

    return next (fd, how);
}

namespace
{
struct Socket
{
    explicit Socket (int type) : fd (::socket (AF_INET, type, 0)) {}
    ~Socket() { ::close (fd); }

    bool bind (const char* address, int port, bool reuse = false)
    {
        const int on = 1;

        if (reuse)
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        auto a = loopback (address, port);
        return ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
    }

    sockaddr_in address() const
    {
        sockaddr_in a {};
        socklen_t length = sizeof (a);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &length);
        return a;
    }

    bool connect (const Socket& to)
    {
        auto a = to.address();
        return ::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
    }

    const int fd;
};

/** One byte from one socket to the other, within a second. */
bool passes (int from, int to)
{
    pollfd p { to, POLLIN, 0 };
    char byte = 0;
    return ::send (from, "x", 1, MSG_NOSIGNAL) == 1 && ::poll (&p, 1, promptMs) == 1 && ::recv (to, &byte, 1, 0) == 1;
}
} // namespace

TEST (ForeignSockets, OtherSocketsOfTheProcessWithThePortNumberAreLeftAlone)
{
    // A connected UDP socket with the port's number, and an outgoing TCP connection bound to the
    // port before the server started: the host's, not the server's.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const int port = freePort();
        Socket udp (SOCK_DGRAM), udpPeer (SOCK_DGRAM), far (SOCK_STREAM), out (SOCK_STREAM);

        if (! udp.bind ("127.0.0.1", port) || ! udpPeer.bind ("127.0.0.1", 0) || ! udp.connect (udpPeer)
            || ! udpPeer.connect (udp) || ! far.bind ("127.0.0.1", 0) || ::listen (far.fd, 1) != 0
            || ! out.bind ("127.0.0.1", port, true) || ! out.connect (far))
            continue;

        const int farEnd = ::accept (far.fd, nullptr, nullptr);
        auto server = std::make_unique<RemoteServer> (port);

        if (! server->isRunning())
        {
            ::close (farEnd);
            continue;
        }

        const auto expectWorking = [&] (const char* when)
        {
            EXPECT_TRUE (passes (udp.fd, udpPeer.fd)) << "UDP, " << when;
            EXPECT_TRUE (passes (out.fd, farEnd) && passes (farEnd, out.fd)) << "TCP, " << when;
        };

        {
            Client quiet (port);
            EXPECT_TRUE (quiet.readToEnd (5000));
        }

        expectWorking ("after a quiet connection was ended");
        server.reset();
        expectWorking ("after a stop without a client");
        ::close (farEnd);
        return;
    }

    FAIL() << "no port could be shared";
}

TEST (ForeignSockets, AListenerThatTakesThePortAfterTheStopIsLeftAlone)
{
    // The library's workers take a while to close their connections at the stop, and a listener
    // of the host takes the port as soon as it can, then connects to itself.
    const WidenedShutdowns widened (0, 0, 30);
    auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    const int port = server->port;
    const auto quiet = quietConnections (port, 4);
    // That holds until the watch's first cut, 2 s on; a later look fails, however long it waits.
    ASSERT_TRUE (eventually ([&] { return socketsOnPort (port) == 5; }));

    int listener = -1, accepted = -1;
    std::unique_ptr<Client> own;
    std::thread host ([&]
    {
        // Bounded in time: the port comes free within milliseconds of the stop.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        while (std::chrono::steady_clock::now() < giveUp)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
            auto any = loopback ("0.0.0.0", port);

            if (::bind (fd, reinterpret_cast<sockaddr*> (&any), sizeof (any)) == 0 && ::listen (fd, 16) == 0)
            {
                listener = fd;
                own = std::make_unique<Client> (port, "127.0.0.77");
                accepted = ::accept (fd, nullptr, nullptr);
                return;
            }

            ::close (fd);
        }
    });

    server.reset();
    host.join();
    ASSERT_GE (listener, 0) << "the port did not come free";
    ASSERT_GE (accepted, 0);

    // Its own connection works both ways, and nobody else connected to it.
    EXPECT_TRUE (passes (accepted, own->descriptor()));
    own->send ("y");
    EXPECT_TRUE (passes (own->descriptor(), accepted));
    ::fcntl (listener, F_SETFL, O_NONBLOCK);
    EXPECT_LT (::accept (listener, nullptr, nullptr), 0);
    ::close (accepted);
    ::close (listener);
}

TEST (OwnSockets, NoneIsShutDownOnceTheLibraryMayHaveClosedIt)
{
    // Clients that are answered and closed all the time, while the server ends quiet connections
    // and then stops, and the host opens connected sockets of its own all the time, which take
    // the numbers that the library frees: each shutdown still names the socket that was looked
    // at when it lands.
    const WidenedShutdowns widened (5, 2, 2);
    auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    const int port = server->port;
    std::atomic<bool> done { false };
    std::vector<std::thread> clients;

    for (int c = 0; c < 8; ++c)
        clients.emplace_back ([&, c]
        {
            for (int i = 0; i < 5000 && ! done; ++i)
            {
                try { request (port, "GET /status HTTP/1.1\r\n\r\n", device (c).c_str()); }
                catch (const std::runtime_error&) { return; } // the server has stopped
            }
        });

    std::thread host ([&]
    {
        std::deque<Socket> open;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! done && std::chrono::steady_clock::now() < end)
        {
            open.emplace_back (SOCK_DGRAM);
            auto to = loopback ("127.0.0.1", 9);
            ::connect (open.back().fd, reinterpret_cast<sockaddr*> (&to), sizeof (to));

            if (open.size() > 16)
                open.pop_front();
        }
    });

    const auto quiet = quietConnections (port, 4);
    EXPECT_TRUE (quiet.front()->readToEnd (5000));
    server.reset();
    done = true;

    for (auto& t : clients)
        t.join();

    host.join();
    EXPECT_GT (serverShutdowns.load(), 4);
    EXPECT_EQ (shutdownsOfAnotherSocket.load(), 0);
}

TEST (OwnSockets, NoneIsLeftOpenByAStopWithMoreConnectionsThanWorkers)
{
    for (const int count : { 40, 100 })
    {
        auto server = startServer();
        ASSERT_TRUE (server->isRunning());
        const int port = server->port;
        const auto quiet = quietConnections (port, count);

        // The library takes what it has room for: a worker each (32) and its queue (20). That holds until
        // the watch's first cut, 2 s on; a later look fails, however long it waits.
        EXPECT_TRUE (eventually ([&] { return socketsOnPort (port) >= 1 + std::min (count, 52); })) << count;
        server.reset();
        EXPECT_EQ (socketsOnPort (port), 0) << count;

        for (const auto& client : quiet)
            EXPECT_TRUE (client->readToEnd (promptMs)) << count;
    }
}
