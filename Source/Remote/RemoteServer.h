#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct mg_context;
struct mg_connection;
class ConnectionWatch;

/** The Remote Display's HTTP server: one CivetWeb context on one port, the newest "song" and
    "pos" payloads and the open event streams. Constructing it starts the server; destroying it
    stops the server and waits for every library thread. Its address is the request handler's
    callback data, so it is neither copied nor moved. */
class RemoteServer
{
public:
    explicit RemoteServer (int port);
    ~RemoteServer();

    /** Stores a new song payload; every call is a new revision. */
    void setSong (const juce::String& songJson);

    /** Numbers the position and stores its "pos" payload. */
    void publishPosition (double seconds, bool playing);

    int countActiveStreams() const;
    bool hasSong() const;
    bool hasPosition() const;
    bool isRunning() const noexcept { return context != nullptr; }

    /** One admitted event stream; the stream list and its worker each hold a reference. */
    struct Stream
    {
        std::string remoteAddr;
        juce::uint32 openedMs = 0;
        bool closed = false;

        // The worker's connection, by which an eviction ends it in the middle of a write.
        const mg_connection* connection = nullptr;
        std::uint64_t ticket = 0;
    };

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::shared_ptr<Stream>> streams;
    std::string songJson;
    juce::uint32 songRevision = 0;
    std::string posJson;
    juce::uint32 posRevision = 0;
    bool stopping = false;

public:
    // Set by the constructor and constant afterwards, so read without the lock.
    const int port;
    const juce::String startError;
    const juce::File devPagesDir;

private:
    const std::unique_ptr<ConnectionWatch> connections; // null when the start failed
    mg_context* const context;

    // The page folder, the watch and the started library, made in that order before the fields are set.
    struct Start;
    static Start start (int port);
    RemoteServer (int port, Start&& start);

    friend int handleRequest (mg_connection*, void*);
    friend int streamEvents (RemoteServer&, mg_connection*, const std::string&, std::uint64_t);
    friend class RemoveStreamGuard;
    friend struct RemoteServerTestAccess; // the tests' seam: the position counter near its wrap, the stream list

    JUCE_DECLARE_NON_COPYABLE (RemoteServer)
};

/** The "t" text of a "pos" payload: the seconds with exactly three decimals; -1.000 for a
    value that is not finite. */
std::string formatSeconds (double seconds);

/** The CivetWeb request handler for every path; the callback data is the RemoteServer. */
int handleRequest (mg_connection* connection, void* server);
