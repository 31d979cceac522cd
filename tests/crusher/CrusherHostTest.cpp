// Nembra Crusher as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/ProductThroughHost.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
class CrusherThroughHost : public TestHost::ProductThroughHost
{
protected:
    CrusherThroughHost() : ProductThroughHost ("Nembra Crusher") {}
};

float fourthRootPosition (float hz) // the Sample Rate knob: degree 4 over 44.1 .. 44100 Hz
{
    return (std::pow (hz, 0.25f) - std::pow (44.1f, 0.25f)) / (std::pow (44100.0f, 0.25f) - std::pow (44.1f, 0.25f));
}

//==============================================================================
TEST_F (CrusherThroughHost, ShowsItsNineParametersInTableOrderWithTheirDefaults)
{
    // The Effect parameter is the processor's own; the host's bypass switch is the wrapper's.
    TestHost::expectParameterTable (*plugin, {
        { "Bias", "BIAS", "", 0.0f, "0.000" },
        { "Bits", "Bits", " ", 1.0f, "16" },
        { "Dither", "Dither", " ", 0.0f, "0.00" },
        { "InputFilter", "Filter In", " ", 0.5f, "0" },
        { "OutputFilter", "Filter Out", " ", 0.5f, "0" },
        { "Rate", "Sample Rate", "Hz", 1.0f, "44100" },
        { "Mix", "Mix", "%", 1.0f, "100" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "ULaw", "ULaw", " ", 0.0f, "Off" },
    }, 1.0e-6f);
}

TEST_F (CrusherThroughHost, WritesItsTextsAndSnapsToItsSteps)
{
    TestHost::expectTextsAt (*plugin, {
        { "Bias", 0.5f, "0.125" },       // cube root: 0.5^3
        { "Bias", 0.75f, "0.422" },      // 0.421875
        { "Bias", 1.0f, "1.000" },
        { "Rate", 0.0f, "44" },          // 44.1 Hz, rounded half away from zero
        { "Rate", 0.25f, "953" },        // 952.6 Hz
        { "Rate", 0.5f, "5305" },        // 5304.5 Hz
        { "Rate", 0.75f, "17568" },      // 17567.9 Hz
        { "Bits", 0.0f, "1" },
        { "Bits", 0.49f, "8" },          // 8.35 bits: whole bits only
        { "Dither", 0.256f, "0.26" },    // steps of 0.01
        { "InputFilter", 0.0f, "-60" },
        { "InputFilter", 0.754f, "30" }, // 30.48 semitones: whole semitones only
        { "OutputFilter", 1.0f, "60" },
        { "Mix", 0.0f, "0" },
        { "Mix", 0.333f, "33" },
        { "Bypass", 0.0f, "Off" },
        { "Bypass", 0.6f, "On" },
        { "ULaw", 1.0f, "On" },
    });
}

TEST_F (CrusherThroughHost, ReadsTypedValuesClampedToTheirRanges)
{
    TestHost::expectReadsTyped (*plugin, {
        { "Rate", "50000", 1.0f, "44100" },
        { "Rate", "8000", fourthRootPosition (8000.0f), "8000" }, // position 0.5775
        { "Rate", "10", 0.0f, "44" },
        { "Bias", "0.125", 0.5f, "0.125" },
        { "Bias", "-3", 0.0f, "0.000" },
        { "Bits", "20", 1.0f, "16" },
        { "Bits", "0", 0.0f, "1" },
        { "Mix", "150", 1.0f, "100" },
        { "OutputFilter", "-12", 0.4f, "-12" },
    });
}

TEST_F (CrusherThroughHost, IsTheCrusherItsBuildNamesWithStereoBusesAndMidiInput)
{
    TestHost::expectStereoEffectWithMidiInput (*plugin, productName);
    EXPECT_EQ (plugin->description().version, "1.1.2");
    EXPECT_EQ (plugin->description().category, "Fx|Distortion");
}

//==============================================================================
// The engine delays its dry path, and with it everything in bypass, by 65 samples at every rate.
// The host must be told, or it plays this track 65 samples late against every other one.
TEST_F (CrusherThroughHost, ReportedLatencyIsTheDelayOfAnImpulseAtEveryRate)
{
    constexpr int expectedLatency = 65;
    constexpr int impulseAt = 700;
    constexpr int blockSize = 256;

    enum class Path { effectOff, mixZero, hostBypass };
    struct Case
    {
        const char* what;
        Path path;
    };
    const Case cases[] = {
        { "Effect Off", Path::effectOff },
        { "Mix 0 with the effect on", Path::mixZero },
        { "the host's bypass", Path::hostBypass },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + c.what);
            ASSERT_TRUE (load());
            if (c.path == Path::effectOff)
                plugin->setNormalised (param ("Bypass"), 0.0f);
            if (c.path == Path::mixZero)
                plugin->setNormalised (param ("Mix"), 0.0f);
            if (c.path == Path::hostBypass)
                plugin->setNormalised (*plugin->instance().getBypassParameter(), 1.0f);

            plugin->prepare (rate, blockSize);
            EXPECT_TRUE (TestHost::hostHoldsLatency (*plugin, expectedLatency));
            EXPECT_EQ (plugin->instance().getTailLengthSeconds(), 0.0);

            TestHost::renderSilence (*plugin, (int) rate / 2, blockSize); // the changes arrive, the glides settle
            const auto input = TestHost::stereoImpulse ((int) rate / 2, impulseAt, 1.0f, -0.5f);
            const auto output = plugin->render (input, blockSize);

            // The input again, exactly this much later: nothing earlier, nothing else.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const float expected = i >= expectedLatency ? input.getSample (channel, i - expectedLatency) : 0.0f;
                    ASSERT_NEAR (output.getSample (channel, i), expected, 1.0e-6f) << "channel " << channel << ", sample " << i;
                }
        }
}

// Set clean (16 bits, no dither, Sample Rate at its top), Mix 100 is the input itself, and it must
// come where Mix 0 and the bypass do: at the latency the host was told. At 44.1 kHz the hold picks
// up every sample and the impulse comes out whole; above, the hold (44.1 kHz at most) spreads it
// over its neighbours, and its loudest sample is the one the host expects.
TEST_F (CrusherThroughHost, AnImpulseAtMix100LandsAtTheReportedLatency)
{
    constexpr int impulseAt = 1000;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        ASSERT_TRUE (load());
        plugin->setNormalised (param ("Bias"), 1.0f); // 16 bits rounding to the nearest step
        plugin->prepare (rate, 256);
        TestHost::renderSilence (*plugin, (int) rate / 2, 256); // the cutoffs glide up
        const auto output = plugin->render (TestHost::stereoImpulse ((int) rate / 2, impulseAt, 0.5f, -0.25f), 256);

        const int latency = plugin->instance().getLatencySamples();
        EXPECT_EQ (latency, 65);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (TestHost::loudestSampleOf (output, channel), impulseAt + latency) << "channel " << channel;

        if (rate == 44100.0)
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const float expected = i == impulseAt + latency ? (channel == 0 ? 0.5f : -0.25f) : 0.0f;
                    ASSERT_NEAR (output.getSample (channel, i), expected, 2.0e-5f) << "channel " << channel << ", sample " << i;
                }
    }
}

// The level of a sine's own frequency in the last `window` samples of a channel: its projection on
// the sine and cosine of that frequency. Over whole cycles of it and of everything else in the
// output (every image of the hold), nothing else adds to it.
double levelAt (const juce::AudioBuffer<float>& audio, int channel, double hz, double rate, int window)
{
    double c = 0.0, s = 0.0;
    for (int i = audio.getNumSamples() - window; i < audio.getNumSamples(); ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        c += audio.getSample (channel, i) * std::cos (phase);
        s += audio.getSample (channel, i) * std::sin (phase);
    }
    return 2.0 * std::hypot (c, s) / window;
}

// Set clean, a blend of the wet and the dry path is never duller than the duller of the two alone:
// both come on the same sample, so their sum has no notch in the treble. At 48 and 96 kHz the hold
// (at its top rate, 44.1 kHz) takes some treble off Mix 100 itself; a blend may lie between.
TEST_F (CrusherThroughHost, MixOfTheCleanSettingIsNoDullerThanEitherPathAlone)
{
    constexpr int blockSize = 256;
    constexpr float amplitude = 0.5f;
    const double frequencies[] = { 1000.0, 8000.0, 12000.0, 16000.0, 19000.0 };
    const float mixes[] = { 0.0f, 0.5f, 1.0f };
    constexpr size_t numFrequencies = std::size (frequencies), numMixes = std::size (mixes);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        ASSERT_TRUE (load());
        plugin->prepare (rate, blockSize);
        const int window = (int) rate / 10; // 0.1 s: whole cycles of every multiple of 10 Hz

        double dB[numMixes][numFrequencies] {};
        for (size_t m = 0; m < numMixes; ++m)
        {
            plugin->setNormalised (param ("Mix"), mixes[m]);
            TestHost::renderSilence (*plugin, (int) rate / 2, blockSize); // the mix glides there
            for (size_t f = 0; f < numFrequencies; ++f)
            {
                juce::AudioBuffer<float> input (2, 2 * window);
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequencies[f] * i / rate);
                    input.setSample (0, i, v);
                    input.setSample (1, i, -v);
                }
                const auto output = plugin->render (input, blockSize);
                for (int channel = 0; channel < 2; ++channel)
                {
                    const double level = levelAt (output, channel, frequencies[f], rate, window);
                    if (channel == 0)
                        dB[m][f] = juce::Decibels::gainToDecibels (level / amplitude, -200.0);
                    else
                        EXPECT_NEAR (juce::Decibels::gainToDecibels (level / amplitude, -200.0), dB[m][f], 1.0e-3) << "the right channel";
                }
            }
        }

        for (size_t f = 0; f < numFrequencies; ++f)
        {
            SCOPED_TRACE (juce::String (frequencies[f]) + " Hz: Mix 0 " + juce::String (dB[0][f], 2) + " dB, 50 "
                          + juce::String (dB[1][f], 2) + " dB, 100 " + juce::String (dB[2][f], 2) + " dB");
            EXPECT_NEAR (dB[0][f], 0.0, 0.01) << "the dry path is a delay";
            if (rate == 44100.0)
            {
                EXPECT_NEAR (dB[2][f], 0.0, 0.05) << "set clean, the wet path passes the input";
            }
            EXPECT_GE (dB[1][f], std::min (dB[0][f], dB[2][f]) - 0.3) << "the blend is duller than either path";

            // Where a hold at its top rate lasts less than two samples, the paths land on the
            // same sample: half of each, summed in phase. (At 96 kHz a hold lasts 2.2
            // samples, and half of that, the hold's own delay, leaves the wet path 0.4 samples early.)
            if (rate < 88200.0)
            {
                const double inPhase = juce::Decibels::gainToDecibels (
                    0.5 * (juce::Decibels::decibelsToGain (dB[0][f]) + juce::Decibels::decibelsToGain (dB[2][f])));
                EXPECT_NEAR (dB[1][f], inPhase, 0.05) << "the two paths are not in phase";
            }
        }
    }
}

TEST_F (CrusherThroughHost, OneBitTurnsASineIntoTwoLevels)
{
    plugin->setNormalised (param ("Bits"), 0.0f);
    plugin->prepare (44100.0, 512);
    juce::AudioBuffer<float> input (2, 44100); // 441 Hz, never exactly 0
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (channel, i, (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * (i + 0.5) / 100.0)));
    const auto output = plugin->render (input, 512);

    // After the cutoff glides have settled, both filters pass every sample: 0 for a positive
    // input, -0.5 (-2 times the 1-bit output gain of 0.25) for a negative one.
    int negatives = 0;
    for (int i = 22050; i < output.getNumSamples(); ++i)
    {
        const float y = output.getSample (0, i);
        ASSERT_TRUE (std::abs (y) < 1.0e-5f || std::abs (y + 0.5f) < 1.0e-5f) << "sample " << i << " is " << y;
        negatives += y < -0.25f ? 1 : 0;
    }
    EXPECT_NEAR (negatives, 22050 / 2, 60);
}

//==============================================================================
// A host chunk is binary XML, or the older stream with its magic; the older stream without the
// magic comes only from preset files (tested in process).
TEST_F (CrusherThroughHost, OlderStreamsSetTheStoredValuesAndLeaveULawAlone)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        std::map<juce::String, double> values;
        std::map<const char*, const char*> texts;
    };
    const std::map<juce::String, double> full { { "Bias", 0.25 }, { "Bits", 8.0 }, { "Dither", 0.5 },
                                                { "InputFilter", -12.0 }, { "OutputFilter", 24.0 },
                                                { "Rate", 8000.0 }, { "Mix", 40.0 }, { "Bypass", 0.0 },
                                                { "ULaw", 1.0 } };
    const Case cases[] = {
        { "with the magic", TestHost::olderStream (true, 7, "Lo-Fi", { 0.25f, 8.0f, 0.5f, -12.0f, 24.0f, 8000.0f, 40.0f, 0.0f }),
          full, { { "Bits", "8" }, { "Rate", "8000" }, { "Bypass", "Off" } } },
        // The rest reads as 0, which the ranges take to their nearest legal values.
        { "ending after Bias", TestHost::olderStream (true, 7, "Lo-Fi", { 0.5f }),
          { { "Bias", 0.5 }, { "Bits", 1.0 }, { "Dither", 0.0 }, { "InputFilter", 0.0 }, { "OutputFilter", 0.0 },
            { "Rate", 44.1 }, { "Mix", 0.0 }, { "Bypass", 0.0 }, { "ULaw", 1.0 } },
          { { "Bits", "1" }, { "Rate", "44" }, { "Bypass", "Off" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load());
        plugin->prepare (44100.0, 256);
        plugin->setNormalised (param ("ULaw"), 1.0f);
        processSilence();

        plugin->setPluginChunk (c.stream);
        processSilence();

        const auto values = chunkValues();
        for (const auto& [id, value] : c.values)
        {
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_NEAR (values.at (id), value, 1.0e-6 * std::max (1.0, value)) << id;
        }
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ (textNow (id), text) << id;
        EXPECT_EQ (chunkPresetName(), "/Lo-Fi");
    }
}

TEST_F (CrusherThroughHost, AnOlderStreamWithoutItsMagicIsNoHostChunk)
{
    plugin->prepare (44100.0, 256);
    processSilence();
    const auto before = chunkValues();
    plugin->setPluginChunk (TestHost::olderStream (false, 7, "Lo-Fi", { 0.25f, 8.0f, 0.5f, -12.0f, 24.0f, 8000.0f, 40.0f, 0.0f }));
    processSilence();
    EXPECT_EQ (chunkValues(), before);
    EXPECT_EQ (chunkPresetName(), "");
}

TEST_F (CrusherThroughHost, StateRestoresIntoAFreshInstance)
{
    struct Setting
    {
        const char* id;
        const char* typed;
        double value;
        const char* shown;
    };
    const Setting settings[] = {
        { "Bias", "0.3", 0.3, "0.300" },     { "Bits", "6", 6.0, "6" },
        { "Dither", "0.4", 0.4, "0.40" },    { "InputFilter", "7", 7.0, "7" },
        { "OutputFilter", "-5", -5.0, "-5" }, { "Rate", "2500", 2500.0, "2500" },
        { "Mix", "65", 65.0, "65" },          { "Bypass", "0", 0.0, "Off" },
        { "ULaw", "1", 1.0, "On" },
    };
    for (const auto& s : settings)
        setTyped (s.id, s.typed);
    processSilence();
    const auto before = chunkValues();
    ASSERT_EQ (before.size(), std::size (settings));
    for (const auto& s : settings)
        ASSERT_NEAR (before.at (s.id), s.value, 0.01) << s.id;

    ASSERT_NO_FATAL_FAILURE (reopenFromState());
    processSilence();
    EXPECT_EQ (chunkValues(), before);
    for (const auto& s : settings)
        EXPECT_EQ (textNow (s.id), s.shown) << s.id;

    // A chunk of another product leaves it as it was.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<DelayParams><PARAM id=\"Mix\" value=\"5\"/></DelayParams>"), foreign);
    plugin->setPluginChunk (foreign);
    processSilence();
    EXPECT_EQ (chunkValues(), before);
}

//==============================================================================
// Slot 7 is Effect, slot 8 ULaw (which has no control to learn from: only its settings key).
TEST_F (CrusherThroughHost, ControllersLearntInTheSettingsMoveEffectAndULaw)
{
    plugin.reset(); // the first instance has marked the settings file as initialised
    ASSERT_NO_FATAL_FAILURE (TestHost::expectFirstRunSettings (productName, 9));
    const std::vector<TestHost::Learnt> learnt { { 7, 20 }, { 8, 21 } };
    ASSERT_NO_FATAL_FAILURE (reloadWithLearnt (learnt));

    expectControllerSteps ({
        { "controller 21 at 127 turns ULaw on", juce::MidiMessage::controllerEvent (3, 21, 127), { { "Bypass", 1.0 }, { "ULaw", 1.0 } } },
        { "controller 20 at 0 turns the effect off", juce::MidiMessage::controllerEvent (16, 20, 0), { { "Bypass", 0.0 }, { "ULaw", 1.0 } } },
        { "a note numbered 21 changes nothing", juce::MidiMessage::noteOn (3, 21, (juce::uint8) 100), { { "Bypass", 0.0 }, { "ULaw", 1.0 } } },
        { "an unlearnt controller changes nothing", juce::MidiMessage::controllerEvent (1, 22, 0), { { "Bypass", 0.0 }, { "ULaw", 1.0 } } },
        { "controller 20 at 100 turns the effect on", juce::MidiMessage::controllerEvent (1, 20, 100), { { "Bypass", 1.0 }, { "ULaw", 1.0 } } },
        { "controller 21 at 10 turns ULaw off", juce::MidiMessage::controllerEvent (1, 21, 10), { { "Bypass", 1.0 }, { "ULaw", 0.0 } } },
    }, "Mix", 100.0);

    plugin.reset();
    TestHost::expectLearntInSettings (productName, learnt);
}
} // namespace
