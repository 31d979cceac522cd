/*
 * Sorts the heap allocations counted on an audio thread by who made them. While a block is
 * processed, the counting hook calls observe with the ledger as its context, and observe files
 * each distinct call stack into a fixed open-addressed table without allocating. Afterwards
 * attribute walks that table and sets aside the stacks begun by the dynamic loader. It resolves
 * the frames that lie in the plug-in's shared object through dladdr and a SymbolTable parsed from
 * that file, cached per path by symbolsOf. It then splits the rest into host, JUCE and our own
 * allocations with isForeignSymbol.
 */
#include "tests/battery/AudioThreadAllocations.h"

#include "tests/realtime/AllocationCounter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Battery
{
namespace
{
// The function symbols of one ELF shared object, by address relative to its load base.
class SymbolTable
{
public:
    // Reads the whole file into image and parses it as 64-bit ELF. Any failed check returns with
    // no functions, so nameAt then answers nullptr for every offset. Names point into image, which
    // is never resized afterwards.
    explicit SymbolTable (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.getSize() < sizeof (Elf64_Ehdr))
            return;
        image.assign (static_cast<const char*> (data.getData()), static_cast<const char*> (data.getData()) + data.getSize());

        const auto& header = *reinterpret_cast<const Elf64_Ehdr*> (image.data());
        if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
            || header.e_shoff + (uint64_t) header.e_shnum * sizeof (Elf64_Shdr) > image.size())
            return;

        const auto* sections = reinterpret_cast<const Elf64_Shdr*> (image.data() + header.e_shoff);
        for (int s = 0; s < header.e_shnum; ++s)
        {
            // Only symbol-table sections are read, each with the string table its sh_link names; a
            // link outside the section count is skipped rather than indexed.
            if (sections[s].sh_type != SHT_SYMTAB || sections[s].sh_link >= header.e_shnum)
                continue;
            const auto& strings = sections[sections[s].sh_link];
            if (sections[s].sh_offset + sections[s].sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size())
                continue;

            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (image.data() + sections[s].sh_offset);
            const auto count = sections[s].sh_size / sizeof (Elf64_Sym);
            // Keeps function symbols with a nonzero address and a name offset inside the string
            // table; a size of 0 becomes 1 so that nameAt still matches the symbol's start
            // address.
            for (uint64_t i = 0; i < count; ++i)
                if (ELF64_ST_TYPE (symbols[i].st_info) == STT_FUNC && symbols[i].st_value != 0
                    && symbols[i].st_name < strings.sh_size)
                    functions.push_back ({ symbols[i].st_value, std::max<uint64_t> (symbols[i].st_size, 1),
                                           image.data() + strings.sh_offset + symbols[i].st_name });
        }
        std::sort (functions.begin(), functions.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    }

    bool empty() const { return functions.empty(); }

    // The mangled name of the function holding this offset, or nullptr.
    const char* nameAt (uint64_t offset) const
    {
        // upper_bound finds the first function starting after offset, so the one before it is the
        // last starting at or below it. Example: with 0x1000 (size 0x40) and 0x2000, offset 0x1020
        // names the first, 0x1050 gives nullptr, and 0x800 gives nullptr.
        auto after = std::upper_bound (functions.begin(), functions.end(), offset,
                                       [] (uint64_t value, const auto& f) { return value < f.start; });
        if (after == functions.begin())
            return nullptr;
        const auto& function = *std::prev (after);
        return offset < function.start + function.size ? function.name : nullptr;
    }

private:
    struct Function
    {
        uint64_t start, size;
        const char* name;
    };
    std::vector<char> image;
    std::vector<Function> functions;
};

const SymbolTable& symbolsOf (const juce::File& file)
{
    // One table per full path, built on first request under the mutex and kept for the process's
    // life, failed parses included; the reference stays valid as the map grows because each table
    // sits behind its own unique_ptr.
    static std::mutex mutex;
    static std::map<juce::String, std::unique_ptr<SymbolTable>> tables;
    const std::lock_guard<std::mutex> lock (mutex);
    auto& table = tables[file.getFullPathName()];
    if (table == nullptr)
        table = std::make_unique<SymbolTable> (file);
    return *table;
}

std::string demangled (const char* mangled)
{
    int status = 0;
    // The demangled buffer is malloc'd and freed with std::free; on a nonzero status, as for a C
    // name, the mangled text is returned.
    std::unique_ptr<char, decltype (&std::free)> text (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && text != nullptr ? std::string (text.get()) : std::string (mangled);
}

// The first frame outside the test executable (whose hooks took the stack) is the dynamic loader's.
bool allocatedByTheLoader (void* const* frames, int depth)
{
    // This function's object is the test executable, whose hook frames come first in every stack;
    // they are skipped and the first frame elsewhere decides. A frame dladdr cannot place gives
    // false.
    Dl_info self {};
    if (dladdr (reinterpret_cast<void*> (&allocatedByTheLoader), &self) == 0)
        return false;
    for (int i = 0; i < depth; ++i)
    {
        Dl_info info {};
        if (dladdr (static_cast<char*> (frames[i]) - 1, &info) == 0 || info.dli_fname == nullptr)
            return false;
        if (info.dli_fbase == self.dli_fbase)
            continue;
        return juce::File (info.dli_fname).getFileName().startsWith ("ld-linux");
    }
    return false;
}

uint64_t hashOf (void* const* frames, int depth)
{
    // Xor then multiply per frame address; a result of 0 becomes 1 because hash 0 marks a free
    // ledger slot.
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i)
    {
        hash ^= (uint64_t) reinterpret_cast<uintptr_t> (frames[i]);
        hash *= 1099511628211ull;
    }
    return hash == 0 ? 1 : hash;
}
} // namespace

//==============================================================================
bool isForeignSymbol (const char* name)
{
    // Not C++ at all: C code that JUCE compiles in (zlib, libpng, the VST3 entry points).
    if (std::strncmp (name, "_Z", 2) != 0)
        return true;
    // Reads the Itanium mangling just far enough to find the outermost name. Example:
    // "_ZN4juce6String5trimEv" skips "_Z" and "N", reads length 4 and compares "juce", so it is
    // foreign; "_ZN3Foo3barEv" yields "Foo" and is ours.
    const char* p = name + 2;
    if (std::strncmp (p, "Th", 2) == 0 || std::strncmp (p, "Tv", 2) == 0) // thunks: skip the offset
    {
        p = std::strchr (p, '_');
        if (p == nullptr)
            return true;
        ++p;
    }
    else if (*p == 'T' || *p == 'G')
        return true; // vtables, typeinfo, guard variables: never a frame of ours
    // Skips nesting, local-name and qualifier prefixes before the first source name.
    while (*p == 'Z' || *p == 'N' || *p == 'L' || *p == 'r' || *p == 'V' || *p == 'K' || *p == 'R' || *p == 'O')
        ++p;
    if (*p == 'S') // St, Sa, Ss, ...: the std namespace and its abbreviations
        return true;

    // With no digits here the length is 0, the compared name is empty and the symbol counts as
    // ours.
    const int length = std::atoi (p);
    while (*p >= '0' && *p <= '9')
        ++p;
    const std::string outer (p, (size_t) std::max (length, 0));
    return outer == "juce" || outer == "Steinberg" || outer == "__gnu_cxx" || outer == "__cxxabiv1";
}

void AllocationLedger::observeOnThisThread (AllocationLedger* ledger)
{
    AllocationCounter::observeOnThisThread (ledger != nullptr ? &AllocationLedger::observe : nullptr, ledger);
}

bool AllocationLedger::hooksAvailable() { return AllocationCounter::available(); }

void AllocationLedger::clear()
{
    // Hash 0 marks a slot free, so every slot is reusable by observe.
    for (auto& stack : stacks)
        stack = {};
    total = 0;
    overflow = 0;
    calls = 0;
}

// Runs inside the allocation hook, so it touches only the fixed slots and atomics. Linear probing
// starts at hash modulo maxStacks. A slot with equal hash and depth counts as the same stack,
// frames uncompared, and the first free slot stores a new one. If every slot is probed without
// either, total still counts the allocation but its stack is lost into overflow.
void AllocationLedger::observe (void* context, void* const* frames, int depth)
{
    auto& ledger = *static_cast<AllocationLedger*> (context);
    ++ledger.total;
    depth = std::min (depth, maxFrames);
    const auto hash = hashOf (frames, depth);
    for (int probe = 0; probe < maxStacks; ++probe)
    {
        auto& slot = ledger.stacks[(hash + (uint64_t) probe) % maxStacks];
        if (slot.hash == hash && slot.depth == depth)
        {
            ++slot.count;
            return;
        }
        if (slot.hash == 0)
        {
            std::copy (frames, frames + depth, slot.frames);
            slot.depth = depth;
            slot.hash = hash;
            slot.count = 1;
            return;
        }
    }
    ++ledger.overflow;
}

AllocationLedger::Attribution AllocationLedger::attribute (const juce::File& sharedObject) const
{
    Attribution result;
    result.unrecorded = overflow.load();
    const auto& symbols = symbolsOf (sharedObject);
    const auto objectName = sharedObject.getFileName();

    for (const auto& stack : stacks)
    {
        if (stack.hash == 0)
            continue;

        // glibc gives a library loaded with dlopen its thread-local storage on the first use on
        // each thread, with malloc: whoever touches it first (JUCE's wrapper keeps a thread_local)
        // pays once per thread. That is the loader's, not ours.
        if (allocatedByTheLoader (stack.frames, stack.depth))
        {
            result.loaders += stack.count;
            continue;
        }

        bool inPlugin = false, ours = false;
        std::string report;
        for (int i = 0; i < stack.depth; ++i)
        {
            Dl_info info {};
            // A return address points after its call: look up the byte before it.
            auto* address = static_cast<char*> (stack.frames[i]) - 1;
            if (dladdr (address, &info) == 0 || info.dli_fname == nullptr
                || juce::File (info.dli_fname).getFileName() != objectName)
                continue;
            inPlugin = true;
            // dli_fbase is the object's load base, the origin the symbol table's addresses use.
            const auto offset = (uint64_t) (address - static_cast<char*> (info.dli_fbase));
            const char* name = symbols.nameAt (offset);
            // Without a symbol table nothing can be told apart: count it against us.
            const bool frameIsOurs = name == nullptr || ! isForeignSymbol (name);
            ours = ours || frameIsOurs;
            report += std::string ("    ") + (frameIsOurs ? "* " : "  ") + (name != nullptr ? demangled (name) : "?") + "\n";
        }

        // No frame in the plug-in makes the stack the host's; any frame of ours makes it ours,
        // JUCE frames around it notwithstanding; the rest is JUCE's.
        if (! inPlugin)
            result.hosts += stack.count;
        else if (ours)
        {
            result.ours += stack.count;
            result.oursReport += "  " + std::to_string (stack.count) + " allocation(s) at:\n" + report;
            result.oursStacks.push_back ({ stack.count, report });
        }
        else
            result.juces += stack.count;
    }
    return result;
}

juce::File sharedObjectOf (const juce::File& bundle)
{
    // The first .so directly in the bundle's x86_64-linux folder, or an empty File when there is
    // none.
    const auto binaries = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux");
    const auto found = binaries.findChildFiles (juce::File::findFiles, false, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}
} // namespace Battery
