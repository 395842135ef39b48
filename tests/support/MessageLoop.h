#pragma once

// Running the message loop from a test, for asynchronous callbacks, timers and windows.

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (its plug-in clients drive the loop with it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cantabel::test
{
/** Runs the message loop until the condition holds or the time is up; returns the condition. */
template <typename Condition>
bool runLoopUntil (Condition condition, int maxMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + maxMs;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return condition();
}

/** Runs the message loop for a while, for checks that nothing happens. */
inline void runLoopFor (int ms)
{
    runLoopUntil ([] { return false; }, ms);
}
} // namespace cantabel::test
