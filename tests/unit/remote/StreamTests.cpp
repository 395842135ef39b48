#include "RemoteTestSupport.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace remote_test;

/** The seam for the position counter, so that its wrap can be reached. */
struct RemoteServerTestAccess
{
    static void setPositionRevision (RemoteServer& server, juce::uint32 revision)
    {
        const std::lock_guard<std::mutex> lock (server.mutex);
        server.posRevision = revision;
    }

    static std::string positionJson (RemoteServer& server)
    {
        const std::lock_guard<std::mutex> lock (server.mutex);
        return server.posJson;
    }

    /** Every record in the list, evicted ones whose worker has not ended included. */
    static size_t streamRecords (RemoteServer& server)
    {
        const std::lock_guard<std::mutex> lock (server.mutex);
        return server.streams.size();
    }
};

namespace
{
/** Replaces the millisecond counter that stamps new streams, while it lives. */
struct FakeCounter
{
    FakeCounter() { cantabel::Clock::setOverrides ([]() noexcept { return now.load(); }, nullptr); }
    ~FakeCounter() { cantabel::Clock::setOverrides (nullptr, nullptr); }

    static inline std::atomic<juce::uint32> now { 0 };
};

struct Streams : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (server->isRunning()) << server->startError; }

    std::string status() { return get (port, "/status"); }

    std::unique_ptr<RemoteServer> server = startServer();
    const int port = server->port;
};
} // namespace

TEST_F (Streams, PositionPayloadAndSequenceWrap)
{
    server->publishPosition (12.34, true);
    const auto first = RemoteServerTestAccess::positionJson (*server);
    EXPECT_EQ (first.rfind (R"({"v":1,"seq":1,"t":12.340,"p":1,"ms":)", 0), 0u) << first;
    EXPECT_EQ (first.back(), '}');

    server->publishPosition (std::nan (""), false);
    EXPECT_EQ (RemoteServerTestAccess::positionJson (*server).rfind (R"({"v":1,"seq":2,"t":-1.000,"p":0,"ms":)", 0), 0u);

    RemoteServerTestAccess::setPositionRevision (*server, 4294967294u);
    const std::pair<juce::uint32, const char*> wraps[] = { { 4294967295u, "4294967295" }, { 1, "1" }, { 2, "2" } };

    for (const auto& [seq, text] : wraps)
    {
        server->publishPosition (1.0, false);
        EXPECT_NE (RemoteServerTestAccess::positionJson (*server).find (std::string ("\"seq\":") + text + ","), std::string::npos) << seq;
    }
}

TEST_F (Streams, NewStreamGetsSongThenPositionAtOnce)
{
    server->setSong (R"({"v": 1, "rev": 3})");
    server->publishPosition (2.5, true);

    auto client = openStream (port);
    ASSERT_TRUE (client->readUntil ("event: pos\ndata: {\"v\":1,\"seq\":1,\"t\":2.500,\"p\":1,\"ms\":"));
    ASSERT_TRUE (client->readUntil ("}\n\n"));
    const auto events = client->received.substr (std::string (streamHead).size());
    EXPECT_EQ (events.rfind ("event: song\ndata: {\"v\": 1, \"rev\": 3}\n\nevent: pos\ndata: ", 0), 0u) << events;
}

TEST_F (Streams, SlowStreamGetsOnlyTheNewestPosition)
{
    // A song far larger than the socket buffers keeps the worker in its write while the
    // positions are published.
    auto client = openStream (port, "127.0.0.1", 65536);
    server->setSong (hugeSong());
    ASSERT_TRUE (client->readUntil ("event: song\n")); // the worker has taken the song

    for (int i = 0; i < 10; ++i)
        server->publishPosition (i, true);

    ASSERT_TRUE (client->readUntil ("\"seq\":10,", 20000));
    client->readFor (200);
    EXPECT_EQ (countOf (client->received, "event: song\n"), 1);
    EXPECT_EQ (countOf (client->received, "event: pos\n"), 1);
    EXPECT_LT (client->received.find ("event: song\n"), client->received.find ("event: pos\n"));
}

TEST_F (Streams, AdmissionEvictsTheOldestOfTheSameAddress)
{
    auto first = openStream (port, "127.0.0.2");
    auto second = openStream (port, "127.0.0.3");
    auto third = openStream (port, "127.0.0.2");
    ASSERT_EQ (server->countActiveStreams(), 3);
    EXPECT_NE (status().find ("full"), std::string::npos);

    // A new device is refused and the three go on.
    EXPECT_EQ (request (port, "GET /events HTTP/1.1\r\n\r\n", "127.0.0.4"),
               "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 12\r\n"
               "Cache-Control: no-cache\r\nConnection: close\r\n\r\nServer Full\n");
    EXPECT_EQ (server->countActiveStreams(), 3);

    // A device that holds two loses its older one.
    auto fourth = openStream (port, "127.0.0.2");
    EXPECT_EQ (fourth->received, streamHead);
    EXPECT_EQ (server->countActiveStreams(), 3);
    EXPECT_TRUE (first->readToEnd());

    server->publishPosition (4.0, true);

    for (auto* live : { second.get(), third.get(), fourth.get() })
    {
        EXPECT_TRUE (live->readUntil ("\"seq\":1,"));
        EXPECT_FALSE (live->ended);
    }

    EXPECT_NE (status().find ("full"), std::string::npos);
}

TEST (Eviction, TheOldestOfTheAddressByAgeEarlierAdmittedOnATie)
{
    // Counters for the streams opened from .2, .3, .2, then the fourth from .2.
    const struct { const char* name; juce::uint32 opened[4]; int evicted; } cases[] = {
        { "equal counters", { 1000, 1000, 1000, 1000 }, 0 },
        { "counter wrapped between", { 0xfffffff0u, 0xfffffff8u, 5, 16 }, 0 },
        { "later admitted but older", { 500, 500, 100, 600 }, 2 },
    };

    const FakeCounter counter;

    for (const auto& c : cases)
    {
        const auto server = startServer();
        ASSERT_TRUE (server->isRunning()) << server->startError;
        std::vector<std::unique_ptr<Client>> clients;
        int i = 0;

        for (const auto* source : { "127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.2" })
        {
            FakeCounter::now = c.opened[i++];
            clients.push_back (openStream (server->port, source));
        }

        EXPECT_TRUE (clients[(size_t) c.evicted]->readToEnd()) << c.name;
        server->publishPosition (1.0, true);

        for (size_t k = 0; k < clients.size(); ++k)
        {
            if ((int) k != c.evicted)
            {
                EXPECT_TRUE (clients[k]->readUntil ("\"seq\":1,") && ! clients[k]->ended) << c.name << " " << k;
            }
        }
    }
}

TEST_F (Streams, EvictedStreamInTheMiddleOfAWriteIsNotCounted)
{
    auto evicted = openStream (port, "127.0.0.2", 4096);
    auto second = openStream (port, "127.0.0.3");
    auto third = openStream (port, "127.0.0.4");
    server->setSong (hugeSong());
    ASSERT_TRUE (evicted->readUntil ("event: song\n"));

    // Admitted: the stream head comes first, and the song may follow it in the same read.
    auto newer = openStream (port, "127.0.0.2");
    EXPECT_EQ (newer->received.rfind (streamHead, 0), 0u);
    EXPECT_EQ (server->countActiveStreams(), 3);
    EXPECT_NE (status().find ("full"), std::string::npos);

    // Its write is cut short, though its device neither reads on nor goes.
    EXPECT_TRUE (eventually ([&] { return RemoteServerTestAccess::streamRecords (*server) == 3; }, promptMs));
    EXPECT_EQ (server->countActiveStreams(), 3);
    EXPECT_TRUE (evicted->readToEnd());
}

TEST_F (Streams, EachEvictedStreamLetsGoOfItsWorkerInTheMiddleOfAWrite)
{
    // One device opens stream after stream and reads none of them past the start of a huge song;
    // from the fourth on, each evicts the oldest.
    server->setSong (hugeSong());
    std::vector<std::unique_ptr<Client>> stuck;

    for (size_t i = 0; i < 8; ++i)
    {
        stuck.push_back (openStream (port, "127.0.0.2", 4096));
        ASSERT_TRUE (stuck.back()->readUntil ("event: song\n")) << i;
        ASSERT_TRUE (eventually ([&] { return RemoteServerTestAccess::streamRecords (*server) == std::min (i + 1, size_t (3)); },
                                 promptMs)) << i;
    }

    EXPECT_NE (getWithin (port, "/status", promptMs).find (R"({"state":"full","v":1})"), std::string::npos);
}

TEST_F (Streams, StopEndsEveryStream)
{
    std::vector<std::unique_ptr<Client>> clients;

    for (const auto* source : { "127.0.0.2", "127.0.0.3", "127.0.0.4" })
        clients.push_back (openStream (port, source));

    ASSERT_EQ (server->countActiveStreams(), 3);
    server.reset();

    for (auto& client : clients)
        EXPECT_TRUE (client->readToEnd());

    EXPECT_THROW (Client { port }, std::runtime_error);
}

TEST_F (Streams, IdleStreamGetsHeartbeatAfterFiveSeconds)
{
    server->publishPosition (1.0, false);

    // The heartbeat follows the last write by 5 s, checked once a second. That write comes after
    // this instant, so nothing read before 5 s from it can be a heartbeat, however late this
    // thread runs.
    const auto opened = std::chrono::steady_clock::now();
    auto client = openStream (port);
    ASSERT_TRUE (client->readUntil ("\"seq\":1,"));
    const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds> (
        opened + std::chrono::milliseconds (4900) - std::chrono::steady_clock::now());
    client->readFor ((int) std::max<int64_t> (0, leftMs.count()));
    EXPECT_EQ (countOf (client->received, "event: hb"), 0);
    ASSERT_TRUE (client->readUntil ("event: hb\ndata: {\"v\":1}\n\n"));
    EXPECT_EQ (countOf (client->received, "event: hb"), 1);
}
