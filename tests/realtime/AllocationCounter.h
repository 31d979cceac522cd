#pragma once

#include <cstdint>
#include <vector>

// Counts heap allocations (malloc, calloc, realloc, the aligned variants, and so every operator
// new) and mutex locks made on the calling thread while a Scope is alive. The hooks replace
// malloc's and pthread_mutex_lock's entry points for the whole test process, plug-ins loaded with
// dlopen included, and forward to glibc; every other thread and every moment outside a Scope goes
// through uncounted. Not available under the sanitizers, which own malloc themselves.
namespace AllocationCounter
{
bool available();

struct Counts
{
    int64_t allocations = 0;
    int64_t locks = 0;
};

class Scope
{
public:
    Scope();
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    Counts counts() const;
    // Where each counted lock was taken: the return address into the code that locked (the first
    // 256 of the scope).
    std::vector<const void*> lockSites() const;

private:
    Counts start;
    int firstSite = 0;
};

// Writes the call stacks of the first allocations counted since the process started to stderr
// (unsymbolised frames for hidden symbols: addresses within their library).
void printFirstAllocationStacks();

// Hands every allocation counted on the calling thread to an observer, with its call stack
// (innermost frame first), from inside the hook: the observer must not allocate, lock or block.
// One observer per thread; nullptr stops observing.
using Observer = void (*) (void* context, void* const* frames, int depth);
void observeOnThisThread (Observer observer, void* context);
} // namespace AllocationCounter
