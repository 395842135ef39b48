// The stand-in DAW's transport over the loaded module, block by block.

#include "LoadedPlugin.h"
#include "SimulatedTransport.h"

#include <gtest/gtest.h>

namespace
{

using namespace cantabel::host;

TEST (SimulatedTransport, PlaysStopsSeeksAndLoops)
{
    // 750 samples at 48 kHz make each block 1/64 s, a power of two, so block times add up with no
    // rounding and exact comparisons hold.
    const auto plugin = loadPlugin (48000.0, 750);
    ASSERT_NE (plugin, nullptr);

    // Blocks of 1/64 s, so that the times add up exactly.
    SimulatedTransport transport (*plugin, 48000.0, 750);
    ASSERT_EQ (transport.getBlockSeconds(), 0.015625);

    struct Step
    {
        const char* name;
        std::function<void()> control;
        int blocks;
        double expectedTime;
        bool expectedPlaying;
    };

    // Each step acts, renders its blocks, then checks the time and the play state. Traces: 5
    // blocks of 0.015625 s give 0.078125, and two blocks from 30.0 give 30.03125. With the loop
    // from 10.0 to 10.125, five blocks from 10.0625 reach the loop end after four and finish one
    // block past the loop start, at 10.015625. Without the loop, the same five blocks reach
    // 10.140625.
    const Step steps[] = {
        { "stopped stays put", [] {}, 3, 0.0, false },
        { "play moves on a block at a time", [&] { transport.setPlaying (true); }, 5, 0.078125, true },
        { "seek while playing", [&] { transport.seek (30.0); }, 2, 30.03125, true },
        { "stop holds the time", [&] { transport.togglePlaying(); }, 4, 30.03125, false },
        { "a negative seek goes to the start", [&] { transport.seek (-4.0); }, 1, 0.0, false },
        { "the loop's end goes back to its start",
          [&] { transport.setLoop (SimulatedTransport::Loop { 10.0, 10.125 }); transport.seek (10.0625); transport.setPlaying (true); },
          5, 10.015625, true },
        { "no loop, no wrap", [&] { transport.setLoop (std::nullopt); transport.seek (10.0625); }, 5, 10.140625, true },
    };

    for (const auto& step : steps)
    {
        step.control();

        for (int i = 0; i < step.blocks; ++i)
            transport.renderNextBlock();

        EXPECT_EQ (transport.getTime(), step.expectedTime) << step.name;
        EXPECT_EQ (transport.isPlaying(), step.expectedPlaying) << step.name;
    }
}

} // namespace
