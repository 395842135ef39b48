#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

struct mg_callbacks;
struct mg_connection;

/** Keeps the server's workers from being held by connections that give them nothing to do.

    CivetWeb gives every accepted connection a worker from before its request arrives until its
    request time-out, waits on sockets in slices of two seconds, and offers no way to end a
    connection from outside its worker. So this acts on the server's own sockets, found among the
    process's open files by the server's port: it shuts down a connection that has not completed
    its request within `requestTime`, the stream that an admission evicts, and at the stop every
    connection. A shut-down socket wakes its worker at once from any read or write.

    The library closes a socket only after its connection-close callback (the library's header
    tells the callback called before the close from the one called after it), and that callback
    takes this object's lock; every search and shutdown holds the lock, so a socket found is
    still the one that was matched when it is shut down. */
class ConnectionWatch
{
public:
    explicit ConnectionWatch (int port);
    ~ConnectionWatch();

    /** Sets the library callbacks that report connections; the context's user data must be this watch. */
    static void install (mg_callbacks& callbacks);

    /** Called by the request handler when a complete request has arrived; returns the client's
        address and port as one number, or 0 when they are not known. */
    std::uint64_t markServed (const mg_connection* connection);

    /** Shuts down the socket of a connection that is being served, by its client's address and port. */
    void cut (std::uint64_t peer);

    /** Shuts down every connection of the port. */
    void cutAll();

    /** How long a connection may go without a complete request, counted from when it was first
        seen or, if it waited in the library's queue with bytes unread, from when a worker took it. */
    static constexpr std::chrono::milliseconds requestTime { 2000 };

private:
    static int connectionOpened (const mg_connection* connection, void** connectionData);
    static void connectionClosing (const mg_connection* connection);

    template <typename Action>
    void forEachSocket (Action&& action) const;

    void closeQuietConnections();

    const int port;

    std::mutex mutex;
    std::condition_variable wake;
    int waiting = 0;                             // connections handed to a worker and not yet served
    std::unordered_set<std::uint64_t> served;    // the clients of the connections being served
    bool quitting = false;

    std::thread thread;
};
