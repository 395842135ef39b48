#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

struct mg_callbacks;
struct mg_connection;
struct mg_context;

/** Ends the server's own connections that would otherwise hold its workers: one that has gone
    `requestTime` without a complete request since a worker took it up, the stream that an
    admission evicts, and at the stop every one, the sockets left in the library's queue
    included.

    CivetWeb neither hands out its sockets nor ends a connection from outside its worker, so the
    sockets are found among the process's descriptors, which are the host's too. A socket counts
    as the server's only by proof: a TCP/IPv4 socket on the server's port whose cookie (a number
    the kernel never gives twice) is neither the listener's nor one of those that were on the
    port when the listener started, found while the listener holds the port. Holding it keeps
    every other socket of the machine off the port, so every such socket came out of this
    listener. From the stop on, a duplicate of the listener, no longer listening and no longer
    reusable, holds the port until the last socket is closed.

    A socket is shut down only under this object's lock, and never one that the library may be
    closing: the library closes a connection only after its connection-close callback, which
    takes the lock and records the connection's client; the sockets of such a client, and those
    without a client, are left alone. */
class ConnectionWatch
{
public:
    explicit ConnectionWatch (int port);
    ~ConnectionWatch();

    /** Sets the library callbacks that report the listener and the connections; the context's
        user data must be this watch. */
    static void install (mg_callbacks& callbacks);

    /** Names one connection of a worker, whose connection object serves one after another. */
    using Ticket = std::uint64_t;

    /** Called by the request handler when a complete request has arrived. */
    Ticket markServed (const mg_connection* connection);

    /** Ends the connection of the ticket at once if it is still being served (an evicted stream). */
    void cut (const mg_connection* connection, Ticket ticket);

    /** Before the library's stop: the listener takes no more connections, and every connection
        is ended, now and again until `finishStop`. */
    void beginStop();

    /** After the library's stop: closes the server's sockets that it left open, then lets go of the port. */
    void finishStop();

    /** How long a connection may go without a complete request once a worker has taken it up. */
    static constexpr std::chrono::milliseconds requestTime { 2000 };

private:
    // A connection whose request is being served or which the library is closing.
    struct Served
    {
        Ticket ticket = 0;
        std::uint64_t peer = 0; // the client's address and port; 0 when not known
        bool closing = false;
    };

    static void listenerStarted (const mg_context* context);
    static int connectionOpened (const mg_connection* connection, void** connectionData);
    static void connectionClosing (const mg_connection* connection);
    static void connectionClosed (const mg_connection* connection);

    template <typename Action>
    void forEachOwnSocket (Action&& action) const;

    void findListener();
    void endConnections();
    void endQuietConnections();

    const int port;

    std::mutex mutex;
    std::condition_variable wake;
    int waiting = 0; // connections handed to a worker and not yet served
    std::unordered_map<const mg_connection*, Served> served;
    Ticket lastTicket = 0;
    bool lookNow = false; // the stop has begun: the thread looks at once
    bool stopping = false;
    bool quitting = false;

    // What proves a socket the server's; without the listener found, the watch touches nothing.
    int listenerFd = -1;
    std::uint64_t listenerCookie = 0;
    std::unordered_set<std::uint64_t> foreignCookies;
    int holderFd = -1;

    // The watch's own view of the connections without a complete request, by socket cookie.
    struct Quiet
    {
        std::chrono::steady_clock::time_point since;
        int unread = -1;        // at the last look
        bool reading = false;   // a worker has been seen reading it
        bool counting = false;
        bool cut = false;
    };
    std::unordered_map<std::uint64_t, Quiet> quiet, stillQuiet;
    std::unordered_set<std::uint64_t> closingPeers, servedPeers;
    std::chrono::steady_clock::time_point nextLook;

    std::thread thread;
};
