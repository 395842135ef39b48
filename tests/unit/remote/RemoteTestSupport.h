#pragma once

// Raw loopback clients for the server tests. Every read is bounded in time, so a fault shows as
// a failed expectation rather than a hung test.

#include "RemoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace remote_test
{
inline sockaddr_in loopback (const char* address, int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons ((uint16_t) port);
    inet_pton (AF_INET, address, &a.sin_addr);
    return a;
}

/** A port that was free a moment ago: bound to port 0 on every address, then released. */
inline int freePort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    auto a = loopback ("0.0.0.0", 0);
    ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
    socklen_t length = sizeof (a);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &length);
    ::close (fd);
    return ntohs (a.sin_port);
}

/** A running server on a free port. Another program can take a port between the probe and the
    start, so a few ports are tried. */
inline std::unique_ptr<RemoteServer> startServer()
{
    for (int attempt = 0;; ++attempt)
    {
        auto server = std::make_unique<RemoteServer> (freePort());

        if (server->isRunning() || attempt == 4)
            return server;
    }
}

// Upper bounds only: a wait ends as soon as its condition holds, so they are generous enough
// for a loaded machine.
constexpr int patientMs = 20000;

// For answers that need milliseconds: well below the time that a quiet connection may hold a
// worker, and far below the library's own 30 s request time-out.
constexpr int promptMs = 1000;

/** Polls until the check holds, at most about timeoutMs. */
inline bool eventually (const std::function<bool()>& check, int timeoutMs = patientMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! check())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

/** One TCP connection to the server, from a chosen 127.x.y.z source address. */
class Client
{
public:
    /** A source port other than 0 is bound with SO_REUSEADDR, so that a client can reconnect from it. */
    explicit Client (int port, const char* source = "127.0.0.1", int receiveBuffer = 0, int sourcePort = 0)
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);

        if (receiveBuffer > 0)
            ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof (receiveBuffer));

        if (sourcePort != 0)
        {
            const int on = 1;
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
        }

        auto from = loopback (source, sourcePort);
        auto to = loopback ("127.0.0.1", port);

        if (::bind (fd, reinterpret_cast<sockaddr*> (&from), sizeof (from)) != 0
            || ::connect (fd, reinterpret_cast<sockaddr*> (&to), sizeof (to)) != 0)
        {
            close();
            throw std::runtime_error ("cannot connect to the server");
        }
    }

    ~Client() { close(); }

    int descriptor() const { return fd; }

    int sourcePort() const
    {
        sockaddr_in a {};
        socklen_t length = sizeof (a);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &length);
        return ntohs (a.sin_port);
    }

    void close()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

    /** False once the server has closed or reset the connection. */
    bool send (const std::string& bytes)
    {
        size_t sent = 0;

        while (sent < bytes.size())
        {
            const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += (size_t) n;
        }

        return true;
    }

    /** Reads until the received text holds the needle, the connection ends or time runs out. */
    bool readUntil (const std::string& needle, int timeoutMs = patientMs)
    {
        // Only the new bytes are searched, so that long streams stay cheap to follow.
        size_t from = 0;
        bool found = false;

        const auto look = [&]
        {
            found = received.find (needle, from) != std::string::npos;
            from = received.size() > needle.size() ? received.size() - needle.size() : 0;
            return ! found;
        };

        if (look())
            readWhile (look, timeoutMs);

        return found;
    }

    /** Reads until the server closes the connection; false when it is still open after timeoutMs. */
    bool readToEnd (int timeoutMs = patientMs)
    {
        readWhile ([] { return true; }, timeoutMs);
        return ended;
    }

    /** Reads what arrives within the time, no more. */
    void readFor (int ms) { readWhile ([] { return true; }, ms); }

    /** Reads what has arrived already, without waiting. */
    void readArrived()
    {
        while (! ended && readSome (0))
            ;
    }

    std::string received;
    bool ended = false;

private:
    void readWhile (const std::function<bool()>& wanting, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! ended && wanting())
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

            if (left <= 0 || ! readSome ((int) left))
                return;
        }
    }

    bool readSome (int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };

        if (::poll (&p, 1, timeoutMs) <= 0)
            return false;

        char buffer[65536];
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

        if (n <= 0)
            ended = true;
        else
            received.append (buffer, (size_t) n);

        return n > 0;
    }

    int fd = -1;
};

/** Sends one request and reads the whole answer. */
inline std::string request (int port, const std::string& bytes, const char* source = "127.0.0.1")
{
    Client client (port, source);
    client.send (bytes);
    client.readToEnd();
    return client.received;
}

inline std::string get (int port, const std::string& path, const char* method = "GET")
{
    return request (port, std::string (method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

/** The whole answer to a GET of the path when it has ended within the time, else empty. */
inline std::string getWithin (int port, const std::string& path, int timeoutMs)
{
    Client client (port);
    client.send ("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client.readToEnd (timeoutMs) ? client.received : std::string();
}

/** An event stream from a source address, read until its head has arrived (it is admitted by then). */
inline std::unique_ptr<Client> openStream (int port, const char* source = "127.0.0.1", int receiveBuffer = 0)
{
    auto client = std::make_unique<Client> (port, source, receiveBuffer);
    client->send ("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    client->readUntil ("\r\n\r\n");
    return client;
}

/** The source address of device i of twelve: 127.0.0.10 to 127.0.0.21. */
inline std::string device (int i)
{
    return "127.0.0." + std::to_string (10 + i % 12);
}

/** Connections from the twelve devices in turn that send the bytes, if any, and then nothing more,
    as phones do with the spare connections they open ahead of need. */
inline std::vector<std::unique_ptr<Client>> quietConnections (int port, int count, const std::string& bytes = {})
{
    std::vector<std::unique_ptr<Client>> clients;

    for (int i = 0; i < count; ++i)
    {
        clients.push_back (std::make_unique<Client> (port, device (i).c_str()));

        if (! bytes.empty())
            clients.back()->send (bytes);
    }

    return clients;
}

constexpr const char* halfSentRequest = "GET /status HTTP/1.1\r\nHost: 127.";

/** A song far larger than the socket buffers: a worker stays in its write until the client reads. */
inline juce::String hugeSong()
{
    return "{\"s\": \"" + juce::String::repeatedString ("x", 16 << 20) + "\"}";
}

/** Streams from 127.0.0.2 onwards whose readers stop reading in the middle of a huge song, so that
    each worker stays inside its write. */
inline std::vector<std::unique_ptr<Client>> stuckStreams (RemoteServer& server, int count)
{
    std::vector<std::unique_ptr<Client>> streams;

    for (int i = 0; i < count; ++i)
        streams.push_back (openStream (server.port, ("127.0.0." + std::to_string (2 + i)).c_str(), 4096));

    server.setSong (hugeSong());

    for (auto& stream : streams)
        stream->readUntil ("event: song\n");

    return streams;
}

constexpr const char* streamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                                   "Cache-Control: no-cache, no-transform\r\nX-Accel-Buffering: no\r\nConnection: close\r\n\r\n";

/** The "seq" of the last "pos" event in a stream's text, or 0. */
inline unsigned long lastSeq (const std::string& text)
{
    const auto at = text.rfind ("\"seq\":");
    return at == std::string::npos ? 0 : std::stoul (text.substr (at + 6));
}

/** The TCP/IPv4 sockets of this process whose own port is the port: the server's listener and
    its connections, once the clients' ends (whose peer port it is) are left out. */
inline int socketsOnPort (int port)
{
    int count = 0;

    for (int fd = 0, end = (int) ::sysconf (_SC_OPEN_MAX); fd < end; ++fd)
    {
        sockaddr_in a {};
        socklen_t length = sizeof (a);
        int type = 0;
        socklen_t typeLength = sizeof (type);

        if (::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &length) == 0 && a.sin_family == AF_INET
            && ntohs (a.sin_port) == port && ::getsockopt (fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0
            && type == SOCK_STREAM)
            ++count;
    }

    return count;
}

inline int countOf (const std::string& text, const std::string& needle)
{
    int n = 0;

    for (auto at = text.find (needle); at != std::string::npos; at = text.find (needle, at + 1))
        ++n;

    return n;
}
} // namespace remote_test
