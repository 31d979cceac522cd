// Renders the five engines, and the delay processor, over several hundred fixed configurations into
// raw files, so that two builds can be compared byte for byte:
//
//     nembra_render <output folder>
//     cmp -s before/<file> after/<file>      (or: diff -r before after)
//
// Each configuration is one sample rate, one channel layout, one pattern of block sizes and one
// script of settings, some steady and some changed at block boundaries (every control, the delay
// type, bypass and reset). Every file holds the output samples of every channel, block by block,
// followed by what the engine published after each block (meter peaks, LFO value, gain reduction,
// latency). Inputs and scripts come from a fixed integer generator, so a build renders the same bytes
// every time. The crusher's dither walks one sequence shared by all its engines in the process, so its
// files hold the same bytes only when the tool renders them all in its fixed order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "products/chorus/engine/ChorusEngine.h"
#include "products/compressor/engine/CompressorEngine.h"
#include "products/crusher/engine/CrusherEngine.h"
#include "products/delay/DelaySync.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/delay/engine/DelayEngine.h"
#include "products/spindra/engine/SpindraEngine.h"

namespace
{
// xorshift64*: the same numbers on every platform and library.
struct Random
{
    uint64_t state;

    explicit Random (uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 1) {}

    uint32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (uint32_t) ((state * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // 0 <= unit < 1, in steps of 2^-24.
    float unit() { return (float) (next() >> 8) * (1.0f / 16777216.0f); }
    float between (float low, float high) { return low + (high - low) * unit(); }
    int below (int n) { return (int) (next() % (uint32_t) n); }
    bool chance (float p) { return unit() < p; }
};

// A test signal: noise bursts of varying level (up to well into the saturators' bend), silences
// for the tails, a few impulses and a swept sine.
std::vector<float> makeSignal (Random& random, int length, double rate, float loudest)
{
    std::vector<float> x ((size_t) length, 0.0f);
    int i = 0;
    while (i < length)
    {
        const int segment = std::min (length - i, (int) (rate * (double) random.between (0.02f, 0.15f)));
        const int kind = random.below (5);
        const float level = random.between (0.0f, loudest);
        float phase = 0.0f;
        const float step = random.between (0.001f, 0.2f);
        for (int k = 0; k < segment; ++k, ++i)
        {
            switch (kind)
            {
                case 0: x[(size_t) i] = level * random.between (-1.0f, 1.0f); break;
                case 1: x[(size_t) i] = 0.0f; break;
                case 2: x[(size_t) i] = k == 0 ? level : 0.0f; break;
                default:
                    phase += step * (1.0f + (float) k / (float) segment);
                    while (phase > 3.1415927f)
                        phase -= 6.2831855f;
                    // A cheap odd polynomial sine, good enough for a test signal.
                    x[(size_t) i] = level * (phase - phase * phase * phase / 6.0f + phase * phase * phase * phase * phase / 120.0f) * 0.5f;
                    break;
            }
        }
    }
    return x;
}

// Block sizes: a fixed size, or sizes drawn anew for every block as some hosts do.
struct BlockPattern
{
    int fixed;   // 0: random
    int largest; // the largest random size
};

constexpr BlockPattern kBlockPatterns[] = { { 1, 0 }, { 17, 0 }, { 64, 0 }, { 512, 0 }, { 0, 2048 } };
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };

int nextBlock (const BlockPattern& pattern, Random& random)
{
    return pattern.fixed > 0 ? pattern.fixed : 1 + random.below (pattern.largest);
}

struct Output
{
    std::vector<float> samples, published;

    bool write (const std::string& path) const
    {
        FILE* f = std::fopen (path.c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool ok = std::fwrite (samples.data(), sizeof (float), samples.size(), f) == samples.size()
                        && std::fwrite (published.data(), sizeof (float), published.size(), f) == published.size();
        return std::fclose (f) == 0 && ok;
    }
};

// Channel layouts: channels of the buffer, input channels the processor reports.
struct Layout
{
    int channels, inputs;
};
constexpr Layout kLayouts[] = { { 2, 2 }, { 1, 1 }, { 2, 1 }, { 3, 2 } };

// Runs `process` over the signal in blocks; `change` may alter the settings before each block.
template <typename Process, typename Change, typename Publish>
Output renderBlocks (int length, const Layout& layout, const BlockPattern& pattern, Random& random,
                     const std::vector<float>& left, const std::vector<float>& right, Process&& process,
                     Change&& change, Publish&& publish)
{
    Output out;
    std::vector<std::vector<float>> block ((size_t) layout.channels);
    std::vector<float*> pointers ((size_t) layout.channels);
    for (int start = 0; start < length;)
    {
        const int n = std::min (nextBlock (pattern, random), length - start);
        change (start);
        for (int c = 0; c < layout.channels; ++c)
        {
            auto& channel = block[(size_t) c];
            channel.assign ((size_t) n, 0.0f);
            const auto& source = c == 1 ? right : left;
            for (int k = 0; k < n; ++k)
                channel[(size_t) k] = c < 2 ? source[(size_t) (start + k)] : 0.25f * source[(size_t) (start + k)];
            pointers[(size_t) c] = channel.data();
        }
        process (pointers.data(), layout.channels, n);
        for (const auto& channel : block)
            out.samples.insert (out.samples.end(), channel.begin(), channel.end());
        publish (out.published);
        start += n;
    }
    return out;
}

// The four meter peaks, each taken as the editor takes it.
template <typename Engine>
void publishPeaks (Engine& engine, std::vector<float>& published)
{
    for (auto* peak : { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR })
        published.push_back (peak->exchange (0.0f));
}

//==============================================================================
struct DelaySettings
{
    float timeMs, feedback, tone, spin, mix, pingPong, bpm, syncTicks;
    bool syncOn;
};

DelaySettings randomDelaySettings (Random& random)
{
    constexpr float ticks[] = { 1.0f, 3.0f, 6.0f, 9.0f, 12.0f, 24.0f };
    return { random.between (10.0f, 300.0f), random.between (0.0f, 1.27f), random.between (0.0f, 127.0f),
             random.chance (0.3f) ? 0.0f : random.between (0.0f, 100.0f), random.between (0.0f, 1.0f),
             random.between (-1.0f, 1.0f), random.between (60.0f, 200.0f), ticks[random.below (6)], random.chance (0.25f) };
}

void applyDelaySettings (DelayEngine& engine, const DelaySettings& s)
{
    engine.timeMs.store (s.timeMs);
    engine.feedback.store (s.feedback);
    engine.setTone (s.tone);
    engine.setSpin (s.spin);
    engine.mix.store (s.mix);
    engine.setPingPong (s.pingPong);
    engine.bpm.store (s.bpm);
    engine.syncTicks.store (s.syncTicks);
    engine.syncOn.store (s.syncOn);
}

// One control of the delay engine changed at a block boundary.
void changeOneDelayControl (DelayEngine& engine, Random& random)
{
    switch (random.below (12))
    {
        case 0: engine.timeMs.store (random.between (5.0f, 400.0f)); break;
        case 1: engine.feedback.store (random.between (0.0f, 1.27f)); break;
        case 2: engine.setTone (random.between (0.0f, 127.0f)); break;
        case 3: engine.setSpin (random.between (0.0f, 100.0f)); break;
        case 4: engine.mix.store (random.between (0.0f, 1.0f)); break;
        case 5: engine.setPingPong (random.between (-1.0f, 1.0f)); break;
        case 6: engine.syncOn.store (! engine.syncOn.load()); break;
        case 7: engine.bpm.store (random.between (30.0f, 240.0f)); break;
        case 8: engine.setType ((unsigned int) random.below (8)); break;
        case 9: engine.bypassed.store (! engine.bypassed.load()); break;
        case 10: engine.reset(); break;
        default: engine.setPingPong ((float) (random.below (101) - 50) * 0.02f); break;
    }
}

Output renderDelayEngine (int type, double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t seed)
{
    Random random (seed);
    const int length = (int) (rate * 0.7);
    const float loudest = random.chance (0.5f) ? 1.0f : 4.0f;
    const auto left = makeSignal (random, length, rate, loudest);
    const auto right = makeSignal (random, length, rate, loudest);

    auto engine = std::make_unique<DelayEngine>();
    engine->numInputChannels.store (layout.inputs);
    engine->prepare (rate);
    applyDelaySettings (*engine, randomDelaySettings (random));
    engine->setType ((unsigned int) type);

    return renderBlocks (
        length, layout, pattern, random, left, right,
        [&] (float* const* channels, int numChannels, int n) { engine->process (channels, numChannels, n); },
        [&] (int start)
        {
            if (automated && start > 0 && random.chance (0.3f))
                changeOneDelayControl (*engine, random);
            // Bypass does not stay on for long: the tails after it matter more.
            if (engine->bypassed.load() && random.chance (0.5f))
                engine->bypassed.store (false);
        },
        [&] (std::vector<float>& published)
        {
            published.push_back (engine->lfoValue.load());
            publishPeaks (*engine, published);
        });
}

//==============================================================================
struct ChorusSettings
{
    float timeMs, rateHz, depth, feedback, mix;
    bool stereo;
};

void applyChorusSettings (ChorusEngine& engine, const ChorusSettings& s)
{
    engine.params.timeMs.exchange (s.timeMs);
    engine.params.rateHz.exchange (s.rateHz);
    engine.params.depth.exchange (s.depth);
    engine.params.feedback.exchange (s.feedback);
    engine.params.mix.exchange (s.mix);
    engine.params.stereo.exchange (s.stereo);
}

void changeOneChorusControl (ChorusEngine& engine, Random& random)
{
    switch (random.below (8))
    {
        case 0: engine.params.timeMs.exchange (random.between (0.0f, 25.0f)); break;
        case 1: engine.params.rateHz.exchange (random.between (0.0f, 10.0f)); break;
        case 2: engine.params.depth.exchange (random.between (0.0f, 1.0f)); break;
        case 3: engine.params.feedback.exchange (random.between (-1.0f, 1.0f)); break;
        case 4: engine.params.mix.exchange (random.between (0.0f, 1.0f)); break;
        case 5: engine.params.stereo.exchange (! engine.params.stereo.load()); break;
        case 6: engine.params.bypassed.exchange (! engine.params.bypassed.load()); break;
        default: engine.params.feedback.exchange (random.chance (0.5f) ? 1.0f : -1.0f); break;
    }
}

Output renderChorusEngine (bool stereo, float feedback, double rate, const Layout& layout, const BlockPattern& pattern,
                           bool automated, uint64_t seed)
{
    Random random (seed);
    const int length = (int) (rate * 0.5);
    const float loudest = random.chance (0.5f) ? 1.0f : 6.0f;
    const auto left = makeSignal (random, length, rate, loudest);
    const auto right = makeSignal (random, length, rate, loudest);

    auto engine = std::make_unique<ChorusEngine>();
    engine->numInputChannels = layout.inputs;
    applyChorusSettings (*engine, { random.between (0.0f, 25.0f), random.between (0.0f, 10.0f), random.between (0.0f, 1.0f),
                                    feedback, random.between (0.2f, 1.0f), stereo });
    engine->prepare (rate);

    return renderBlocks (
        length, layout, pattern, random, left, right,
        [&] (float* const* channels, int numChannels, int n) { engine->process (channels, numChannels, n); },
        [&] (int start)
        {
            if (automated && start > 0 && random.chance (0.3f))
                changeOneChorusControl (*engine, random);
            if (engine->params.bypassed.load() && random.chance (0.5f))
                engine->params.bypassed.exchange (false);
        },
        [&] (std::vector<float>& published)
        {
            published.push_back (engine->params.lfoDisplay.load());
            publishPeaks (*engine, published);
        });
}

//==============================================================================
// The Spindra, crusher and compressor controls as tables: every float control with the range its
// values are drawn from (its parameter's range in the engine's units; `power` > 1 draws the low end
// more often, as a skewed knob does), every switch as the flip of it.
struct FloatControl
{
    std::atomic<float>* value;
    float low, high;
    int power = 1;

    float draw (Random& random) const
    {
        float u = random.unit();
        for (int k = 1; k < power; ++k)
            u *= random.unit();
        return low + (high - low) * u;
    }
};

struct Controls
{
    std::vector<FloatControl> floats;
    std::vector<std::function<void()>> flips;
};

void randomiseControls (const Controls& controls, Random& random)
{
    for (const auto& control : controls.floats)
        control.value->exchange (control.draw (random));
}

// One control changed at a block boundary: a float anywhere in its range or at one of its ends, or a
// switch flipped.
void changeOneControl (const Controls& controls, Random& random)
{
    const size_t k = (size_t) random.below ((int) (controls.floats.size() + controls.flips.size()));
    if (k >= controls.floats.size())
    {
        controls.flips[k - controls.floats.size()]();
        return;
    }
    const FloatControl& control = controls.floats[k];
    control.value->exchange (random.chance (0.2f) ? (random.chance (0.5f) ? control.low : control.high) : control.draw (random));
}

void flip (std::atomic<bool>& value) { value.exchange (! value.load()); }

// A run of `seconds` of signal through an engine prepared and set up by the caller, with one control
// changed before some blocks when `automated`; `publish` adds what the engine shows after each block.
template <typename Engine, typename Publish>
Output renderScripted (Engine& engine, const Controls& controls, std::atomic<bool>& bypassed, double rate, double seconds,
                       float loudest, const Layout& layout, const BlockPattern& pattern, bool automated, Random& random,
                       Publish&& publish)
{
    const int length = (int) (rate * seconds);
    const auto left = makeSignal (random, length, rate, loudest);
    const auto right = makeSignal (random, length, rate, loudest);
    return renderBlocks (
        length, layout, pattern, random, left, right,
        [&] (float* const* channels, int numChannels, int n) { engine.process (channels, numChannels, n); },
        [&] (int start)
        {
            if (automated && start > 0 && random.chance (0.3f))
                changeOneControl (controls, random);
            if (bypassed.load() && random.chance (0.5f))
                bypassed.exchange (false);
        },
        publish);
}

Output renderSpindraEngine (int mode, double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t seed)
{
    Random random (seed);
    auto engine = std::make_unique<SpindraEngine>();
    auto& p = engine->params;
    const Controls controls { { { &p.depth, 0.0f, 2.0f }, { &p.rate, 0.0f, 2.0f }, { &p.mode, -0.5f, 3.5f },
                                { &p.stereo, 0.0f, 1.0f }, { &p.mix, 0.0f, 1.0f } },
                              { [&] { flip (p.bypassed); } } };
    randomiseControls (controls, random);
    p.mode.exchange ((float) mode);
    engine->numInputChannels = layout.inputs;
    engine->prepare (rate);
    const float loudest = random.chance (0.5f) ? 1.0f : 6.0f;
    return renderScripted (*engine, controls, p.bypassed, rate, 0.5, loudest, layout, pattern, automated, random,
                           [&] (std::vector<float>& published)
                           {
                               published.push_back (p.lfoDisplay.load());
                               publishPeaks (*engine, published);
                           });
}

Output renderCrusherEngine (bool muLaw, bool dither, double rate, const Layout& layout, const BlockPattern& pattern,
                            bool automated, uint64_t seed)
{
    Random random (seed);
    auto engine = std::make_unique<nembra::crusher::CrusherEngine>();
    auto& p = engine->params;
    auto& e = *engine;
    const Controls controls { { { &p.bias, 0.0f, 1.0f }, { &p.bits, 1.0f, 16.0f }, { &p.dither, 0.0f, 1.0f },
                                { &p.inputFilter, -60.0f, 60.0f }, { &p.outputFilter, -60.0f, 60.0f },
                                { &p.rate, 44.1f, 44100.0f, 3 }, { &p.mix, 0.0f, 1.0f } },
                              { [&] { flip (p.bypassed); }, [&] { e.setMuLaw (! e.muLawFlags[0].load()); } } };
    randomiseControls (controls, random);
    if (random.chance (0.5f))
        p.bits.exchange ((float) (1 + random.below (16))); // the parameter's whole steps
    p.dither.exchange (dither ? random.between (0.1f, 1.0f) : 0.0f);
    engine->setMuLaw (muLaw);
    engine->prepare (rate);
    const float loudest = random.chance (0.5f) ? 1.0f : 3.0f;
    return renderScripted (*engine, controls, p.bypassed, rate, 0.5, loudest, layout, pattern, automated, random,
                           [&] (std::vector<float>& published)
                           {
                               publishPeaks (*engine, published);
                               published.push_back ((float) engine->getLatencySamples());
                           });
}

Output renderCompressorEngine (int style, double rate, const Layout& layout, const BlockPattern& pattern, bool automated,
                               uint64_t seed)
{
    Random random (seed);
    auto engine = std::make_unique<nembra::compressor::CompressorEngine>();
    auto& e = *engine;
    const Controls controls { { { &e.attackMs, 0.0f, 10.0f, 3 }, { &e.releaseMs, 10.0f, 1000.0f, 3 },
                                { &e.thresholdDb, -60.0f, 0.0f }, { &e.ratioAmount, 0.0f, 1.0f, 2 },
                                { &e.outDb, -24.0f, 24.0f }, { &e.chokeDb, -6.0f, 12.0f }, { &e.mix, 0.0f, 1.0f } },
                              { [&] { flip (e.bypassed); } } };
    randomiseControls (controls, random);
    // Styles: as drawn; hard limiting; every control at one end of its range; a quiet signal.
    if (style == 1)
    {
        e.ratioAmount.exchange (1.0f);
        e.thresholdDb.exchange (random.between (-60.0f, -20.0f));
    }
    if (style == 2)
        for (const auto& control : controls.floats)
            control.value->exchange (random.chance (0.5f) ? control.low : control.high);
    engine->prepare (rate);
    const float loudest = style == 3 ? 0.05f : (random.chance (0.5f) ? 1.0f : 4.0f);
    return renderScripted (*engine, controls, e.bypassed, rate, 0.5, loudest, layout, pattern, automated, random,
                           [&] (std::vector<float>& published)
                           {
                               published.push_back (e.gainReductionDb.load());
                               publishPeaks (*engine, published);
                               published.push_back ((float) engine->getLatencySamples());
                           });
}

//==============================================================================
// The delay as the plug-in ships it: parameters set through the parameter objects (so their change
// callbacks write the engine), a play head with a tempo, processBlock on a JUCE buffer.
class TempoHead final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

constexpr const char* kDelayParameterIds[] = { "Time", "SyncTIME", "Feedback", "Tone", "Spin",
                                               "Mix", "Sync", "Bypass", "TapeMode", "PingPong" };

Output renderDelayProcessor (double rate, const BlockPattern& pattern, bool automated, uint64_t seed)
{
    Random random (seed);
    const int length = (int) (rate * 0.7);
    const auto left = makeSignal (random, length, rate, 2.0f);
    const auto right = makeSignal (random, length, rate, 2.0f);

    auto processor = std::make_unique<NembraDelayAudioProcessor>();
    TempoHead head;
    head.bpm = random.between (60.0f, 180.0f);
    processor->setPlayHead (&head);
    const int largest = pattern.fixed > 0 ? pattern.fixed : pattern.largest;
    processor->setRateAndBufferSizeDetails (rate, largest);
    processor->prepareToPlay (rate, largest);

    const auto set = [&] (const char* id, float normalised)
    {
        if (auto* parameter = processor->parameters.getParameter (id))
            parameter->setValueNotifyingHost (normalised);
    };
    for (const auto* id : kDelayParameterIds)
        if (std::string (id) != "Bypass" && std::string (id) != "TapeMode")
            set (id, random.unit());
    set ("Time", random.between (0.0f, 0.25f)); // short times, so that the echoes return within the run
    set ("Sync", random.chance (0.3f) ? 1.0f : 0.0f);
    set ("TapeMode", (float) random.below (7) / 6.0f);

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Output out;
    for (int start = 0; start < length;)
    {
        const int n = std::min (nextBlock (pattern, random), length - start);
        if (automated && start > 0 && random.chance (0.3f))
        {
            const auto* id = kDelayParameterIds[random.below (10)];
            set (id, std::string (id) == "Time" ? random.between (0.0f, 0.3f) : random.unit());
            if (random.chance (0.2f))
                head.bpm = random.between (40.0f, 220.0f);
        }
        if (processor->parameters.getRawParameterValue ("Bypass")->load() < 0.5f && random.chance (0.5f))
            set ("Bypass", 1.0f);

        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, left.data() + start, n);
        buffer.copyFrom (1, 0, right.data() + start, n);
        processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.samples.insert (out.samples.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        auto& engine = processor->engine;
        out.published.push_back (engine.lfoValue.load());
        publishPeaks (engine, out.published);
        start += n;
    }
    processor->releaseResources();
    return out;
}

// Every parameter's text over its range, and the engine fields each parameter writes.
std::string delayParameterReport()
{
    auto processor = std::make_unique<NembraDelayAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    std::string report;
    for (const auto* id : kDelayParameterIds)
    {
        auto* parameter = processor->parameters.getParameter (id);
        if (parameter == nullptr)
        {
            report += std::string ("missing ") + id + "\n";
            continue;
        }
        report += std::string (id) + " " + parameter->getName (64).toStdString() + " [" + parameter->getLabel().toStdString() + "]\n";
        for (int k = 0; k <= 200; ++k)
        {
            const float normalised = (float) k / 200.0f;
            parameter->setValueNotifyingHost (normalised);
            const auto& e = processor->engine;
            char fields[512];
            std::snprintf (fields, sizeof fields, " %a %a %a %a %a %a %a %a %a %a %a %d %d",
                           (double) e.timeMs.load(), (double) e.syncTicks.load(), (double) e.feedback.load(),
                           (double) e.spinDepth.load(), (double) e.lfoIncrement.load(), (double) e.mix.load(),
                           (double) e.gainLL.load(), (double) e.gainLR.load(), (double) e.gainRL.load(),
                           (double) e.gainRR.load(), (double) e.bpm.load(), (int) e.syncOn.load(), (int) e.bypassed.load());
            report += "  " + parameter->getText (normalised, 64).toStdString() + " | "
                      + parameter->getCurrentValueAsText().toStdString() + fields + "\n";
        }
    }
    for (int k = -20; k <= 40; ++k)
        report += "delayTypeName " + std::to_string (k) + " " + DelaySync::delayTypeName ((float) k * 0.25f).toStdString() + "\n";
    return report;
}

bool writeText (const std::string& path, const std::string& text)
{
    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (text.data(), 1, text.size(), f) == text.size();
    return std::fclose (f) == 0 && ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // A processor writes its settings file into the home folder: give it one of its own.
    const auto home = juce::File::createTempFile ("nembra-render-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;

    int files = 0, failures = 0;
    const auto save = [&] (const std::string& name, const Output& output)
    {
        ++files;
        if (! output.write (folder + "/" + name))
        {
            ++failures;
            std::fprintf (stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        }
    };

    // Every sample rate, block pattern and automation of one engine setting, each run with the next
    // seed and a channel layout picked by it: `render (rate, layout, pattern, automated, seed)`.
    uint64_t seed = 1;
    const auto renderRuns = [&] (const std::string& setting, auto&& render)
    {
        char name[160];
        for (size_t r = 0; r < std::size (kRates); ++r)
            for (size_t b = 0; b < std::size (kBlockPatterns); ++b)
                for (int automated = 0; automated < 2; ++automated, ++seed)
                {
                    const Layout& layout = kLayouts[seed % std::size (kLayouts)];
                    std::snprintf (name, sizeof name, "%s_r%d_b%zu_a%d_c%d%d.raw", setting.c_str(), (int) kRates[r], b,
                                   automated, layout.channels, layout.inputs);
                    save (name, render (kRates[r], layout, kBlockPatterns[b], automated != 0, seed));
                }
    };

    for (int type = 0; type < 7; ++type)
        renderRuns ("delay_t" + std::to_string (type), [&] (double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t s)
                    { return renderDelayEngine (type, rate, layout, pattern, automated, s); });

    constexpr float kFeedbacks[] = { 0.0f, 0.5f, -0.9f, 1.0f };
    for (int stereo = 0; stereo < 2; ++stereo)
        for (size_t f = 0; f < std::size (kFeedbacks); ++f)
            renderRuns ("chorus_s" + std::to_string (stereo) + "_f" + std::to_string (f),
                        [&] (double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t s)
                        { return renderChorusEngine (stereo != 0, kFeedbacks[f], rate, layout, pattern, automated, s); });

    char name[128];
    for (size_t r = 0; r < std::size (kRates); ++r)
        for (size_t b = 1; b < std::size (kBlockPatterns); ++b)
            for (int run = 0; run < 4; ++run, ++seed)
            {
                std::snprintf (name, sizeof name, "delayprocessor_r%d_b%zu_%d.raw", (int) kRates[r], b, run);
                save (name, renderDelayProcessor (kRates[r], kBlockPatterns[b], run > 0, seed));
            }

    // Each engine below starts from a seed of its own, so that adding configurations to one leaves the
    // others' files as they were.
    seed = 10000;
    for (int mode = 0; mode < 4; ++mode)
        renderRuns ("spindra_m" + std::to_string (mode), [&] (double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t s)
                    { return renderSpindraEngine (mode, rate, layout, pattern, automated, s); });

    seed = 20000;
    for (int muLaw = 0; muLaw < 2; ++muLaw)
        for (int dither = 0; dither < 2; ++dither)
            renderRuns ("crusher_u" + std::to_string (muLaw) + "_d" + std::to_string (dither),
                        [&] (double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t s)
                        { return renderCrusherEngine (muLaw != 0, dither != 0, rate, layout, pattern, automated, s); });

    seed = 30000;
    for (int style = 0; style < 4; ++style)
        renderRuns ("compressor_s" + std::to_string (style), [&] (double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t s)
                    { return renderCompressorEngine (style, rate, layout, pattern, automated, s); });

    ++files;
    if (! writeText (folder + "/delay_parameters.txt", delayParameterReport()))
        ++failures;

    home.deleteRecursively();
    std::printf ("%d files written to %s, %d failed\n", files - failures, folder.c_str(), failures);
    return failures == 0 ? 0 : 1;
}
