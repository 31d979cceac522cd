#pragma once
// The fixture of a product's host-level tests: its built bundle loaded through JUCE's VST3 host as
// a DAW loads it, with no settings file before the first instance, and the steps those tests take
// with it. Each product's test derives one, naming the product; what stays in its file is its own
// (its table, its texts, its stream order).
#include "tests/host/ProductChecks.h"

namespace TestHost
{
class ProductThroughHost : public ::testing::Test
{
protected:
    explicit ProductThroughHost (juce::String productNameToUse) : productName (std::move (productNameToUse)) {}

    void SetUp() override
    {
        forgetSettings (productName);
        ASSERT_TRUE (load());
    }

    // A fresh instance in place of the one before (which goes first, writing its settings file).
    bool load()
    {
        plugin.reset();
        plugin = loadAnother();
        return plugin != nullptr;
    }

    // One more instance, beside the one there is.
    std::unique_ptr<Plugin> loadAnother() const
    {
        const auto bundle = bundleFor (productName);
        EXPECT_TRUE (bundle.exists()) << productName << " is not among the built bundles";
        return bundle.exists() ? loadOrFail (bundle) : nullptr;
    }

    juce::AudioProcessorParameter& param (const char* id) const { return parameterOrStandIn (*plugin, id); }

    // A value typed into the host's field for this parameter, as the plug-in reads the text.
    void setTyped (const char* id, const juce::String& text)
    {
        plugin->setNormalised (param (id), plugin->valueForText (param (id), text));
    }

    // The text the plug-in shows for the value the host holds now.
    juce::String textNow (const char* id) const { return plugin->textAt (param (id), param (id).getValue()); }

    // A block of 256 samples of stereo silence, with this MIDI.
    void processSilence (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        plugin->process (audio, midi);
    }

    std::map<juce::String, double> chunkValues() const { return chunkValuesOf (*plugin); }
    juce::String chunkPresetName() const { return chunkPresetNameOf (*plugin); }

    //==============================================================================
    // A MIDI message in a block of its own, then the host's messages and one more block: a learnt
    // controller moves its parameter in its own block, and the host's echo of the move (on its
    // timer, with the next block) must leave it there.
    void sendAndHandBack (const juce::MidiMessage& message, int samplePosition = 10)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, samplePosition);
        processSilence (midi);
        pumpMessages (100);
        processSilence();
    }

    // A fresh instance, prepared at 44.1 kHz, that reads these slots learnt from the settings file
    // (the instance before goes first, as it writes the file when it ends).
    void reloadWithLearnt (const std::vector<Learnt>& learnt)
    {
        plugin.reset();
        ASSERT_TRUE (learnInSettings (productName, learnt));
        ASSERT_TRUE (load());
        plugin->prepare (44100.0, 256);
    }

    struct ControllerStep
    {
        const char* what;
        juce::MidiMessage message;
        std::map<juce::String, double> expected; // what the chunk holds afterwards
    };

    // Each step's message sent and echoed by the host: the learnt parameters where the step expects them,
    // and one parameter learnt to nothing where it was.
    void expectControllerSteps (const std::vector<ControllerStep>& steps, const char* unlearntId, double unlearntValue,
                                double tolerance = 1.0e-6)
    {
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            sendAndHandBack (step.message);
            const auto values = chunkValues();
            expectValuesNear (values, step.expected, tolerance);
            EXPECT_NEAR (values.at (unlearntId), unlearntValue, tolerance) << "a parameter learnt to nothing";
        }
    }

    // The host's state of this instance set into a fresh one, as a DAW reopens a project; the fresh
    // instance held other values before.
    void reopenFromState()
    {
        const auto values = chunkValues();
        const auto state = plugin->getState();
        ASSERT_TRUE (load());
        ASSERT_NE (chunkValues(), values) << "a fresh instance already holds them";
        plugin->setState (state);
    }

    const juce::String productName;
    std::unique_ptr<Plugin> plugin;
};
} // namespace TestHost
