#pragma once

#include <pluginterfaces/base/funknown.h>

#include <cstdint>

// The face that hosts following the NKS conventions call: a Steinberg FUnknown with one extra
// entry that takes the same arguments as the VST2 manufacturer-specific opcode.
// Like every FUnknown, the face is released through its reference count, never deleted through
// a base pointer, so it has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
namespace nks
{
class INKS1Plugin : public Steinberg::FUnknown
{
public:
    virtual intptr_t PLUGIN_API handleNksCall (int32_t index, intptr_t value, void* data, float opt) = 0;
};
} // namespace nks
#pragma GCC diagnostic pop

// The opcode handler shared by every product. Answers fixed values to the host's queries and
// writes its announcements (view mode, NKS version) to standard output.
namespace NksOpcodes
{
constexpr int32_t queryGroup = 0x4E49;        // 'N' 'I'
constexpr int32_t sizeGroup = 0x4E69;         // 'N' 'i'
constexpr int32_t announcementGroup = 0x6E69; // 'n' 'i'

struct SizeRecord
{
    int64_t size;
    bool hostSends;
};

bool pluginCanDo (const void* text);
intptr_t manufacturerSpecific (int32_t index, intptr_t value, void* data);
} // namespace NksOpcodes
