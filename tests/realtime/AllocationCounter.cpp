/*
 * Replaces the process's malloc-family and pthread mutex lock entry points with hooks that count
 * each thread's allocations and locks while a Scope has switched counting on for it, and then
 * forward to glibc's internal allocator or to the next lock definition found through dlsym. A
 * Scope takes a snapshot of the thread's running totals when it is made and reports the
 * differences from that snapshot. The stacks of the first eight allocations counted after the
 * latest Scope began are kept in process-wide slots for printing. An observer set on a thread also
 * receives each of that thread's counted allocations. Under a sanitizer the hooks are compiled
 * out, and every count stays zero.
 */
#include "tests/realtime/AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC marks its sanitizers with these macros; the branch below covers Clang, which reports them
// through __has_feature.
#define NEMBRA_COUNTING_HOOKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NEMBRA_COUNTING_HOOKS 0
#endif
#endif
#ifndef NEMBRA_COUNTING_HOOKS
#define NEMBRA_COUNTING_HOOKS 1
#endif

namespace
{
// Constant-initialised and trivial, so reaching it from a hook never allocates.
struct ThreadCounts
{
    // Set and cleared only by Scope; a hook counts nothing while it is false.
    bool counting;
    // True while a hook runs backtrace or the observer, so that an allocation or lock made by that
    // code is not counted and does not recurse into the hook.
    bool insideHook;
    int64_t allocations;
    int64_t locks;
};
// Zero-initialised at compile time, so reading it from a hook needs no lazy thread_local
// initialisation, which could itself allocate.
thread_local ThreadCounts threadCounts {};

constexpr int maxLockSites = 256;
// Locks beyond the 256th of a thread are still counted but have no recorded site.
thread_local const void* lockSites[maxLockSites] {};
thread_local int lockSiteCount = 0;

// Constant-initialised as well: a thread's observer of its counted allocations.
struct ThreadObserver
{
    AllocationCounter::Observer observer;
    void* context;
};
thread_local ThreadObserver threadObserver {};

constexpr int maxStacks = 8;
constexpr int maxFrames = 32;
// Shared by all threads; a slot is written only by the thread that claimed it through stacksTaken.
void* stacks[maxStacks][maxFrames];
int stackDepths[maxStacks];
std::atomic<int> stacksTaken { 0 };

#if NEMBRA_COUNTING_HOOKS
void noteAllocation() noexcept
{
    auto& counts = threadCounts;
    if (! counts.counting || counts.insideHook)
        return;

    ++counts.allocations;
    int slot = stacksTaken.load (std::memory_order_relaxed);
    // The compare-exchange lets only one thread claim a slot. A thread that loses the race records
    // no stack for this allocation. Once slot 7 is claimed, stacksTaken is 8 and no further stacks
    // are kept until a Scope resets it.
    if (slot < maxStacks && stacksTaken.compare_exchange_strong (slot, slot + 1))
    {
        counts.insideHook = true;
        stackDepths[slot] = backtrace (stacks[slot], maxFrames);
        counts.insideHook = false;
    }

    if (const auto observed = threadObserver; observed.observer != nullptr)
    {
        // The frames live on the stack, because a heap buffer would allocate inside the allocation
        // hook.
        void* frames[maxFrames];
        counts.insideHook = true;
        const int depth = backtrace (frames, maxFrames);
        observed.observer (observed.context, frames, depth);
        counts.insideHook = false;
    }
}

void noteLock (const void* site) noexcept
{
    auto& counts = threadCounts;
    if (! counts.counting || counts.insideHook)
        return;
    ++counts.locks;
    if (lockSiteCount < maxLockSites)
        lockSites[lockSiteCount++] = site;
}

using MutexFunction = int (*) (pthread_mutex_t*);

// glibc's own entry, found on first use (no function-local static: its guard must not lock).
MutexFunction nextMutexFunction (std::atomic<MutexFunction>& cache, const char* name) noexcept
{
    // Two threads arriving together may both call dlsym; each stores the same function.
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT finds the definition that comes after this library's own in lookup order,
        // which is the one these hooks shadow.
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}
std::atomic<MutexFunction> glibcMutexLock { nullptr };
std::atomic<MutexFunction> glibcMutexTryLock { nullptr };

// backtrace loads its unwinder on first use, which allocates: do that before anything counts.
[[maybe_unused]] const bool unwinderLoaded = []
{
    void* frames[2];
    return backtrace (frames, 2) > 0;
}();
#endif
} // namespace

#if NEMBRA_COUNTING_HOOKS
extern "C"
{
    // glibc's internal entry points, which stay reachable under these names while the public ones
    // are replaced below.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    // Freeing is not counted: only acquiring memory is.
    void free (void* pointer) noexcept { __libc_free (pointer); }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        // The alignment must be a power of two and a multiple of the pointer size. With 8-byte
        // pointers, 16 passes, while 24 fails because 24 & 23 is 16. The allocation has already
        // been counted by the time EINVAL is returned.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        // Records the address in the caller just after its call, which identifies the code that
        // took the lock.
        noteLock (__builtin_return_address (0));
        return nextMutexFunction (glibcMutexLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        noteLock (__builtin_return_address (0));
        return nextMutexFunction (glibcMutexTryLock, "pthread_mutex_trylock") (mutex);
    }
}
#endif

namespace AllocationCounter
{
bool available() { return NEMBRA_COUNTING_HOOKS != 0; }

// Resetting stacksTaken is process-wide: a Scope begun on any thread restarts stack capture for
// all threads.
Scope::Scope()
{
    start = { threadCounts.allocations, threadCounts.locks };
    firstSite = lockSiteCount;
    stacksTaken.store (0);
    threadCounts.counting = true;
}

Scope::~Scope()
{
    threadCounts.counting = false;
    // Drops the sites this scope recorded, so the next scope on the thread fills the buffer from
    // the same place. The running totals are not rewound.
    lockSiteCount = firstSite;
}

Counts Scope::counts() const
{
    return { threadCounts.allocations - start.allocations, threadCounts.locks - start.locks };
}

std::vector<const void*> Scope::lockSites() const
{
    const bool wasCounting = threadCounts.counting;
    // Counting is switched off during the copy, because the vector's own allocation would
    // otherwise count against the scope.
    threadCounts.counting = false; // the copy itself allocates
    std::vector<const void*> sites (::lockSites + firstSite, ::lockSites + lockSiteCount);
    threadCounts.counting = wasCounting;
    return sites;
}

void observeOnThisThread (Observer observer, void* context) { threadObserver = { observer, context }; }

void printFirstAllocationStacks()
{
    const int taken = std::min (stacksTaken.load(), maxStacks);
    for (int slot = 0; slot < taken; ++slot)
    {
        static constexpr char header[] = "--- counted allocation:\n";
        // The header and frames are written straight to the stderr descriptor, as
        // backtrace_symbols_fd writes its frames, so they appear in order.
        [[maybe_unused]] const auto written = write (STDERR_FILENO, header, sizeof (header) - 1);
        backtrace_symbols_fd (stacks[slot], stackDepths[slot], STDERR_FILENO);
    }
}
} // namespace AllocationCounter
