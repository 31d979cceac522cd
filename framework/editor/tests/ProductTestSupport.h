#pragma once

#include "framework/editor/ProductEditor.h"
#include "framework/processor/tests/Eventually.h"
#include "framework/processor/tests/PrivateHome.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the products' in-process tests share: a fixture with the product's processor and its
// parameters set as a host sets them, one with its editor besides, and the meters' feeds. Every
// product test executable also runs in a private home of its own (ProductTestEnvironment.cpp) and
// with Xlib made safe for a bare X server (framework/controls/tests/QuietXlib.cpp).
namespace product_tests
{
template <typename Processor>
class ProcessorFixture : public ::testing::Test
{
protected:
    // A parameter at a plain value, set as the host sets it: through its normalised value.
    void setPlain (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // From another value first (1, or 0 for 0), so that the parameter tree sees a change.
    void setPlainAsAChange (const char* id, float value)
    {
        setPlain (id, value == 0.0f ? 1.0f : 0.0f);
        setPlain (id, value);
    }

    float plain (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    // A new processor, prepared at 44.1 kHz.
    void prepareANewProcessor (int blockSize)
    {
        processor = std::make_unique<Processor>();
        processor->prepareToPlay (44100.0, blockSize);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<Processor> processor;
};

// A parameter set to a plain value, and what the engine field its change callback writes should
// then hold: the rows of each product's table of change callbacks.
struct EngineFieldCase
{
    const char* id;
    float value;
    std::function<float()> field;
    float expected;
};

template <typename Processor, typename Editor>
class EditorFixture : public ProcessorFixture<Processor>
{
protected:
    // Each test opens as a first open would, also when the executable runs them all in one home.
    void forgetStoredScale()
    {
        this->processor->appProperties.getUserSettings()->setValue (ProductEditor::SettingsKey::scale, 0.0);
    }

    std::unique_ptr<Editor> openEditor()
    {
        return std::unique_ptr<Editor> (dynamic_cast<Editor*> (this->processor->createEditor()));
    }

    // `editor` closed, if open, and opened anew.
    void reopen()
    {
        editor.reset();
        editor = openEditor();
        ASSERT_NE (editor, nullptr);
    }

    // A new processor, prepared at 44.1 kHz, with its editor open as at a first open.
    void openOnANewProcessor (int blockSize)
    {
        this->prepareANewProcessor (blockSize);
        forgetStoredScale();
        reopen();
    }

    std::unique_ptr<Editor> editor;
};

// An older binary preset file as earlier versions wrote it: the magic "Vqlr" and a version where
// there is one, two strings (the second the name inside), an int32, then the plain values.
inline juce::File writeOlderPreset (const juce::File& file, std::optional<int> version, const char* nameInside,
                                    const std::vector<float>& values)
{
    juce::MemoryOutputStream out;
    if (version)
    {
        out.write ("Vqlr", 4);
        out.writeInt (*version);
    }
    out.writeString ("Factory");
    out.writeString (nameInside);
    out.writeInt (0);
    for (const float value : values)
        out.writeFloat (value);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())) << file.getFullPathName();
    return file;
}

// A block's MIDI as it came: the same events, at the same positions, byte for byte.
inline void expectSameMidi (const juce::MidiBuffer& midi, const juce::MidiBuffer& before)
{
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto it = before.begin();
    for (const auto event : midi)
    {
        const auto expected = *it++;
        EXPECT_EQ (event.samplePosition, expected.samplePosition);
        EXPECT_EQ (event.getMessage().getDescription(), expected.getMessage().getDescription());
        ASSERT_EQ (event.numBytes, expected.numBytes);
        EXPECT_EQ (std::memcmp (event.data, expected.data, (size_t) event.numBytes), 0);
    }
}

// The four meters, in the order the engine's peaks are listed: input left and right, output left
// and right.
inline std::array<VUMeterCircle*, 4> meters (ProductEditor& editor)
{
    return { &editor.inputMeterL, &editor.inputMeterR, &editor.outputMeterL, &editor.outputMeterR };
}

// Each meter with the engine's peak it shows, and a level of its own to raise that peak to.
struct MeterFeed
{
    std::atomic<float>& peak;
    VUMeterCircle& meter;
    float value;
};

inline std::array<MeterFeed, 4> meterFeeds (ProductEditor& editor, nembra::dsp::MeterPeaks& peaks)
{
    const auto shown = meters (editor);
    return { { { peaks.inputPeakL, *shown[0], 0.5f },
               { peaks.inputPeakR, *shown[1], 0.25f },
               { peaks.outputPeakL, *shown[2], 0.75f },
               { peaks.outputPeakR, *shown[3], 0.125f } } };
}
} // namespace product_tests
