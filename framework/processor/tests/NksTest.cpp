/*
 * Tests how the processor answers host-specific opcodes through handleNksCall and
 * handleVstManufacturerSpecific, its capability answer, and the reference counting of its
 * nks::INKS1Plugin face. An opcode carries a group in its high 16 bits and an operation in its low
 * 16. The call helper points the data argument at a buffer of the kind a case names, seeded with a
 * known value, and captures standard output around the call, so each case sees the result, whether
 * anything was written and any printed line.
 */
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <cstring>

using namespace processor_tests;

namespace
{
// The group is shifted as unsigned so its top bit is kept without signed overflow: opcode (0x4E49,
// 12) gives 0x4E49000C.
constexpr int32_t opcode (int32_t group, int32_t operation) { return (int32_t) ((uint32_t) group << 16 | (uint32_t) operation); }

constexpr int32_t queryGroup = 0x4E49;        // 'N' 'I'
constexpr int32_t sizeGroup = 0x4E69;         // 'N' 'i'
constexpr int32_t announcementGroup = 0x6E69; // 'n' 'i'

// What one call leaves behind: the result and the bytes written through the data pointer.
struct Reply
{
    intptr_t result;
    int64_t written;
    NksOpcodes::SizeRecord record;
    std::string output;
};

// A value no opcode writes; a field that still holds it was never written.
constexpr int64_t untouched = 0x7777777777777777;

class NksTest : public ProcessorTest
{
protected:
    enum class Data { none, int32, int64, record };

    // The int32 buffer is seeded from the low 32 bits of content and copied into written
    // afterwards, so every kind of data is compared as a 64-bit value.
    Reply call (int32_t index, intptr_t value, Data data, int64_t content = untouched)
    {
        Reply reply { 0, content, { untouched, true }, {} };
        int32_t small = (int32_t) content;
        void* pointer = nullptr;
        switch (data)
        {
            case Data::none: break;
            case Data::int32: pointer = &small; break;
            case Data::int64: pointer = &reply.written; break;
            case Data::record: pointer = &reply.record; break;
        }

        // Standard output is captured so announcement lines can be compared, and so queries can be
        // shown to print nothing.
        testing::internal::CaptureStdout();
        reply.result = processor.handleNksCall (index, value, pointer, 0.0f);
        reply.output = testing::internal::GetCapturedStdout();

        if (data == Data::int32)
            reply.written = small;
        return reply;
    }

    NembraDelayAudioProcessor processor;
};

// Counts its own destruction, so that a self-deleting release can be seen.
struct ObservedDelay : NembraDelayAudioProcessor
{
    // The flag is the caller's, so it must outlive the object to be read after the delete.
    explicit ObservedDelay (bool& destroyedFlag) : destroyed (destroyedFlag) {}
    ~ObservedDelay() override { destroyed = true; }
    bool& destroyed;
};
} // namespace

// Only the exact, case-sensitive name answers 1; a trailing space, a shorter name, the empty
// string and a null pointer all answer 0.
TEST_F (NksTest, AnswersTheNksCapabilityOnlyToItsExactName)
{
    struct Case
    {
        const char* text;
        juce::pointer_sized_int expected;
    };
    const Case cases[] = { { "NKSCallbacks", 1 }, { "nkscallbacks", 0 }, { "NKSCallbacks ", 0 },
                           { "NKSCallback", 0 },  { "", 0 },             { "receiveVstMidiEvent", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (processor.handleVstPluginCanDo (0, 0, (void*) c.text, 0.0f), c.expected) << c.text;
    EXPECT_EQ (processor.handleVstPluginCanDo (0, 0, nullptr, 0.0f), 0);
}

TEST_F (NksTest, QueriesAnswerFixedValues)
{
    struct Case
    {
        int32_t operation;
        Data data;
        intptr_t expectedResult;
        int64_t expectedWritten;
    };
    constexpr int64_t before = 55;
    // Each known query writes its fixed value only when given data and answers 0 without it;
    // operation 28 answers 1 and writes nothing either way; 14 and 0 are unknown.
    const Case cases[] = {
        { 12, Data::int32, 1, 3 },      { 12, Data::none, 0, before },
        { 13, Data::int32, 1, 0 },      { 13, Data::none, 0, before },
        { 28, Data::none, 1, before },  { 28, Data::int64, 1, before },
        { 32, Data::int64, 1, 1 },      { 32, Data::none, 0, before },
        { 14, Data::int64, 0, before }, { 0, Data::int64, 0, before },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        const auto reply = call (opcode (queryGroup, c.operation), 0, c.data, before);
        EXPECT_EQ (reply.result, c.expectedResult);
        EXPECT_EQ (reply.written, c.expectedWritten);
        EXPECT_EQ (reply.output, "");
    }
}

TEST_F (NksTest, SizeQueriesFillTheRecordWhenGivenOne)
{
    struct Case
    {
        int32_t operation;
        intptr_t expectedResult;
        int64_t expectedSize;
        bool expectedHostSends;
    };
    // Known size queries fill both fields of the record; operation 14 answers 0 and leaves the
    // seeded record as it was. The result does not depend on having a record.
    const Case cases[] = { { 12, 1, 4, false }, { 13, 1, 4, true }, { 28, 1, 1, false }, { 32, 1, 8, true },
                           { 14, 0, untouched, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        const auto reply = call (opcode (sizeGroup, c.operation), 0, Data::record);
        EXPECT_EQ (reply.result, c.expectedResult);
        EXPECT_EQ (reply.record.size, c.expectedSize);
        EXPECT_EQ (reply.record.hostSends, c.expectedHostSends);

        EXPECT_EQ (call (opcode (sizeGroup, c.operation), 0, Data::none).result, c.expectedResult) << "without a record";
    }
}

TEST_F (NksTest, AnnouncementsWriteOneFlushedLineEach)
{
    struct Case
    {
        int32_t operation;
        intptr_t value;
        Data data;
        int64_t content;
        intptr_t expectedResult;
        std::string expectedOutput;
    };
    // Operation 13 needs value 4 and int32 data: content 2 prints compact, 1 big and any other
    // number not embedded. Operation 32 needs value 8 and prints the 64-bit content as given. A
    // wrong value or no data prints nothing and answers 0.
    const Case cases[] = {
        { 13, 4, Data::int32, 2, 1, "Set the plugin to compact view\n" },
        { 13, 4, Data::int32, 1, 1, "Set the plugin to big view\n" },
        { 13, 4, Data::int32, 0, 1, "Set the plugin to not embedded view\n" },
        { 13, 4, Data::int32, 3, 1, "Set the plugin to not embedded view\n" },
        { 13, 4, Data::int32, -1, 1, "Set the plugin to not embedded view\n" },
        { 13, 8, Data::int32, 2, 0, "" },
        { 13, 4, Data::none, 0, 0, "" },
        { 32, 8, Data::int64, 5, 1, "Current nks version of the host is: 5\n" },
        { 32, 8, Data::int64, 20241231000, 1, "Current nks version of the host is: 20241231000\n" },
        { 32, 8, Data::int64, -3, 1, "Current nks version of the host is: -3\n" },
        { 32, 4, Data::int64, 5, 0, "" },
        { 32, 8, Data::none, 0, 0, "" },
        { 12, 4, Data::int32, 2, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.operation << " value " << c.value << " content " << c.content);
        const auto reply = call (opcode (announcementGroup, c.operation), c.value, c.data, c.content);
        EXPECT_EQ (reply.result, c.expectedResult);
        EXPECT_EQ (reply.output, c.expectedOutput);
        EXPECT_EQ (reply.written, c.content) << "the host's data is only read";
    }
}

TEST_F (NksTest, OtherGroupsAnswerNothingAndBothEntriesAgree)
{
    // opcode (queryGroup, 0x1000C) spills into the group and equals opcode (0x4E4A, 12); the last
    // two are known opcodes, so the two entries are also compared on real answers.
    const int32_t indices[] = { opcode (0x4E4A, 12), opcode (0x0000, 12), opcode (0x494E, 12), 12,
                                opcode (queryGroup, 0x1000C), (int32_t) 0xFFFFFFFF, opcode (queryGroup, 12), opcode (sizeGroup, 32) };
    for (const auto index : indices)
    {
        SCOPED_TRACE (index);
        // Big enough for every kind of data an opcode may write, the size record included.
        NksOpcodes::SizeRecord viaVst { 0, false }, viaNks { 0, false };
        const auto vst = processor.handleVstManufacturerSpecific (index, 0, &viaVst, 0.0f);
        const auto nks = processor.handleNksCall (index, 0, &viaNks, 0.0f);
        EXPECT_EQ ((intptr_t) vst, nks);
        EXPECT_EQ (viaVst.size, viaNks.size);
        EXPECT_EQ (viaVst.hostSends, viaNks.hostSends);
    }
    // An unknown group must leave the host's data as it was.
    int64_t unused = 9;
    EXPECT_EQ (processor.handleVstManufacturerSpecific (opcode (0x4E4A, 12), 0, &unused, 0.0f), 0);
    EXPECT_EQ (unused, 9);
}

TEST_F (NksTest, QueryInterfaceHandsOutNothing)
{
    Steinberg::TUID anyId {};
    // Every byte set to 0x5a, so the ID matches no interface.
    std::memset (anyId, 0x5a, sizeof (anyId));
    void* object = &anyId;
    // The out pointer is cleared even though it held an address; a null out pointer still gets
    // kNotImplemented.
    EXPECT_EQ (processor.queryInterface (anyId, &object), Steinberg::kNotImplemented);
    EXPECT_EQ (object, nullptr);
    EXPECT_EQ (processor.queryInterface (anyId, nullptr), Steinberg::kNotImplemented);
}

TEST_F (NksTest, ReleaseDeletesTheProcessorWhenTheLastReferenceGoes)
{
    bool destroyed = false;
    auto* observed = new ObservedDelay (destroyed); // owned by its NKS references alone
    nks::INKS1Plugin* face = observed;

    // The count starts at zero, so the first addRef gives 1; the release that reaches 0 deletes
    // the object.
    EXPECT_EQ (face->addRef(), 1u);
    EXPECT_EQ (face->addRef(), 2u);
    EXPECT_EQ (face->release(), 1u);
    EXPECT_FALSE (destroyed);
    EXPECT_EQ (face->addRef(), 2u);
    EXPECT_EQ (face->release(), 1u);
    EXPECT_FALSE (destroyed);
    EXPECT_EQ (face->release(), 0u);
    EXPECT_TRUE (destroyed);
}
