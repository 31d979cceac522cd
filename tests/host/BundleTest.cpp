// What every built plug-in must do for a DAW, whatever the product: one test per bundle.
#include "tests/host/ProductChecks.h"

namespace
{
class EveryBundle : public ::testing::TestWithParam<TestHost::Bundle>
{
};

TEST_P (EveryBundle, LoadsUnderItsProductNameAndTheMakersName)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().name, GetParam().productName);
    EXPECT_EQ (plugin->description().manufacturerName, "Velquor");
    EXPECT_EQ (plugin->description().pluginFormatName, "VST3");
    EXPECT_TRUE (plugin->instance().acceptsMidi());
    EXPECT_TRUE (plugin->instance().hasEditor());
}

TEST_P (EveryBundle, ProcessesNoiseAtSeveralRatesAndBlockSizesIntoFiniteAudio)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 512 }, { 48000.0, 64 }, { 96000.0, 1000 }, { 22050.0, 1 } };

    juce::Random random (7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        plugin->prepare (c.sampleRate, c.blockSize);

        const auto input = TestHost::stereoNoise (c.blockSize == 1 ? 2000 : (int) c.sampleRate / 2, random);
        const auto output = plugin->render (input, c.blockSize);
        ASSERT_TRUE (TestHost::allFinite (output));
        EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.0f) << "nothing came out";
        plugin->release();
    }
}

TEST_P (EveryBundle, RestoresItsOwnHostStateIntoAFreshInstance)
{
    auto first = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (first, nullptr);

    // Move every parameter of the processor away from its default.
    const auto parameters = first->processorParameters();
    ASSERT_FALSE (parameters.empty());
    for (auto* parameter : parameters)
        first->setNormalised (*parameter, parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);

    const auto state = first->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto second = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (second, nullptr);
    second->setState (state);

    const auto restoredParameters = second->processorParameters();
    ASSERT_EQ (restoredParameters.size(), parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto& original = *parameters[i];
        auto& restored = *restoredParameters[i];
        EXPECT_EQ (second->textAt (restored, restored.getValue()), first->textAt (original, original.getValue()))
            << original.getName (100);
    }
    EXPECT_EQ (second->pluginChunk(), first->pluginChunk());
}

TEST_P (EveryBundle, OpensItsEditorTwiceAndThePixelsComeFromThePlugIn)
{
    NEMBRA_NEEDS_X_DISPLAY();

    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 512);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "first opening" : "second opening");
        auto editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
        const auto bounds = editor->bounds();
        EXPECT_GT (bounds.getWidth(), 100);
        EXPECT_GT (bounds.getHeight(), 100);

        // Once the plug-in has painted.
        const auto image = editor->grabWhen ([] (const juce::Image& shown) { return TestHost::coloursIn (shown, 3) > 20u; });
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), bounds.withZeroOrigin());

        // The host's wrapper paints nothing of its own: the colours are the plug-in's drawing.
        EXPECT_GT (TestHost::coloursIn (image, 3), 20u) << "the window looks blank";

        if (opening == 0)
            TestHost::writeArtefact (image, TestHost::testNameOf ({ GetParam(), 0 }) + "-hosted-editor.png");
    }
}

INSTANTIATE_TEST_SUITE_P (Built, EveryBundle, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EveryBundle);
} // namespace
