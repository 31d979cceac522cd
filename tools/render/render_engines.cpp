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
// latency). Some runs' inputs carry a few NaN, infinite or overflowing samples. Inputs and scripts come
// from a fixed integer generator, so a build renders the same bytes every time. The crusher's dither walks one sequence shared by all its engines in the process, so its
// files hold the same bytes only when the tool renders them all in its fixed order.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/processor/tests/ScopedPrivateHome.h"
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
// The engines' controls as tables. A float control has the range its values are drawn from (its
// parameter's range in the engine's units; `power` > 1 draws the low end more often, as a skewed knob
// does). A setting is a control set through the engine's own setter with a value it draws; an event
// (a switch flipped, a type, a reset) happens only in a script.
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

using Action = std::function<void (Random&)>;

struct Controls
{
    std::vector<FloatControl> floats;
    std::vector<Action> settings, events;
};

void randomiseControls (const Controls& controls, Random& random)
{
    for (const auto& control : controls.floats)
        control.value->exchange (control.draw (random));
    for (const auto& setting : controls.settings)
        setting (random);
}

// One control changed at a block boundary: a float anywhere in its range or at one of its ends, a
// setting drawn anew, or an event.
void changeOneControl (const Controls& controls, Random& random)
{
    const size_t floats = controls.floats.size(), settings = controls.settings.size();
    const size_t k = (size_t) random.below ((int) (floats + settings + controls.events.size()));
    if (k < floats)
    {
        const FloatControl& control = controls.floats[k];
        control.value->exchange (random.chance (0.2f) ? (random.chance (0.5f) ? control.low : control.high) : control.draw (random));
    }
    else if (k < floats + settings)
        controls.settings[k - floats](random);
    else
        controls.events[k - floats - settings](random);
}

Action flip (std::atomic<bool>& value)
{
    return [&value] (Random&) { value.exchange (! value.load()); };
}

// A run's input: both sides' test signals, `seconds` long.
struct Signals
{
    int length;
    std::vector<float> left, right;
};

// About one run in seven also carries a few samples that are not finite or overflow on the way (on
// one side or both), for the engines' recovery.
Signals makeSignals (Random& random, double rate, double seconds, float loudest)
{
    const int length = (int) (rate * seconds);
    Signals in { length, makeSignal (random, length, rate, loudest), makeSignal (random, length, rate, loudest) };
    if (random.chance (0.15f))
    {
        constexpr float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 3.0e38f };
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = (size_t) random.below (length);
            const float value = bad[random.below (4)];
            const int sides = random.below (3);
            if (sides != 1)
                in.left[at] = value;
            if (sides != 0)
                in.right[at] = value;
        }
    }
    return in;
}

// The start of every engine's run: its generator, then its input, as loud as `loudest` or, in half of
// the runs, `louder`.
struct Run
{
    Random random;
    Signals in;

    Run (uint64_t seed, double rate, double seconds, float loudest, float louder)
        : random (seed), in (makeSignals (random, rate, seconds, random.chance (0.5f) ? loudest : louder))
    {
    }
};

// One run of an engine prepared and set up by the caller: one control changed before some blocks when
// `automated`, a bypass that never stays on for long (the tails after it matter more), and `publish`
// adding what the engine shows after each block.
template <typename Engine, typename Publish>
Output renderScripted (Engine& engine, Run& run, const Controls& controls, std::atomic<bool>& bypassed, const Layout& layout,
                       const BlockPattern& pattern, bool automated, Publish&& publish)
{
    Random& random = run.random;
    return renderBlocks (
        run.in.length, layout, pattern, random, run.in.left, run.in.right,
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

// The chorus and Spindra: the layout's input count, prepare, and the LFO lamp and the meters published.
template <typename Engine>
Output renderStereoEngine (Engine& engine, Run& run, const Controls& controls, double rate, const Layout& layout,
                           const BlockPattern& pattern, bool automated)
{
    engine.numInputChannels = layout.inputs;
    engine.prepare (rate);
    return renderScripted (engine, run, controls, engine.params.bypassed, layout, pattern, automated,
                           [&] (std::vector<float>& published)
                           {
                               published.push_back (engine.params.lfoDisplay.load());
                               publishPeaks (engine, published);
                           });
}

Output renderDelayEngine (int type, double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t seed)
{
    Run run (seed, rate, 0.7, 1.0f, 4.0f);
    Random& random = run.random;
    auto engine = std::make_unique<DelayEngine>();
    auto& e = *engine;
    constexpr float ticks[] = { 1.0f, 3.0f, 6.0f, 9.0f, 12.0f, 24.0f };
    const Controls controls {
        { { &e.timeMs, 5.0f, 400.0f }, { &e.feedback, 0.0f, 1.27f }, { &e.mix, 0.0f, 1.0f }, { &e.bpm, 30.0f, 240.0f } },
        { [&] (Random& r) { e.setTone (r.between (0.0f, 127.0f)); },
          [&] (Random& r) { e.setSpin (r.chance (0.3f) ? 0.0f : r.between (0.0f, 100.0f)); },
          [&] (Random& r) { e.setPingPong (r.chance (0.5f) ? r.between (-1.0f, 1.0f) : (float) (r.below (101) - 50) * 0.02f); },
          [&] (Random& r) { e.syncTicks.store (ticks[r.below (6)]); } },
        { flip (e.syncOn), flip (e.bypassed), [&] (Random& r) { e.setType ((unsigned int) r.below (8)); },
          [&] (Random&) { e.reset(); } }
    };
    e.numInputChannels.store (layout.inputs);
    e.prepare (rate);
    randomiseControls (controls, random);
    e.syncOn.store (random.chance (0.25f));
    e.setType ((unsigned int) type);
    return renderScripted (e, run, controls, e.bypassed, layout, pattern, automated,
                           [&] (std::vector<float>& published)
                           {
                               published.push_back (e.lfoValue.load());
                               publishPeaks (e, published);
                           });
}

Output renderChorusEngine (bool stereo, float feedback, double rate, const Layout& layout, const BlockPattern& pattern,
                           bool automated, uint64_t seed)
{
    Run run (seed, rate, 0.5, 1.0f, 6.0f);
    auto engine = std::make_unique<ChorusEngine>();
    auto& p = engine->params;
    const Controls controls { { { &p.timeMs, 0.0f, 25.0f }, { &p.rateHz, 0.0f, 10.0f }, { &p.depth, 0.0f, 1.0f },
                                { &p.feedback, -1.0f, 1.0f }, { &p.mix, 0.0f, 1.0f } },
                              {},
                              { flip (p.stereo), flip (p.bypassed) } };
    randomiseControls (controls, run.random);
    p.feedback.exchange (feedback);
    p.stereo.exchange (stereo);
    return renderStereoEngine (*engine, run, controls, rate, layout, pattern, automated);
}

Output renderSpindraEngine (int mode, double rate, const Layout& layout, const BlockPattern& pattern, bool automated, uint64_t seed)
{
    Run run (seed, rate, 0.5, 1.0f, 6.0f);
    auto engine = std::make_unique<SpindraEngine>();
    auto& p = engine->params;
    const Controls controls { { { &p.depth, 0.0f, 2.0f }, { &p.rate, 0.0f, 2.0f }, { &p.mode, -0.5f, 3.5f },
                                { &p.stereo, 0.0f, 1.0f }, { &p.mix, 0.0f, 1.0f } },
                              {},
                              { flip (p.bypassed) } };
    randomiseControls (controls, run.random);
    p.mode.exchange ((float) mode);
    return renderStereoEngine (*engine, run, controls, rate, layout, pattern, automated);
}

Output renderCrusherEngine (bool muLaw, bool dither, double rate, const Layout& layout, const BlockPattern& pattern,
                            bool automated, uint64_t seed)
{
    Run run (seed, rate, 0.5, 1.0f, 3.0f);
    Random& random = run.random;
    auto engine = std::make_unique<nembra::crusher::CrusherEngine>();
    auto& e = *engine;
    auto& p = e.params;
    const Controls controls { { { &p.bias, 0.0f, 1.0f }, { &p.bits, 1.0f, 16.0f }, { &p.dither, 0.0f, 1.0f },
                                { &p.inputFilter, -60.0f, 60.0f }, { &p.outputFilter, -60.0f, 60.0f },
                                { &p.rate, 44.1f, 44100.0f, 3 }, { &p.mix, 0.0f, 1.0f } },
                              {},
                              { flip (p.bypassed), [&] (Random&) { e.setMuLaw (! e.muLawFlags[0].load()); } } };
    randomiseControls (controls, random);
    if (random.chance (0.5f))
        p.bits.exchange ((float) (1 + random.below (16))); // the parameter's whole steps
    p.dither.exchange (dither ? random.between (0.1f, 1.0f) : 0.0f);
    e.setMuLaw (muLaw);
    e.prepare (rate);
    return renderScripted (e, run, controls, p.bypassed, layout, pattern, automated,
                           [&] (std::vector<float>& published)
                           {
                               publishPeaks (e, published);
                               published.push_back ((float) e.getLatencySamples());
                           });
}

Output renderCompressorEngine (int style, double rate, const Layout& layout, const BlockPattern& pattern, bool automated,
                               uint64_t seed)
{
    // Styles: as drawn; hard limiting; every control at one end of its range; a quiet signal.
    Run run (seed, rate, 0.5, style == 3 ? 0.05f : 1.0f, style == 3 ? 0.05f : 4.0f);
    Random& random = run.random;
    auto engine = std::make_unique<nembra::compressor::CompressorEngine>();
    auto& e = *engine;
    const Controls controls { { { &e.attackMs, 0.0f, 10.0f, 3 }, { &e.releaseMs, 10.0f, 1000.0f, 3 },
                                { &e.thresholdDb, -60.0f, 0.0f }, { &e.ratioAmount, 0.0f, 1.0f, 2 },
                                { &e.outDb, -24.0f, 24.0f }, { &e.chokeDb, -6.0f, 12.0f }, { &e.mix, 0.0f, 1.0f } },
                              {},
                              { flip (e.bypassed) } };
    randomiseControls (controls, random);
    if (style == 1)
    {
        e.ratioAmount.exchange (1.0f);
        e.thresholdDb.exchange (random.between (-60.0f, -20.0f));
    }
    if (style == 2)
        for (const auto& control : controls.floats)
            control.value->exchange (random.chance (0.5f) ? control.low : control.high);
    e.prepare (rate);
    return renderScripted (e, run, controls, e.bypassed, layout, pattern, automated,
                           [&] (std::vector<float>& published)
                           {
                               published.push_back (e.gainReductionDb.load());
                               publishPeaks (e, published);
                               published.push_back ((float) e.getLatencySamples());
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
    const Signals in = makeSignals (random, rate, 0.7, 2.0f);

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
    for (int start = 0; start < in.length;)
    {
        const int n = std::min (nextBlock (pattern, random), in.length - start);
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
        buffer.copyFrom (0, 0, in.left.data() + start, n);
        buffer.copyFrom (1, 0, in.right.data() + start, n);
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
    // A processor writes its settings file into the home folder and reads its default preset from
    // the shared data folder: give it ones of its own.
    const ScopedPrivateHome home ("nembra-render-home", ScopedPrivateHome::Juce::started);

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

    std::printf ("%d files written to %s, %d failed\n", files - failures, folder.c_str(), failures);
    return failures == 0 ? 0 : 1;
}
