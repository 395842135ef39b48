// Block processing must neither allocate nor lock. This program replaces the global
// allocation functions and pthread_mutex_lock to count calls made on the counting thread.

#include "CantabelAudioProcessor.h"
#include "TestPlayHead.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace
{
// Thread-local so that only the thread that opened a Counting scope adds to the totals;
// allocations and locks made by other threads meanwhile are not counted.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };
std::atomic<long> locks { 0 };

// Called from every replaced allocation and deallocation function, so a new followed by its delete
// counts as two.
void noteAllocation() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // A zero-byte request is made one byte so malloc is asked for a real block; a null result
    // becomes std::bad_alloc, as a throwing operator new must.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // The alignment is raised to at least a pointer's size and the size rounded up to a multiple
    // of it, as aligned_alloc requires: 20 bytes at alignment 16 ask for (20 + 15) / 16 × 16 = 32.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (auto* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr;

/** Counts allocations and locks on this thread while it lives. */
struct Counting
{
    Counting()
    {
        // Totals are zeroed before the flag is set, and the destructor only clears the flag, so
        // the counts stay readable after the scope closes.
        allocations = 0;
        locks = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
};
} // namespace

// clang-format off
__attribute__ ((visibility ("default"))) void* operator new (std::size_t size) { return allocate (size); }
__attribute__ ((visibility ("default"))) void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms count like the others but hand back malloc's result, null included, instead of
// throwing.
__attribute__ ((visibility ("default"))) void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
__attribute__ ((visibility ("default"))) void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return std::malloc (size == 0 ? 1 : size); }
__attribute__ ((visibility ("default"))) void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
__attribute__ ((visibility ("default"))) void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Frees are counted in the same total, and all delete forms release with std::free to match the
// malloc and aligned_alloc above.
__attribute__ ((visibility ("default"))) void operator delete (void* p) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete[] (void* p) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete (void* p, std::size_t) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete[] (void* p, std::size_t) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete (void* p, std::align_val_t) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete[] (void* p, std::align_val_t) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete (void* p, std::size_t, std::align_val_t) noexcept { noteAllocation(); std::free (p); }
__attribute__ ((visibility ("default"))) void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { noteAllocation(); std::free (p); }
// clang-format on

extern "C" __attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Only the counting thread's locks are tallied; every call, counted or not, is forwarded to
    // the library function.
    if (counting)
        locks.fetch_add (1, std::memory_order_relaxed);
    return realLock (mutex);
}

namespace
{
// Resolved before main, so that no lookup happens while counting.
const bool lockResolved = []
{
    // RTLD_NEXT finds the definition after this program's own, so forwarding does not recurse into
    // the replacement.
    realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return realLock != nullptr;
}();
} // namespace

// Proves the hooks see activity; otherwise the zero counts of the block test would show nothing.
TEST (RealtimeCounters, SeeAnAllocationAndALockOnThisThread)
{
    // Every lock in the process goes through realLock, so the test stops here when the lookup
    // failed.
    ASSERT_TRUE (lockResolved);
    // Both locks are built before counting starts, so only their locking is seen.
    std::mutex mutex;
    juce::CriticalSection section;
    {
        Counting scope;
        // A new and its delete give two counts; the string built from a runtime char pointer and
        // appended to is expected to add at least one more.
        delete new int (1);
        juce::String text ("not a literal");
        text << " but appended";
        { const std::lock_guard<std::mutex> guard (mutex); }
        { const juce::ScopedLock guard (section); }
    }
    EXPECT_GE (allocations.load(), 3);
    // One from std::lock_guard and one from juce::ScopedLock, each expected to reach
    // pthread_mutex_lock.
    EXPECT_GE (locks.load(), 2);
}

TEST (RealtimeBlock, ProcessBlockNeitherAllocatesNorLocks)
{
    // Construction, lyric parsing, preparation, buffer and MIDI space are all set up before
    // counting starts, since they may allocate.
    CantabelAudioProcessor processor;
    processor.setLyricText ("[00:01.00] something to hold\n[00:02.00] and more");
    processor.prepareToPlay (48000.0, 512);

    cantabel::test::TestPlayHead head;
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (64);

    // Four host answers in rotation give 2,500 blocks of each.
    constexpr int calls = 10000;
    {
        Counting scope;
        for (int i = 0; i < calls; ++i)
        {
            // Every kind of host answer in turn: playing with a time, stopped, no time, no position.
            switch (i % 4)
            {
                // Block i starts at i × 512 / 48000 s: block 4 is at 2048 / 48000 ≈ 0.043 s.
                case 0: head.set (true, i * 512.0 / 48000.0); break;
                case 1: head.set (false, i * 512.0 / 48000.0); break;
                case 2: head.set (true, std::nullopt); break;
                default: head.clear(); break;
            }
            processor.processBlock (buffer, midi);
        }
    }

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
    // The play head was asked exactly once per block, whatever it answered.
    EXPECT_EQ (head.queries, calls);
    EXPECT_GT (processor.lastProcessMs.load(), 0u);
}
