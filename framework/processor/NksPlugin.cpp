/*
 * Handles the NKS manufacturer-specific calls. The index is split into a group and an operation,
 * and each group has its own handler. Queries get fixed answers, size requests get rows from a
 * small table, and announcements are printed to standard output. Unknown groups and operations
 * answer 0.
 */
#include "framework/processor/NksPlugin.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace NksOpcodes
{
bool pluginCanDo (const void* text)
{
    // Only the exact text matches; a null pointer answers false.
    return text != nullptr && std::strcmp (static_cast<const char*> (text), "NKSCallbacks") == 0;
}

static void writeLine (const std::string& line)
{
    std::cout << line << '\n';
    // Flushed on each line so the message appears at once.
    std::cout.flush();
}

static intptr_t answerQuery (int operation, void* data)
{
    // Each answer is written with the width the size table gives: 4 bytes for 12 and 13, and 8 for
    // 32. Operation 28 writes nothing. Null data answers 0.
    switch (operation)
    {
        case 12: if (data == nullptr) return 0; *static_cast<int32_t*> (data) = 3; return 1;
        case 13: if (data == nullptr) return 0; *static_cast<int32_t*> (data) = 0; return 1;
        case 28: return 1;
        case 32: if (data == nullptr) return 0; *static_cast<int64_t*> (data) = 1; return 1;
        default: return 0;
    }
}

static intptr_t answerSize (int operation, void* data)
{
    struct Entry { int operation; int64_t size; bool hostSends; };
    static constexpr Entry table[] = { { 12, 4, false }, { 13, 4, true }, { 28, 1, false }, { 32, 8, true } };

    for (const auto& entry : table)
    {
        if (entry.operation != operation)
            continue;

        // Null data still answers 1, so a caller can learn that the operation is known without a
        // record to fill.
        if (data != nullptr)
            *static_cast<SizeRecord*> (data) = { entry.size, entry.hostSends };

        return 1;
    }
    return 0;
}

static intptr_t takeAnnouncement (int operation, intptr_t value, void* data)
{
    if (data == nullptr)
        return 0;

    // The value is the byte count the host sends, matching the size table's rows with hostSends
    // set (4 for 13, 8 for 32).
    if (operation == 13 && value == 4)
    {
        const auto mode = *static_cast<const int32_t*> (data);
        const char* name = mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded";
        writeLine (std::string ("Set the plugin to ") + name + " view");
        return 1;
    }

    if (operation == 32 && value == 8)
    {
        writeLine ("Current nks version of the host is: " + std::to_string (*static_cast<const int64_t*> (data)));
        return 1;
    }
    return 0;
}

intptr_t manufacturerSpecific (int32_t index, intptr_t value, void* data)
{
    // The upper 16 bits give the group and the lower 16 bits give the operation: 0x4E49000C gives
    // queryGroup, operation 12.
    const auto group = (int32_t) (((uint32_t) index >> 16) & 0xFFFFu);
    const auto operation = (int) ((uint32_t) index & 0xFFFFu);

    switch (group)
    {
        case queryGroup: return answerQuery (operation, data);
        case sizeGroup: return answerSize (operation, data);
        case announcementGroup: return takeAnnouncement (operation, value, data);
        default: return 0;
    }
}
} // namespace NksOpcodes
