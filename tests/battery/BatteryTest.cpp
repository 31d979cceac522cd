// The reliability battery: what every built plug-in must survive in a DAW, through the VST3 host.
// One test per case and bundle; the editor's cases are in BatteryEditorTest.cpp.
#include "tests/battery/Battery.h"

#include "tests/realtime/AllocationCounter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace Battery;

namespace
{
// Adds nothing to Case; the instantiation at the end runs every case once per built bundle.
class Every : public Case
{
};

// Seven rates. Several cases index this table with cycle % 7.
constexpr double allRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 352800.0 };

// One default per parameter, in the order of rig.parameters(), which is the order setAll expects.
std::vector<float> defaultsOf (const Rig& rig)
{
    std::vector<float> values;
    for (auto* parameter : rig.parameters())
        values.push_back (parameter->getDefaultValue());
    return values;
}

// Gives the same normalised value to every parameter; the cases use 0 and 1 for the two ends of
// each range.
std::vector<float> allAt (const Rig& rig, float value) { return std::vector<float> (rig.parameters().size(), value); }

// Every parameter at one end of its range, chosen at random; a selector takes each of its values
// in turn from corner to corner instead, so that every mode meets the extremes.
std::vector<float> randomCorner (const Rig& rig, int corner, juce::Random& random)
{
    std::vector<float> values;
    for (size_t p = 0; p < rig.parameters().size(); ++p)
    {
        const auto& parameter = *rig.parameters()[p];
        if (Rig::isSelector (parameter))
        {
            // Selector p in corner c takes step (c + p) % steps, scaled to 0..1. With 4 steps,
            // corner 2 and p 5 give 7 % 4 = 3, so 3 / 3 = 1.0. The p offset puts different
            // selectors on different choices within the same corner.
            const int steps = parameter.getNumSteps();
            values.push_back ((float) ((corner + (int) p) % steps) / (float) (steps - 1));
        }
        else
            values.push_back (random.nextBool() ? 1.0f : 0.0f);
    }
    return values;
}

std::string describeCorner (const Rig& rig, const std::vector<float>& values)
{
    std::string text;
    for (size_t p = 0; p < values.size(); ++p)
        text += rig.parameters()[p]->getName (32).toStdString() + "=" + format ("%.2f", values[p]) + " ";
    return text;
}

// Runs a block of MIDI controllers for every learnt slot (some of them) through a block.
void addControllers (juce::MidiBuffer& midi, int slots, int firstController, int blockSize, juce::Random& random)
{
    // Each slot has an even chance of a controller on a random channel from 1 to 16, with a value
    // from 0 to 127. jmax keeps the position range positive for an empty block, where nextInt(1)
    // puts the event at sample 0.
    for (int slot = 0; slot < slots; ++slot)
        if (random.nextBool())
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), firstController + slot, random.nextInt (128)),
                           random.nextInt (juce::jmax (1, blockSize)));
}
} // namespace

//==============================================================================
TEST_P (Every, SampleRatesAndBlockSizes)
{
    caseIs (1, "Sample rates 22.05k..352.8k x blocks 1, 7, 64, 512, 4096, random with 0");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());

    struct Plan
    {
        const char* name;
        int maximumBlock;
        bool randomSizes;
    };
    // Five fixed block sizes and one random plan, which draws sizes from 0 up to 4096.
    const Plan plans[] = { { "1", 1, false },      { "7", 7, false },       { "64", 64, false },
                           { "512", 512, false },  { "4096", 4096, false }, { "random", 4096, true } };

    juce::Random random (17);
    OutputStats all;
    // Starts far above any rms, so the first run sets the quietest.
    double quietest = 1.0e9;
    std::string quietestAt;
    int zeroBlocks = 0;
    for (const double rate : allRates)
        for (const auto& plan : plans)
        {
            const auto where = format ("%.0f Hz, block %s", rate, plan.name);
            SCOPED_TRACE (where);
            rig.prepare (rate, plan.maximumBlock);
            // Seeding with rate plus block size gives each combination its own noise.
            SignalSource noise (Signal::noise, rate, (juce::int64) rate + plan.maximumBlock);
            // Block size 1 means one process call per sample, so it runs only 0.03 s (1323 calls
            // at 44.1 kHz); other plans run 0.25 s, for example 12000 samples at 48 kHz.
            const auto length = (juce::int64) (rate * (plan.maximumBlock == 1 ? 0.03 : 0.25));
            OutputStats stats;
            if (! plan.randomSizes)
                rig.run (noise, length, plan.maximumBlock, &stats);
            else
            {
                // The random plan calls process directly. rig.stats is saved and emptied so this
                // run's stats can be read alone, then restored and added to, leaving rig.stats the
                // sum of all runs as rig.run would.
                const auto before = rig.stats;
                rig.stats = {};
                juce::AudioBuffer<float> block (rig.channels(), plan.maximumBlock);
                for (juce::int64 done = 0; done < length;)
                {
                    const auto pick = random.nextFloat();
                    // About 10% of blocks are empty and another 10% hold one sample; the rest are
                    // uniform from 0 to maximumBlock inclusive. Empty blocks add nothing to done,
                    // and the loop may overshoot length by less than one block.
                    const int size = pick < 0.1f ? 0 : pick < 0.2f ? 1 : random.nextInt (plan.maximumBlock + 1);
                    zeroBlocks += size == 0 ? 1 : 0;
                    noise.fill (block, rig.channels(), size);
                    rig.process (block, size);
                    done += size;
                }
                stats = rig.stats;
                rig.stats = before;
                rig.stats.add (stats);
            }
            EXPECT_TRUE (stats.clean()) << stats.describe();
            EXPECT_LT (stats.peak, outputBound) << stats.describe();
            // Noise goes in, so output with an rms at or below 0.001 means the plug-in went nearly
            // silent in that configuration.
            EXPECT_GT (stats.rms(), 1.0e-3) << "noise in, next to nothing out: " << stats.describe();
            if (stats.rms() < quietest)
            {
                quietest = stats.rms();
                quietestAt = where;
            }
            all.add (stats);
            // Each run ends with a release, so the next prepare starts from a released instance.
            rig.plugin().release();
        }

    // 42 runs: 7 rates times 6 plans.
    figure (format ("42 runs (%d empty blocks): peak %.3g, quietest rms %.3g (%s); ", zeroBlocks, all.peak, quietest,
                    quietestAt.c_str())
            + (all.clean() ? std::string ("all finite") : all.describe()) + "; " + realtime (rig));
}

TEST_P (Every, PrepareAgainAtAnotherRateWithoutRelease)
{
    caseIs (2, "Prepare again at another rate without release");
    struct Pair
    {
        double first, second;
    };
    const Pair pairs[] = { { 44100.0, 96000.0 }, { 96000.0, 44100.0 }, { 48000.0, 22050.0 },
                           { 22050.0, 352800.0 }, { 192000.0, 48000.0 } };

    double worstStale = 0.0;
    std::string text;
    for (const auto& pair : pairs)
    {
        const auto where = format ("%.0f -> %.0f Hz", pair.first, pair.second);
        SCOPED_TRACE (where);
        // Two new instances per pair. fresh never hears the first rate, so its output shows what
        // the product makes of silence with no history.
        Rig rig (GetParam());
        Rig fresh (GetParam());
        ASSERT_TRUE (rig.loaded() && fresh.loaded());

        rig.prepare (pair.first, 512);
        SignalSource loud (Signal::loudNoise, pair.first, 3);
        // One second of loud noise at the first rate fills any buffers that could carry over.
        rig.run (loud, (juce::int64) pair.first, 512);

        // The new rate with no release in between, then silence: nothing from before may come out
        // beyond what a fresh instance makes of silence.
        rig.prepare (pair.second, 512);
        fresh.prepare (pair.second, 512);
        SignalSource silence (Signal::silence, pair.second), silenceToo (Signal::silence, pair.second);
        OutputStats stale, clean;
        rig.run (silence, (juce::int64) pair.second, 512, &stale);
        fresh.run (silenceToo, (juce::int64) pair.second, 512, &clean);
        // Allows stale output up to twice the fresh instance's rms plus 1e-5; if fresh outputs
        // pure silence, stale must stay at or below 1e-5.
        EXPECT_LE (stale.rms(), clean.rms() * 2.0 + 1.0e-5)
            << "audio from before the new rate comes out after it: rms " << stale.rms() << " against " << clean.rms();
        worstStale = std::max (worstStale, stale.rms());

        SignalSource noise (Signal::noise, pair.second, 4);
        OutputStats after;
        // A quarter second of noise at the new rate checks that the plug-in still processes after
        // the switch.
        rig.run (noise, (juce::int64) (pair.second / 4), 512, &after);
        EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
        EXPECT_LT (rig.stats.peak, outputBound);
        EXPECT_GT (after.rms(), 1.0e-3) << "noise in, next to nothing out at the new rate";
        // Only the last pair's realtime report reaches the figure.
        text = realtime (rig);
    }
    figure (format ("5 rate changes: rms of silence after the change at most %.3g; ", worstStale) + text);
}

TEST_P (Every, ReleaseAndPrepareCycles)
{
    caseIs (3, "Release and prepare cycles");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    const int blocks[] = { 64, 512, 4096, 7, 1 };
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        // The seven rates and five block sizes cycle independently over 20 cycles; cycle 6 is
        // 352.8 kHz with 512, and cycle 7 is 22.05 kHz with 4096.
        const double rate = allRates[cycle % 7];
        const int block = blocks[cycle % 5];
        SCOPED_TRACE (format ("cycle %d: %.0f Hz, block %d", cycle, rate, block));
        rig.prepare (rate, block);
        // Cycles 0, 3, 6 through 18 prepare twice in a row with the same settings.
        if (cycle % 3 == 0)
            rig.prepare (rate, block); // the same again: the host may ask twice
        SignalSource noise (Signal::noise, rate, cycle);
        OutputStats stats;
        // Block size 1 runs 0.01 s and the others 0.1 s, which keeps the one-sample case short.
        rig.run (noise, (juce::int64) (rate * (block == 1 ? 0.01 : 0.1)), block, &stats);
        EXPECT_TRUE (stats.clean()) << stats.describe();
        EXPECT_GT (stats.rms(), 1.0e-3) << stats.describe();
        rig.plugin().release();
        // Cycles 0, 4, 8, 12 and 16 release twice in a row.
        if (cycle % 4 == 0)
            rig.plugin().release();
    }
    figure ("20 cycles, twice-released and twice-prepared among them: " + rig.stats.describe() + "; "
            + realtime (rig));
}

TEST_P (Every, BusLayouts)
{
    caseIs (4, "Bus layouts: supported ones process, others are refused");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    using Set = juce::AudioChannelSet;

    enum Expect
    {
        mustAccept,
        either,
        mustRefuse
    };
    struct Layout
    {
        const char* name;
        Set in, out;
        Expect expect;
    };
    // The products are stereo effects that may take mono; a bus of more than two channels is
    // beyond every engine, so the plug-in must say no to it.
    const Layout layouts[] = {
        { "stereo", Set::stereo(), Set::stereo(), mustAccept },
        { "mono", Set::mono(), Set::mono(), either },
        { "mono>stereo", Set::mono(), Set::stereo(), either },
        { "stereo>mono", Set::stereo(), Set::mono(), either },
        { "no input", Set::disabled(), Set::stereo(), either },
        { "LCR", Set::createLCR(), Set::createLCR(), mustRefuse },
        { "quad", Set::quadraphonic(), Set::quadraphonic(), mustRefuse },
        { "5.1", Set::create5point1(), Set::create5point1(), mustRefuse },
        { "7.1", Set::create7point1(), Set::create7point1(), mustRefuse },
        { "stereo>5.1", Set::stereo(), Set::create5point1(), mustRefuse },
    };

    std::string accepted, refused;
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        // Each layout is requested on a released instance, then prepared afresh below.
        rig.plugin().release();
        juce::AudioProcessor::BusesLayout wanted;
        wanted.inputBuses.add (layout.in);
        wanted.outputBuses.add (layout.out);
        // Kept so that a refusal can be checked to leave the buses exactly as they were.
        const auto before = rig.instance().getBusesLayout();
        const bool applied = rig.instance().setBusesLayout (wanted);
        (applied ? accepted : refused) += std::string (layout.name) + " ";

        const auto now = rig.instance().getBusesLayout();
        EXPECT_TRUE (now == (applied ? wanted : before)) << (applied ? "accepted, but the buses are not as asked"
                                                                     : "refused, yet the buses changed");
        // Only stereo in and out has to be accepted; the either layouts may go both ways.
        EXPECT_TRUE (applied || layout.expect != mustAccept) << "refused a layout every host asks for";
        // A multichannel layout that is accepted is reported through expectNoFault under its own
        // name rather than as a plain failed expectation.
        expectNoFault ("any-bus-layout", applied && layout.expect == mustRefuse,
                       std::string (layout.name) + ": accepted a layout the engine has no channels for");

        // Runs 12000 samples (0.25 s at 48 kHz) in whatever layout is now in force, the refused
        // ones included.
        rig.prepare (48000.0, 512);
        SignalSource noise (Signal::noise, 48000.0, 8);
        OutputStats stats;
        rig.run (noise, 12000, 512, &stats);
        EXPECT_TRUE (stats.clean()) << stats.describe();
        EXPECT_LT (stats.peak, outputBound);
        // Accepted layouts must pass noise through, unless the input bus is disabled and there is
        // nothing to pass.
        EXPECT_TRUE (! applied || layout.in.isDisabled() || stats.rms() > 1.0e-4)
            << "nothing comes out in this layout: " << stats.describe();
    }

    // Back to stereo, which the plug-in must still accept after every other request.
    rig.plugin().release();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (Set::stereo());
    stereo.outputBuses.add (Set::stereo());
    EXPECT_TRUE (rig.instance().setBusesLayout (stereo));
    figure ("accepts " + accepted + "; refuses " + refused + "; " + realtime (rig));
}

TEST_P (Every, AutomationFromTheAudioThreadASecondThreadAndMidiLearn)
{
    caseIs (5, "Automation every 32 samples (audio thread + second thread) and MIDI learn");
    // The slot count returned here drives the controllers sent below and the per-slot check after.
    const int slots = learnEverySlotOf (GetParam());

    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    constexpr int blockSize = 32;
    // 6000 blocks of 32 samples make 192000 samples, 4 s at 48 kHz.
    constexpr int blocks = 6000; // 4 s at 48 kHz
    rig.prepare (48000.0, blockSize);

    std::atomic<bool> audioDone { false };
    std::atomic<int> secondThreadEdits { 0 };
    int controllers = 0;
    // No play head during this case.
    rig.plugin().setPlayHead (nullptr);

    // The audio function makes all 6000 blocks and then sets audioDone; the second function keeps
    // editing until it sees that flag.
    runWhilePumping ({
        [&]
        {
            juce::Random random (21);
            SignalSource noise (Signal::noise, 48000.0, 22);
            juce::AudioBuffer<float> block (rig.channels(), blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (8192);
            for (int b = 0; b < blocks; ++b)
            {
                rig.setAllRandom (random);
                midi.clear();
                addControllers (midi, slots, firstLearntController, blockSize, random);
                // Counts every controller event sent, for the figure; only the audio function
                // writes it.
                controllers += midi.getNumEvents();
                noise.fill (block, rig.channels(), blockSize);
                rig.process (block, blockSize, midi);
            }
            audioDone = true;
        },
        [&]
        {
            juce::Random random (23);
            while (! audioDone.load())
            {
                rig.setAllRandom (random);
                ++secondThreadEdits;
                // About 3300 edits of every parameter per second, from a thread other than the
                // audio one.
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        } });

    EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
    EXPECT_LT (rig.stats.peak, outputBound) << rig.stats.describe();

    // Each learnt controller alone now: the processor's parameter must follow it in the block that
    // carries it, and stay there once JUCE's host has handed what the plug-in reported on the audio
    // thread back to the plug-in's edit controller; the value it must reach is what the same host
    // edit gives a second instance.
    Rig reference (GetParam());
    // A second instance, prepared alike, gives the value each controller should produce through
    // the same host edit.
    ASSERT_TRUE (reference.loaded());
    reference.prepare (48000.0, blockSize);
    // Maps each VST3 parameter id to the id the state uses, so a learnt parameter can be found in
    // stateValues.
    std::map<juce::uint32, juce::String> idOfVst3Id;
    for (const auto& [id, value] : reference.stateValues().values)
        idOfVst3Id[TestHost::vst3ParamIdFor (id)] = id;

    int followed = 0;
    std::string missed;
    for (int slot = 0; slot < slots; ++slot)
    {
        auto& parameter = *rig.learnable()[(size_t) slot];
        const auto id = idOfVst3Id[rig.plugin().info (parameter).vst3Id];
        // A distinct value per slot: slot 0 sends 11, slot 1 sends 48, slot 3 sends 122.
        int value = (slot * 37 + 11) % 128;
        juce::AudioBuffer<float> block (rig.channels(), blockSize);
        block.clear();
        reference.plugin().setNormalised (*reference.learnable()[(size_t) slot], (float) value / 127.0f);
        reference.process (block, blockSize);
        const auto expected = reference.stateValues().values[id];
        // If the parameter already holds that value, the controller could not show any movement,
        // so the opposite value is used (11 becomes 116) and the reference is asked again.
        if (rig.stateValues().values[id] == expected)
        {
            value = 127 - value;
            reference.plugin().setNormalised (*reference.learnable()[(size_t) slot], (float) value / 127.0f);
            reference.process (block, blockSize);
        }
        const auto wanted = reference.stateValues().values[id];

        bool reached = false, stayed = false;
        runWhilePumping ({ [&]
        {
            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            // One controller at sample 3 of a single block, on channel 1 + slot % 16.
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + slot % 16, firstLearntController + slot, value), 3);
            block.clear();
            rig.process (block, blockSize, midi);
            // reached is read after the very block that carried the controller.
            reached = rig.stateValues().values[id] == wanted;
            // Ten empty blocks 10 ms apart give the host time to hand the reported value back.
            // stayed then checks that this echo did not move the parameter away again.
            for (int wait = 0; wait < 10; ++wait)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                block.clear();
                rig.process (block, blockSize);
            }
            stayed = rig.stateValues().values[id] == wanted;
        } });
        followed += reached && stayed ? 1 : 0;
        // missed names the id, the value found and the value wanted, and whether the parameter
        // missed its own block or was moved after the echo.
        if (! reached || ! stayed)
            missed += id.toStdString() + " (" + rig.stateValues().values[id].toStdString() + ", not " + wanted.toStdString()
                      + (reached ? ", after the host's echo" : " in its own block") + ") ";
    }
    EXPECT_EQ (followed, slots) << "controllers that did not move their learnt parameter: " << missed;
    // A product with no learnt slots would pass the check above trivially, so at least one slot is
    // required.
    EXPECT_GT (slots, 0);

    figure (format ("%d blocks of 32 with all %d parameters moved, %d edits of all from a second thread, %d controller "
                    "messages; %d/%d learnt controllers moved their parameter; peak %.3g; ",
                    blocks, (int) rig.parameters().size(), secondThreadEdits.load(), controllers, followed, slots,
                    rig.stats.peak)
            + realtime (rig));
}

TEST_P (Every, ExtremesStayFiniteAndBounded)
{
    caseIs (6, "Extremes: min, max, 8 random corners x loud noise, DC, square, 30 s each");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    rig.prepare (rate, blockSize);

    juce::Random random (31);
    // Index 0 holds every parameter at 0, index 1 every parameter at 1, and indices 2 to 9 the
    // eight random corners.
    std::vector<std::vector<float>> corners { allAt (rig, 0.0f), allAt (rig, 1.0f) };
    for (int corner = 0; corner < 8; ++corner)
        corners.push_back (randomCorner (rig, corner, random));
    // Tempi at the edges as well (0: the host reports none).
    const double tempi[] = { 120.0, 1.0, 999.0, 0.0, 30.0, 300.0, 60.0, 200.0, 45.0, 500.0 };
    const Signal signals[] = { Signal::loudNoise, Signal::fullScaleDc, Signal::fullScaleSquare };

    double loudest = 0.0;
    std::string loudestAt;
    int runs = 0, dirty = 0;
    for (size_t c = 0; c < corners.size(); ++c)
    {
        // A tempo of 0 becomes nullopt, a play head that reports no tempo.
        TestHost::TempoHead tempo (tempi[c] > 0.0 ? std::optional<double> (tempi[c]) : std::nullopt);
        rig.plugin().setPlayHead (&tempo);
        for (const auto signal : signals)
        {
            const auto where = (c == 0 ? std::string ("min") : c == 1 ? std::string ("max") : format ("corner %d", (int) c - 1))
                               + format (", %s, %.0f bpm", nameOf (signal), tempi[c]);
            SCOPED_TRACE (where + ": " + describeCorner (rig, corners[c]));
            rig.setAll (corners[c]);
            // Each corner gets its own seed (c * 7 + 1), shared by its three signals.
            SignalSource source (signal, rate, (juce::int64) c * 7 + 1);
            OutputStats stats;
            // 30 s at 48 kHz for each of 10 settings and 3 signals, 30 runs in all.
            rig.run (source, (juce::int64) (30.0 * rate), blockSize, &stats);
            ++runs;
            dirty += stats.clean() ? 0 : 1;
            EXPECT_TRUE (stats.clean()) << stats.describe();
            EXPECT_LT (stats.peak, outputBound) << stats.describe();
            if (stats.peak > loudest)
            {
                loudest = stats.peak;
                loudestAt = where;
            }
        }
        // Detached before tempo goes out of scope at the end of this iteration, so the plug-in
        // keeps no pointer to it.
        rig.plugin().setPlayHead (nullptr);
    }
    figure (format ("%d runs of 30 s, %d with non-finite or subnormal output; loudest %.3g (%s); ", runs, dirty, loudest,
                    loudestAt.c_str())
            + realtime (rig));
}

TEST_P (Every, NonFiniteInputLeavesNoTrace)
{
    caseIs (7, "NaN and infinite input: finite output again from the next block");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    constexpr double rate = 48000.0;

    juce::Random random (41);
    struct Setting
    {
        std::string name;
        std::vector<float> values;
    };
    // Four settings, plus a fifth when the product has a parameter named Bypass: defaults with
    // that parameter alone set to 0.
    std::vector<Setting> settings { { "defaults", defaultsOf (rig) }, { "max", allAt (rig, 1.0f) },
                                    { "min", allAt (rig, 0.0f) }, { "corner", randomCorner (rig, 3, random) } };
    if (auto* bypass = rig.parameter ("Bypass"))
    {
        auto values = defaultsOf (rig);
        for (size_t p = 0; p < rig.parameters().size(); ++p)
            if (rig.parameters()[p] == bypass)
                values[p] = 0.0f;
        settings.push_back ({ "bypassed", values });
    }
    // bad[b] and badNames[b] go together: NaN, +inf, -inf.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    const char* badNames[] = { "NaN", "+inf", "-inf" };

    int badBlocks = 0, recovered = 0;
    for (const auto& setting : settings)
        for (const int blockSize : { 1, 64, 512 })
        {
            // Prepared again for each setting and block size, and the setting applied afterwards.
            rig.prepare (rate, blockSize);
            rig.setAll (setting.values);
            juce::AudioBuffer<float> block (rig.channels(), blockSize);
            for (int b = 0; b < 3; ++b)
                for (const int position : { 0, blockSize / 2, blockSize - 1 })
                {
                    // A one-sample block has only position 0, and the other two positions would
                    // repeat it.
                    if (blockSize == 1 && position != 0)
                        continue;
                    SCOPED_TRACE (setting.name + format (", block %d, %s at sample %d", blockSize, badNames[b], position));
                    SignalSource noise (Signal::noise, rate, badBlocks);
                    // Warms up on 480 samples (block 1) or 4800 samples of noise before the bad
                    // block.
                    rig.run (noise, blockSize == 1 ? 480 : 4800, blockSize);

                    noise.fill (block, rig.channels(), blockSize);
                    // Channel 0 gets the bad value at position and channel 1 at the mirrored
                    // sample. With a 64-sample block, position 0 pairs with 63 and position 32
                    // with 31.
                    block.setSample (0, position, bad[b]);
                    if (rig.channels() > 1)
                        block.setSample (1, blockSize - 1 - position, bad[b]);
                    rig.process (block, blockSize);
                    ++badBlocks;

                    OutputStats after;
                    // The 960 or 9600 samples after the bad block must be clean. With four
                    // settings that makes 84 bad blocks: 3 for block 1 and 9 each for 64 and 512,
                    // per setting.
                    rig.run (noise, blockSize == 1 ? 960 : 9600, blockSize, &after);
                    EXPECT_TRUE (after.clean()) << "after the bad block: " << after.describe();
                    recovered += after.clean() ? 1 : 0;
                }
        }
    figure (format ("%d bad blocks (NaN, +inf, -inf; blocks of 1, 64, 512; first, middle, last sample; %d settings): "
                    "%d followed by finite output; ",
                    badBlocks, (int) settings.size(), recovered)
            + realtime (rig));
}

TEST_P (Every, StateRoundTripIntoAFreshInstance)
{
    caseIs (8, "State: get, set into a fresh instance, get again");
    juce::Random random (51);
    int rounds = 0, sameBytes = 0;
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (format ("round %d", round));
        Rig first (GetParam());
        ASSERT_TRUE (first.loaded());
        first.prepare (48000.0, 512);
        // Round 0 keeps the defaults, round 1 puts everything at 0, round 2 everything at 1, and
        // rounds 3 to 9 are random.
        if (round == 1 || round == 2)
            first.setAll (allAt (first, round == 1 ? 0.0f : 1.0f));
        else if (round > 2)
            first.setAllRandom (random);
        juce::AudioBuffer<float> block (first.channels(), 512);
        block.clear();
        first.process (block, 512); // the host's edits reach the processor with a block
        TestHost::pumpMessages (20);

        // The host-side state and the values inside the plug-in's own chunk are both taken, then
        // compared on the other side.
        const auto state = first.plugin().getState();
        const auto values = first.stateValues();
        ASSERT_GT (values.values.size(), 0u) << "the chunk holds no parameter";

        Rig second (GetParam());
        ASSERT_TRUE (second.loaded());
        // The second instance is loaded but never prepared, so the state must restore without a
        // prepare.
        second.plugin().setState (state);
        const auto restored = second.stateValues();
        EXPECT_TRUE (restored == values) << restored.differenceTo (values);

        // What the host shows for each parameter is the same on both.
        first.plugin().setState (state);
        for (size_t p = 0; p < first.parameters().size(); ++p)
            EXPECT_EQ (second.parameters()[p]->getValue(), first.parameters()[p]->getValue())
                << first.parameters()[p]->getName (32);

        const auto again = second.plugin().getState();
        // Equal bytes are both expected and counted; sameBytes feeds the figure.
        EXPECT_TRUE (again == state) << "the restored instance gives other bytes (" << again.getSize() << " against "
                                     << state.getSize() << ")";
        EXPECT_TRUE (second.plugin().pluginChunk() == first.plugin().pluginChunk());
        sameBytes += again == state ? 1 : 0;
        ++rounds;
    }
    figure (format ("%d rounds (defaults, min, max, random): same values in all, same bytes in %d", rounds, sameBytes));
}

TEST_P (Every, DamagedAndForeignChunksChangeNothing)
{
    caseIs (9, "Random, truncated, oversized and other products' chunks");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    rig.prepare (48000.0, 512);
    juce::Random random (61);
    rig.setAllRandom (random);
    juce::AudioBuffer<float> block (rig.channels(), 512);
    block.clear();
    rig.process (block, 512);

    const auto valid = rig.plugin().pluginChunk();
    rig.plugin().setPluginChunk (valid); // the host's view of the parameters now matches the processor's
    const auto base = rig.stateValues();
    ASSERT_FALSE (base.values.empty());
    // The host-side value of every parameter before any bad chunk, so a chunk that moves what the
    // host shows is caught too.
    std::vector<float> hostBefore;
    for (auto* parameter : rig.parameters())
        hostBefore.push_back (parameter->getValue());

    struct Group
    {
        int fed = 0, changed = 0;
        std::string example;
    };
    std::map<std::string, Group> groups;
    std::vector<std::string> order;
    // Sets the chunk, then lists what changed in the plug-in's state values and in the host-side
    // values. Results are grouped by label in the order first seen. After a change, the valid
    // chunk goes back, so each chunk is judged from the same state, and a block is processed
    // either way.
    auto feed = [&] (const std::string& what, const juce::MemoryBlock& chunk)
    {
        rig.plugin().setPluginChunk (chunk);
        auto difference = base.differenceTo (rig.stateValues());
        for (size_t p = 0; p < rig.parameters().size(); ++p)
            if (rig.parameters()[p]->getValue() != hostBefore[p])
                difference += format ("host sees %s %.4f -> %.4f; ", rig.parameters()[p]->getName (32).toRawUTF8(),
                                      (double) hostBefore[p], (double) rig.parameters()[p]->getValue());
        if (groups.count (what) == 0)
            order.push_back (what);
        auto& group = groups[what];
        ++group.fed;
        if (! difference.empty())
        {
            // Only the first change in a group keeps an example: its size, the first 40 bytes at
            // most with zero bytes shown as dots, and the difference.
            if (group.changed++ == 0)
                group.example = format ("%d bytes (%s): ", (int) chunk.getSize(),
                                        juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()), (int) std::min<size_t> (chunk.getSize(), 40))
                                            .replaceCharacter (0, '.').toRawUTF8())
                                + difference;
            rig.plugin().setPluginChunk (valid); // back to the state under test
        }
        block.clear();
        rig.process (block, 512);
    };
    // Random bytes of the given size. A buffer that happens to start with the tag used by the
    // older-stream section below has its first byte changed, so random chunks stay out of that
    // accepted form.
    auto randomBytes = [&] (size_t size)
    {
        juce::MemoryBlock bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random.nextInt (256);
        if (size >= 4 && std::memcmp (bytes.getData(), "Vqlr", 4) == 0)
            bytes[0] = 'X';
        return bytes;
    };
    // Tag, a declared length, UTF-8 text and an optional trailing zero. The declared length is set
    // independently of the text, so headers that misstate the length can be built.
    auto binaryXml = [] (const juce::String& text, juce::uint32 declaredLength, bool terminate)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) declaredLength);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (terminate)
            out.writeByte (0);
        return out.getMemoryBlock();
    };

    // 17 sizes times 3 gives 51 random chunks, from empty up to 1 MiB.
    for (const size_t size : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 64, 100, 1000, 4096, 65536, 1 << 20 })
        for (int i = 0; i < 3; ++i)
            feed ("random", randomBytes (size));
    // Twenty chunks of 8 to 2007 bytes with the binary-XML tag in front and random bytes after it,
    // length field included.
    for (int i = 0; i < 20; ++i)
    {
        auto bytes = randomBytes (8 + (size_t) random.nextInt (2000));
        std::memcpy (bytes.getData(), "VC2!", 4);
        feed ("binary-XML header, random length and body", bytes);
    }

    const auto ownType = base.rootType;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
    ASSERT_NE (xml, nullptr);
    // The valid chunk's XML as one line of text with no declaration, for the rebuilt chunks below.
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    feed ("header with length 0", binaryXml (text, 0, true));
    feed ("header with a length far past the end", binaryXml (text, 0x7fffffffu, true));
    // A declared length 1000 bytes beyond the text, with no terminating zero.
    feed ("header with a length past the end", binaryXml (text, (juce::uint32) text.getNumBytesAsUTF8() + 1000, false));

    // For a 10000-byte chunk the step is 10000 / 2048 = 4, giving 2500 truncations; a chunk under
    // 2048 bytes is cut at every length.
    const auto step = std::max<size_t> (1, valid.getSize() / 2048);
    for (size_t length = 0; length < valid.getSize(); length += step)
        feed ("truncated", juce::MemoryBlock (valid.getData(), length));
    // The XML text is cut at the same step, and each cut gets a header whose length matches it, so
    // only the XML itself is broken.
    for (size_t length = 0; length < (size_t) text.getNumBytesAsUTF8(); length += std::max<size_t> (1, step))
        feed ("XML cut short", binaryXml (juce::String::fromUTF8 (text.toRawUTF8(), (int) length),
                                          (juce::uint32) length, true));

    // Oversized: a valid chunk with more behind it is still that chunk.
    {
        // The valid chunk followed by 1 MiB of random bytes, then by 64 KiB of zeros; both must
        // load as the valid chunk alone.
        auto longer = valid;
        longer.append (randomBytes (1 << 20).getData(), 1 << 20);
        feed ("valid chunk with 1 MB behind it", longer);
        juce::MemoryBlock zeros (1 << 16, true);
        auto padded = valid;
        padded.append (zeros.getData(), zeros.getSize());
        feed ("valid chunk with 64 KB of zeros behind it", padded);
    }

    // Other products' chunks, and near misses of our own root.
    std::vector<juce::String> roots;
    // Roots that other products' states use, except this product's own.
    for (const auto* type : stateTypes)
        if (ownType != type)
            roots.push_back (type);
    // Three near misses of this product's own root: lowercased, with an X appended, and with a
    // prefix.
    roots.push_back (ownType.toLowerCase());
    roots.push_back (ownType + "X");
    roots.push_back ("x:" + ownType);
    for (const auto& root : roots)
    {
        // Each foreign element carries a presetName and one PARAM per own parameter id,
        // alternating 0 and 1, so only the root tells it apart from a state this product would
        // accept.
        juce::XmlElement foreign (root);
        foreign.setAttribute ("presetName", "/elsewhere");
        int i = 0;
        for (const auto& [id, value] : base.values)
        {
            auto* param = foreign.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", (i++ % 2) == 0 ? 0.0 : 1.0);
        }
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (foreign, chunk);
        // Each root is fed twice: as binary XML and as plain text bytes.
        feed ("root " + root.toStdString(), chunk);
        const auto plain = foreign.toString();
        feed ("plain XML text, root " + root.toStdString(), juce::MemoryBlock (plain.toRawUTF8(), plain.getNumBytesAsUTF8()));
    }
    // The real chunk of every other built product, with random parameters pushed through one
    // 64-sample block first.
    for (const auto& other : TestHost::builtBundles())
        if (other.productName != productName())
        {
            Rig neighbour (other);
            ASSERT_TRUE (neighbour.loaded());
            neighbour.setAllRandom (random);
            juce::AudioBuffer<float> otherBlock (neighbour.channels(), 64);
            otherBlock.clear();
            neighbour.prepare (48000.0, 64);
            neighbour.process (otherBlock, 64);
            feed ("the chunk of " + other.productName.toStdString(), neighbour.plugin().pluginChunk());
        }

    // An older binary stream is an accepted form: it may change the values, but only into legal ones.
    int legacy = 0;
    // 10 sizes times 3 gives 30 older streams. They may change the state, so nothing is restored,
    // and they run after the grouped chunks, which are all checked against base.
    for (const size_t size : { 4, 5, 8, 9, 12, 20, 40, 64, 100, 300 })
        for (int i = 0; i < 3; ++i)
        {
            auto bytes = randomBytes (size);
            std::memcpy (bytes.getData(), "Vqlr", 4);
            SCOPED_TRACE (format ("older stream of %d random bytes", (int) size));
            rig.plugin().setPluginChunk (bytes);
            ++legacy;
            const auto after = rig.stateValues();
            // An accepted older stream keeps this product's root type, and every value stays
            // finite, non-empty and within 0 to 1 for the host.
            EXPECT_EQ (after.rootType, base.rootType);
            for (const auto& [id, value] : after.values)
                EXPECT_TRUE (std::isfinite (value.getDoubleValue()) && value.isNotEmpty()) << id << " = " << value;
            for (auto* parameter : rig.parameters())
                EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (32);
            OutputStats stats;
            SignalSource noise (Signal::noise, 48000.0, (juce::int64) size + i);
            rig.run (noise, 4800, 512, &stats);
            EXPECT_TRUE (stats.clean()) << stats.describe();
        }

    // Each group's changed count must be 0; kept adds up the chunks that left the state as it was.
    int fed = 0, kept = 0;
    std::string changedGroups;
    for (const auto& what : order)
    {
        const auto& group = groups[what];
        const auto detail = what + ": " + std::to_string (group.changed) + " of " + std::to_string (group.fed)
                            + " changed the state, the first one of " + group.example;
        EXPECT_EQ (group.changed, 0) << detail;
        fed += group.fed;
        kept += group.fed - group.changed;
        if (group.changed > 0)
            changedGroups += format ("%s%s: %d of %d", changedGroups.empty() ? "" : ", ", what.c_str(), group.changed, group.fed);
    }
    figure (format ("%d damaged or foreign chunks, %d left the state as it was%s%s; %d random older streams kept every "
                    "value legal; ",
                    fed, kept, changedGroups.empty() ? "" : "; changed it: ", changedGroups.c_str(), legacy)
            + realtime (rig));
}

TEST_P (Every, StateSetFromABackgroundThreadWhileAudioRuns)
{
    caseIs (10, "State set from a background thread while audio runs");
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    rig.prepare (48000.0, 512);
    juce::Random random (71);
    juce::AudioBuffer<float> block (rig.channels(), 512);

    std::vector<juce::MemoryBlock> states, chunks;
    // Eight random states, each taken both as the host state and as the plug-in's chunk, after one
    // block so the edits reach the processor.
    for (int k = 0; k < 8; ++k)
    {
        rig.setAllRandom (random);
        block.clear();
        rig.process (block, 512);
        states.push_back (rig.plugin().getState());
        chunks.push_back (rig.plugin().pluginChunk());
    }
    // Three chunks that must change nothing: the binary-XML tag alone, the first half of a valid
    // chunk, and 1000 zero bytes.
    const std::vector<juce::MemoryBlock> damaged { juce::MemoryBlock ("VC2!", 4), juce::MemoryBlock (chunks[0].getData(), chunks[0].getSize() / 2),
                                                   juce::MemoryBlock (1000, true) };

    std::atomic<bool> stateDone { false };
    // Each counter is written only by the function that owns it and read after runWhilePumping
    // returns.
    int sets = 0, damagedSets = 0, gets = 0;
    juce::int64 blocks = 0;
    runWhilePumping ({
        [&]
        {
            SignalSource noise (Signal::noise, 48000.0, 72);
            juce::AudioBuffer<float> audio (rig.channels(), 512);
            // Processes 512-sample blocks of noise with 200 µs pauses until the state function
            // sets stateDone.
            while (! stateDone.load())
            {
                noise.fill (audio, rig.channels(), 512);
                rig.process (audio, 512);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        },
        [&]
        {
            // Of the 200 iterations, 40 (i % 5 == 4) set a damaged chunk and the other 160 set one
            // of the eight states. Every tenth iteration also reads the state, 20 reads in all.
            for (int i = 0; i < 200; ++i)
            {
                if (i % 5 == 4)
                {
                    rig.plugin().setPluginChunk (damaged[(size_t) i % damaged.size()]);
                    ++damagedSets;
                }
                else
                    rig.plugin().setState (states[(size_t) i % states.size()]);
                ++sets;
                if (i % 10 == 0)
                {
                    [[maybe_unused]] const auto taken = rig.plugin().getState();
                    ++gets;
                }
            }
            // The last set is states.back(), taken in the same round as chunks.back(), which is
            // why the final values are compared with that chunk. 201 sets in all.
            rig.plugin().setState (states.back());
            ++sets;
            stateDone = true;
        } });

    EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
    EXPECT_LT (rig.stats.peak, outputBound);
    const auto final = rig.stateValues();
    const auto expected = Rig::valuesOf (chunks.back());
    EXPECT_TRUE (final == expected) << final.differenceTo (expected);
    figure (format ("%d sets (%d damaged) and %d gets from a background thread over %lld blocks; final state %s; ", sets,
                    damagedSets, gets, (long long) blocks, final == expected ? "exact" : "WRONG")
            + realtime (rig));
}

//==============================================================================
namespace
{
// An allocation of ours, for the attribution's own check.
[[gnu::noinline]] int allocateFromTheBattery (int size)
{
    auto* numbers = new int[(size_t) size];
    asm volatile ("" : : "g"(numbers) : "memory"); // the allocation escapes: it cannot be left out
    numbers[0] = size;
    const int first = numbers[0];
    delete[] numbers;
    return first;
}
} // namespace

TEST_P (Every, RealTimeSafetyOnTheAudioThread)
{
    caseIs (11, "Real-time safety: allocations of ours on the audio thread");
    // Under the sanitizers the counting hooks are missing; a figure is still written so the table
    // gets a row.
    if (! AllocationLedger::hooksAvailable())
    {
        figure ("allocations not counted in this build (sanitizers own malloc)");
        GTEST_SKIP() << "the counting hooks are off under the sanitizers";
    }

    // The attribution tells our frames from JUCE's, the SDK's and the standard library's.
    EXPECT_TRUE (isForeignSymbol ("_ZN4juce6StringC1EPKc"));
    EXPECT_TRUE (isForeignSymbol ("_ZNSt6vectorIiSaIiEE17_M_realloc_insertIJRKiEEEvN9__gnu_cxx17__normal_iteratorIPiS1_EEDpOT_"));
    EXPECT_TRUE (isForeignSymbol ("_ZNK9Steinberg3Vst9EditController8getStateEPNS_7IBStreamE"));
    EXPECT_TRUE (isForeignSymbol ("_ZZN4juce17JuceVST3Component7processERN9Steinberg3Vst11ProcessDataEENKUlvE_clEv"));
    EXPECT_TRUE (isForeignSymbol ("inflate"));
    EXPECT_FALSE (isForeignSymbol ("_ZN11DelayEngine7processEPKPfii"));
    EXPECT_FALSE (isForeignSymbol ("_ZNK16ProductProcessor17getMidiLearnIndexERKN4juce6StringE"));
    EXPECT_FALSE (isForeignSymbol ("_ZN12_GLOBAL__N_114relaxedStoreIfEEvRSt6atomicIT_ES2_"));
    {
        // The ledger sees allocations made on this thread only while observed, and counting is on
        // only inside the Scope.
        AllocationLedger ledger;
        AllocationLedger::observeOnThisThread (&ledger);
        {
            AllocationCounter::Scope counting;
            EXPECT_EQ (allocateFromTheBattery (100), 100);
        }
        AllocationLedger::observeOnThisThread (nullptr);
        // Attributed against the test executable, the allocation must be found as ours, and its
        // report must name allocateFromTheBattery.
        const auto found = ledger.attribute (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        EXPECT_GE (found.ours, 1);
        EXPECT_NE (found.oursReport.find ("allocateFromTheBattery"), std::string::npos) << found.oursReport;
    }

    // JUCE's wrapper on its own, its bypass switch on: whatever it allocates is not ours.
    Rig alone (GetParam());
    ASSERT_TRUE (alone.loaded());
    // The wrapper's own bypass parameter set to 1, so whatever shows up in this run comes from the
    // wrapper side.
    auto* wrapperBypass = alone.instance().getBypassParameter();
    ASSERT_NE (wrapperBypass, nullptr);
    alone.prepare (48000.0, 256);
    alone.plugin().setNormalised (*wrapperBypass, 1.0f);
    runWhilePumping ({ [&]
    {
        SignalSource noise (Signal::noise, 48000.0, 80);
        alone.run (noise, 48000, 256);
    } });
    // Attributed against the bundle's shared object, none of this run's allocations may be the
    // product's.
    const auto juceAlone = alone.ledger.attribute (sharedObjectOf (GetParam().bundle));
    EXPECT_EQ (juceAlone.ours, 0) << juceAlone.oursReport;

    // Everything at once: random block sizes with empty ones, automation from two threads, learnt
    // controllers, a NaN now and then, state set from a third thread.
    const int slots = learnEverySlotOf (GetParam());
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    rig.prepare (48000.0, 1024);
    // Taken once before the threads start; the third function sets this same state again every 20
    // ms.
    const auto chunk = rig.plugin().getState();
    std::atomic<bool> done { false };
    runWhilePumping ({
        [&]
        {
            juce::Random random (81);
            SignalSource noise (Signal::loudNoise, 48000.0, 82);
            juce::AudioBuffer<float> block (rig.channels(), 1024);
            juce::MidiBuffer midi;
            midi.ensureSize (8192);
            for (int b = 0; b < 1500; ++b)
            {
                // Block 0 and every tenth block after it are empty; the others hold 0 to 1024
                // samples.
                const int size = b % 10 == 0 ? 0 : random.nextInt (1025);
                rig.setAllRandom (random);
                midi.clear();
                addControllers (midi, slots, firstLearntController, size, random);
                noise.fill (block, rig.channels(), size);
                // A NaN lands on the last sample of channel 0 when b % 50 == 25 and the block is
                // not empty, at most 30 times in 1500 blocks.
                if (b % 50 == 25 && size > 0)
                    block.setSample (0, size - 1, std::numeric_limits<float>::quiet_NaN());
                rig.process (block, size, midi);
            }
            done = true;
        },
        [&]
        {
            juce::Random random (83);
            while (! done.load())
            {
                rig.setAllRandom (random);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        },
        [&]
        {
            while (! done.load())
            {
                rig.plugin().setState (chunk);
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        } });

    // max with 1 avoids dividing by zero when no process call was recorded.
    figure (format ("JUCE's wrapper alone (bypassed): %.2f allocs per call; ",
                    (double) juceAlone.juces / (double) std::max<juce::int64> (1, alone.ledger.processCalls()))
            + realtime (rig));
}

//==============================================================================
TEST_P (Every, FiftyCreateAndDestroyCycles)
{
    caseIs (15, "Lifecycle: 50 create/destroy cycles");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    OutputStats all;
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE (format ("cycle %d", cycle));
        Rig rig (GetParam());
        ASSERT_TRUE (rig.loaded());
        // Cycles 3, 10, 17 and so on (7 of the 50) are destroyed unprepared, and cycles 5, 12, 19
        // and so on (7 more) unprocessed. So 88.2 kHz and 192 kHz, at indices 3 and 5, are never
        // processed here.
        if (cycle % 7 == 3)
            continue; // destroyed without ever being prepared
        rig.prepare (allRates[cycle % 7], 256);
        if (cycle % 7 == 5)
            continue; // prepared, never processed
        SignalSource noise (Signal::noise, allRates[cycle % 7], cycle);
        rig.run (noise, 1024, 256);
        // Every fifth cycle sets the state back to itself after processing.
        if (cycle % 5 == 0)
            rig.plugin().setState (rig.plugin().getState());
        EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
        all.add (rig.stats);
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // The settings file must still hold initialized = 1 after 50 instances have come and gone.
    juce::PropertiesFile settings (TestHost::settingsFileOf (productName()), TestHost::settingsFileOptions());
    EXPECT_EQ (settings.getIntValue ("initialized"), 1) << "the settings file did not survive the cycles";
    figure (format ("50 cycles in %.0f ms (%.1f ms each); output finite: %s", elapsed, elapsed / 50.0, all.clean() ? "yes" : "NO"));
}

TEST_P (Every, TwoInstancesOnTwoThreads)
{
    caseIs (16, "Lifecycle: two instances processing at once on two threads");
    constexpr int blockSize = 256;
    // 750 blocks of 256 make 192000 samples, 4 s at 48 kHz.
    constexpr int blocks = 750; // 4 s at 48 kHz
    Rig steady (GetParam()), busy (GetParam()), alone (GetParam());
    ASSERT_TRUE (steady.loaded() && busy.loaded() && alone.loaded());
    for (auto* rig : { &steady, &busy, &alone })
        rig->prepare (48000.0, blockSize);

    // The steady one at its defaults beside a busy one under automation; then the same steady
    // input through a third instance with nothing beside it: both must give the same output.
    juce::AudioBuffer<float> steadyOut (steady.channels(), blockSize * blocks), aloneOut (alone.channels(), blockSize * blocks);
    // The same seed each time gives steady and alone identical input; their outputs are copied
    // into buffers as long as the whole run.
    auto drive = [&] (Rig& rig, juce::AudioBuffer<float>& out)
    {
        SignalSource noise (Signal::noise, 48000.0, 91);
        juce::AudioBuffer<float> block (rig.channels(), blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            noise.fill (block, rig.channels(), blockSize);
            rig.process (block, blockSize);
            for (int channel = 0; channel < rig.channels(); ++channel)
                out.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
        }
    };
    std::atomic<bool> steadyDone { false };
    // steady runs at its defaults while busy processes loud noise under random automation, until
    // steady is done.
    runWhilePumping ({ [&]
    {
        drive (steady, steadyOut);
        steadyDone = true;
    },
                       [&]
    {
        juce::Random random (92);
        SignalSource loud (Signal::loudNoise, 48000.0, 93);
        juce::AudioBuffer<float> block (busy.channels(), blockSize);
        while (! steadyDone.load())
        {
            busy.setAllRandom (random);
            loud.fill (block, busy.channels(), blockSize);
            busy.process (block, blockSize);
        }
    } });
    // alone runs afterwards with nothing beside it, as the reference for steady.
    runWhilePumping ({ [&] { drive (alone, aloneOut); } });

    double largestDifference = 0.0;
    for (int channel = 0; channel < steady.channels(); ++channel)
        for (int i = 0; i < steadyOut.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, (double) std::abs (steadyOut.getSample (channel, i) - aloneOut.getSample (channel, i)));
    EXPECT_TRUE (steady.stats.clean() && busy.stats.clean()) << steady.stats.describe() << "; " << busy.stats.describe();
    // The largest per-sample difference over all channels must be at most 1e-6.
    EXPECT_LE (largestDifference, 1.0e-6) << "one instance's output depends on what another instance does";
    figure (format ("4 s each on two threads; largest difference to the same input alone %.3g; ", largestDifference)
            + realtime (steady) + " / busy: " + realtime (busy));
}

TEST_P (Every, ReportedLatencyIsTheMeasuredDelay)
{
    caseIs (17, "Latency: reported equals measured (44.1 and 48 kHz)");
    std::string text;
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (format ("%.0f Hz", rate));
        Rig rig (GetParam());
        ASSERT_TRUE (rig.loaded());
        rig.prepare (rate, 512);
        // Dry only where the product has a mix: the delay of the signal path, not of an effect.
        auto* mix = rig.parameter ("Mix");
        if (mix != nullptr)
            rig.plugin().setNormalised (*mix, 0.0f);
        SignalSource silence (Signal::silence, rate);
        // Half a second of silence before the impulse.
        rig.run (silence, (juce::int64) rate / 2, 512);

        constexpr int impulseAt = 1000;
        const int length = (int) rate;
        juce::AudioBuffer<float> block (rig.channels(), 512), out (rig.channels(), length);
        // One second in 512-sample blocks, the last one shorter: 86 full blocks and 68 samples at
        // 44.1 kHz, 93 and 384 at 48 kHz.
        for (int start = 0; start < length; start += 512)
        {
            const int count = std::min (512, length - start);
            block.clear();
            // The impulse falls in the block starting at 512, at index 488, on every channel.
            if (impulseAt >= start && impulseAt < start + count)
                for (int channel = 0; channel < rig.channels(); ++channel)
                    block.setSample (channel, impulseAt - start, 1.0f);
            rig.process (block, count);
            for (int channel = 0; channel < rig.channels(); ++channel)
                out.copyFrom (channel, start, block, channel, 0, count);
        }
        const int loudestAt = TestHost::loudestSampleOf (out, 0);
        // An output peak at sample 1128 gives a measured delay of 128 samples.
        const int measured = loudestAt - impulseAt;
        const int reported = rig.instance().getLatencySamples();
        EXPECT_GT (std::abs (out.getSample (0, loudestAt)), 0.1f) << "the impulse did not come through";
        // A mismatch between measured and reported delay goes through expectNoFault under its own
        // name.
        expectNoFault ("unreported-latency", measured != reported,
                       format ("reported %d, measured %d: the host would misalign this plug-in by %d samples", reported,
                               measured, measured - reported));
        text += format ("%.0f Hz: reported %d, measured %d (peak %.3f)%s; ", rate, reported, measured,
                        (double) out.getSample (0, loudestAt), mix != nullptr ? ", Mix 0" : "");
    }
    figure (text);
}

// The tail a host reads: VST3 hands it over as a count of samples, which JUCE's host reads as a
// signed 32-bit int. A product's tail must come through at every rate, cut at most to the longest
// such a count holds; a tail that wraps round reads as none, and a host stops processing early.
// One below the cut follows the rate only as the product's filters do (a hundredth of it at most).
// And the tail covers what the product plays once 0.5 s of noise stops (at its defaults, 44.1 kHz),
// its latency and a block aside: a host that stops processing a silent track cuts nothing off.
TEST_P (Every, TailAsTheHostReadsIt)
{
    caseIs (18, "Tail as the host reads it (22.05 to 384 kHz), and what rings on");
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());

    double lowRateTail = -1.0;
    std::string text;
    for (const double rate : rates)
    {
        rig.prepare (rate, 512);
        const double read = rig.instance().getTailLengthSeconds();
        // The first rate is 22.05 kHz, where the count still holds 97391 s, so that reading is the
        // product's own tail.
        if (lowRateTail < 0.0)
            lowRateTail = read; // 22.05 kHz: a day still fits in the count
        // The longest tail, in seconds, that a signed 32-bit sample count holds at this rate: 5592
        // s at 384 kHz.
        const double longestCount = std::floor (2147483647.0 / rate);
        const double expected = std::min (lowRateTail, longestCount);
        // Slack of 1% of the tail applies only where the tail was not cut. A 2 s tail at 48 kHz
        // must read within 1/48000 + 0.02 s of 2.
        const double ownTolerance = lowRateTail < longestCount ? 0.01 * lowRateTail : 0.0;
        EXPECT_GE (read, 0.0);
        // A positive tail must stay positive at every rate, so a count that wrapped to zero or
        // below fails here.
        EXPECT_EQ (read > 0.0, lowRateTail > 0.0) << format ("%.0f Hz", rate);
        EXPECT_NEAR (read, expected, 1.0 / rate + ownTolerance) << format ("%.0f Hz", rate);
        text += format ("%.0f Hz: %.4g s; ", rate, read);
    }

    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    rig.prepare (rate, blockSize);
    // The tail at 44.1 kHz in samples, for comparison with the measured ring.
    const double reported = rig.instance().getTailLengthSeconds() * rate;
    const int latency = rig.instance().getLatencySamples();
    // Listens for 1.25 times the tail plus the latency and one second, capped at 20 s. A 2 s tail
    // with no latency gives 110250 + 44100 samples.
    const int listen = (int) std::min (reported * 1.25 + latency + rate, 20.0 * rate);
    const int ring = TestHost::ringAfterNoise (rig.plugin(), listen, blockSize);
    // The measured ring may exceed the reported tail by at most the latency plus one block.
    EXPECT_LE ((double) ring, reported + latency + blockSize) << "rings for " << ring << " samples";
    text += format ("rings %d samples at 44.1 kHz", ring);
    figure (text);
}

// One instance of every case per built bundle, named by testNameOf; the line after lets the binary
// pass with none built.
INSTANTIATE_TEST_SUITE_P (Built, Every, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (Every);
