#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace cantabel
{

/** Every read of the millisecond counters goes through here, so that tests can drive time.
    Reading is one relaxed atomic load and a call: safe on the audio thread. */
class Clock
{
public:
    using MillisecondFunction = juce::uint32 (*)() noexcept;
    using HiResFunction = double (*)() noexcept;

    static juce::uint32 getMillisecondCounter() noexcept
    {
        if (auto* f = millisecondOverride.load (std::memory_order_relaxed))
            return f();
        return juce::Time::getMillisecondCounter();
    }

    static double getMillisecondCounterHiRes() noexcept
    {
        if (auto* f = hiResOverride.load (std::memory_order_relaxed))
            return f();
        return juce::Time::getMillisecondCounterHiRes();
    }

    /** Replaces the counters (tests only); nullptr restores the system's. */
    static void setOverrides (MillisecondFunction ms, HiResFunction hiRes) noexcept
    {
        millisecondOverride.store (ms, std::memory_order_relaxed);
        hiResOverride.store (hiRes, std::memory_order_relaxed);
    }

private:
    static inline std::atomic<MillisecondFunction> millisecondOverride { nullptr };
    static inline std::atomic<HiResFunction> hiResOverride { nullptr };
};

} // namespace cantabel
