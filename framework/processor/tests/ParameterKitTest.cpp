// The parameter kit: root-skewed ranges, the shared value texts, MetaParameter, the factories'
// MIDI-learn slots and refreshAllParameters.
#include "framework/processor/ParameterKit.h"
#include "framework/processor/ProductProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
//==============================================================================
// rootSkewedRange

struct RangeCase
{
    const char* what;
    float start, end, degree;
    bool rounded;
    float position;
    float value; // from the position, before snapping
};

// r the n-th root: value = (r(s) + (r(e) - r(s)) * p)^n; for n = 1/2, sqrt (s^2 + (e^2 - s^2) * p).
const RangeCase rangeCases[] = {
    { "delay Time at 0", 10.0f, 4000.0f, 2.0f, true, 0.0f, 10.0f },
    { "delay Time at 1", 10.0f, 4000.0f, 2.0f, true, 1.0f, 4000.0f },
    { "delay Time at 0.5", 10.0f, 4000.0f, 2.0f, true, 0.5f, 1102.5f },
    { "delay Time at its default", 10.0f, 4000.0f, 2.0f, true, 0.3195299f, 500.0f },
    { "crusher Bias, s = 0: e * p^3", 0.0f, 1.0f, 3.0f, false, 0.5f, 0.125f },
    { "chorus Time, s = 0: e * p^3", 0.0f, 25.0f, 3.0f, false, 0.2f, 0.2f },
    { "compressor Release at 0.5", 10.0f, 1000.0f, 3.0f, false, 0.5f,
      std::pow ((std::cbrt (10.0f) + 10.0f) * 0.5f, 3.0f) },
    { "crusher Rate at 0", 44.1f, 44100.0f, 4.0f, false, 0.0f, 44.1f },
    { "crusher Rate at 1", 44.1f, 44100.0f, 4.0f, false, 1.0f, 44100.0f },
    { "crusher Rate at 0.5", 44.1f, 44100.0f, 4.0f, false, 0.5f,
      std::pow ((std::pow (44.1f, 0.25f) + std::pow (44100.0f, 0.25f)) * 0.5f, 4.0f) },
    { "compressor Ratio, n = 1/2, at 0.25", 0.0f, 1.0f, 0.5f, false, 0.25f, 0.5f },
    { "compressor Ratio, n = 1/2, at 1", 0.0f, 1.0f, 0.5f, false, 1.0f, 1.0f },
};

TEST (RootSkewedRange, MapsPositionsToValuesAndBack)
{
    for (const auto& c : rangeCases)
    {
        SCOPED_TRACE (c.what);
        const auto range = rootSkewedRange (c.start, c.end, c.degree, c.rounded);
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_NEAR (range.convertFrom0to1 (c.position), c.value, std::abs (c.value) * 2.0e-5f + 1.0e-6f);
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.position, 2.0e-5f);
    }
}

TEST (RootSkewedRange, SnapsByClampingAndTheRoundedVariantRoundsHalfAwayFromZero)
{
    struct Case
    {
        float start, end, degree;
        bool rounded;
        float value, snapped;
    };
    const Case cases[] = {
        { 10.0f, 4000.0f, 2.0f, true, 1102.5f, 1103.0f },
        { 10.0f, 4000.0f, 2.0f, true, 1102.4f, 1102.0f },
        { 10.0f, 4000.0f, 2.0f, true, 5000.0f, 4000.0f },
        { 10.0f, 4000.0f, 2.0f, true, 3.2f, 10.0f },
        { 10.0f, 1000.0f, 3.0f, false, 1102.5f, 1000.0f },
        { 10.0f, 1000.0f, 3.0f, false, 12.75f, 12.75f },
        { 10.0f, 1000.0f, 3.0f, false, -4.0f, 10.0f },
        { 0.0f, 1.0f, 0.5f, false, 0.333f, 0.333f },
        { 0.0f, 1.0f, 0.5f, false, 1.5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto range = rootSkewedRange (c.start, c.end, c.degree, c.rounded);
        EXPECT_FLOAT_EQ (range.snapToLegalValue (c.value), c.snapped) << c.value << " in " << c.start << ".." << c.end;
    }
}

// A host that stores a parameter as its plain value and reads the position back must see the
// position it saved when it restores the project, not one a unit in the last place away: the
// position of a value the range gives is one that gives that value again.
TEST (RootSkewedRange, AValueItGivesReadsBackAsAPositionGivingTheSameValue)
{
    struct Case
    {
        const char* what;
        float start, end, degree;
        bool rounded;
    };
    const Case cases[] = {
        { "delay Time", 10.0f, 4000.0f, 2.0f, true },      { "crusher Bias", 0.0f, 1.0f, 3.0f, false },
        { "crusher Rate", 44.1f, 44100.0f, 4.0f, false }, { "chorus Rate", 0.0f, 10.0f, 3.0f, false },
        { "compressor Release", 10.0f, 1000.0f, 3.0f, false }, { "compressor Ratio", 0.0f, 1.0f, 0.5f, false },
    };
    juce::Random random (17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The parameter's own conversions, snapping included, as the host's edits meet them.
        const juce::AudioParameterFloat parameter (juce::ParameterID { "p", 1 }, "p",
                                                   rootSkewedRange (c.start, c.end, c.degree, c.rounded), c.start);
        int unsettled = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const float value = parameter.convertFrom0to1 (random.nextFloat());
            unsettled += parameter.convertFrom0to1 (parameter.convertTo0to1 (value)) != value ? 1 : 0;
        }
        EXPECT_EQ (unsettled, 0) << "of 20000 values";
    }
}

TEST (RootSkewedRange, GivesTheTimeParameterItsTypedValuesAndTexts)
{
    juce::AudioParameterFloat parameter (juce::ParameterID { "Time", 1 }, "Time", rootSkewedRange (10.0f, 4000.0f, 2.0f, true),
                                         500.0f, juce::AudioParameterFloatAttributes().withStringFromValueFunction (intValueToText));
    juce::AudioProcessorParameter& time = parameter; // as a host reaches it
    struct Case
    {
        const char* typed;
        float plain;
        const char* shown;
    };
    const Case cases[] = { { "5000", 4000.0f, "4000" }, { "3.2", 10.0f, "10" }, { "1103.4", 1103.0f, "1103" } };
    for (const auto& c : cases)
    {
        time.setValueNotifyingHost (time.getValueForText (c.typed));
        EXPECT_FLOAT_EQ (parameter.get(), c.plain) << c.typed;
        EXPECT_EQ (time.getText (time.getValue(), 0), c.shown) << c.typed;
    }
    EXPECT_NEAR (time.getDefaultValue(), 0.3195f, 1.0e-4f);
}

//==============================================================================
// Value texts

TEST (ValueTexts, IntValueToTextRoundsHalfAwayFromZero)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = { { 0.5f, "1" },   { -0.5f, "-1" },  { 2.4f, "2" },          { 2.5f, "3" },
                           { -2.5f, "-3" }, { 499.5f, "500" }, { 44100.0f, "44100" }, { -0.4f, "0" } };
    for (const auto& c : cases)
        EXPECT_EQ (intValueToText (c.value, 2), c.text) << c.value;
}

TEST (ValueTexts, OnOffTextSwitchesAtOneHalf)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = { { 0.49f, "Off" }, { 0.5f, "On" }, { 0.0f, "Off" }, { 1.0f, "On" }, { -1.0f, "Off" } };
    for (const auto& c : cases)
        EXPECT_EQ (onOffText (c.value, 1), c.text) << c.value;
}

// What an on/off parameter shows reads back as that value, however it is typed; a number reads as
// a number; a text that names neither state names nothing.
TEST (ValueTexts, OnOffTextsReadBackInAnyLetterCaseAndSpacing)
{
    struct Case
    {
        const char* typed;
        std::optional<float> value;
    };
    const Case cases[] = {
        { "Off", 0.0f }, { "On", 1.0f },   { "off", 0.0f },  { "ON", 1.0f },   { " oN ", 1.0f }, { "O f f", 0.0f },
        { "oFF\t", 0.0f }, { "1", 1.0f },  { "0", 0.0f },    { "0.7", 0.7f },  { "-2", -2.0f },
        { "", std::nullopt }, { "of", std::nullopt }, { "onn", std::nullopt }, { "yes", std::nullopt },
        { "Effect On", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (onOffFromText (c.typed), c.value) << '"' << c.typed << '"';
}

TEST (ValueTexts, TypedNameIndexIgnoresLetterCaseAndSpacingOnly)
{
    const char* names[] = { "Tape Delay", "BBD 1024", "1/8 T" };
    const auto nameOf = [] (const char* name) { return name; };
    struct Case
    {
        const char* typed;
        std::optional<int> index;
    };
    const Case cases[] = { { "Tape Delay", 0 },      { "tapedelay", 0 },     { "  TAPE   DELAY ", 0 },
                           { "bbd1024", 1 },         { "1/8t", 2 },          { "1/8 T", 2 },
                           { "Tape", std::nullopt }, { "BBD 102", std::nullopt }, { "", std::nullopt },
                           { "Tape-Delay", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ (typedNameIndex (c.typed, names, nameOf), c.index) << '"' << c.typed << '"';
}

TEST (ValueTexts, DecimalsValueToTextWritesExactlyTheGivenDecimals)
{
    struct Case
    {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = { { 2.96f, 2, "2.96" }, { 0.5f, 3, "0.500" }, { 100.0f, 1, "100.0" },
                           { 1.0f / 3.0f, 2, "0.33" }, { 2.0f, 2, "2.00" }, { 0.0f, 3, "0.000" } };
    for (const auto& c : cases)
        EXPECT_EQ (decimalsValueToText (c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

//==============================================================================
// MetaParameter

TEST (MetaParameterTest, ReportsItselfAsAMetaParameterAndOtherwiseIsTheFloatItWasBuiltAs)
{
    const auto attributes = juce::AudioParameterFloatAttributes().withLabel ("ms").withStringFromValueFunction (intValueToText);
    const auto metaParameter = makeMetaParameter (juce::ParameterID { "Sync", 1 }, "Sync",
                                                  juce::NormalisableRange<float> (0.0f, 8.0f, 1.0f), 2.0f, attributes);
    juce::AudioParameterFloat plainParameter (juce::ParameterID { "Sync", 1 }, "Sync",
                                              juce::NormalisableRange<float> (0.0f, 8.0f, 1.0f), 2.0f, attributes);
    juce::RangedAudioParameter* meta = metaParameter.get();
    juce::RangedAudioParameter& plain = plainParameter;

    EXPECT_TRUE (meta->isMetaParameter());
    EXPECT_FALSE (plain.isMetaParameter());
    EXPECT_EQ (meta->getParameterID(), "Sync");
    EXPECT_EQ (metaParameter->getVersionHint(), 1);
    EXPECT_EQ (meta->getLabel(), "ms");
    EXPECT_FLOAT_EQ (meta->getDefaultValue(), plain.getDefaultValue());
    EXPECT_EQ (meta->getNumSteps(), plain.getNumSteps());
    EXPECT_EQ (meta->getText (0.5f, 0), "4");
}

//==============================================================================
// The factories on a processor of the framework: a small product with a "Bool" parameter.

struct Call
{
    std::string id;
    float value;
    bool operator== (const Call& other) const { return id == other.id && value == other.value; }
};

class KitProcessor final : public ProductProcessor
{
public:
    static constexpr Identity kitIdentity { "Nembra Kit Test", "KitParams", 0.0 };

    // beforeCompleting runs between the parameters and the rest of the construction.
    explicit KitProcessor (const std::function<void()>& beforeCompleting = {}) : ProductProcessor (kitIdentity)
    {
        addParameter ("Gain", "Gain", "dB", { -12.0f, 12.0f, 1.0f }, 3.0f, {}, {}, recorder ("Gain"));
        addParameter ("Hold", "Hold", "Bool", { 0.0f, 1.0f, 1.0f }, 1.0f, onOffText, {}, recorder ("Hold"));
        addMetaParameter ("Mode", "Mode", " ", { 0.0f, 4.0f, 1.0f }, 2.0f, {}, {}, recorder ("Mode"));
        addParameter ("Time", "Time", "ms", rootSkewedRange (10.0f, 4000.0f, 2.0f, true), 500.0f, intValueToText, {},
                      recorder ("Time"));
        if (beforeCompleting)
            beforeCompleting();
        parametersBeforeCompleting = getParameters().size();
        callsBeforeCompleting = calls.size();
        completeConstruction();
    }

    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override { dispatchMidiLearn (midi); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void readLegacyState (juce::InputStream&) override {}

    std::vector<Call> calls;
    int parametersBeforeCompleting = -1;
    size_t callsBeforeCompleting = 0;

private:
    ChangeFunction recorder (const char* id)
    {
        return [this, id] (float value) { calls.push_back ({ id, value }); };
    }
};

class ParameterFactories : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    KitProcessor processor;
};

TEST_F (ParameterFactories, BuildVersionedGenericFloatParametersInTableOrder)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* label;
        float defaultPlain;
        bool meta;
        const char* defaultText;
    };
    const Case cases[] = {
        { "Gain", "Gain", "dB", 3.0f, false, "3" },
        { "Hold", "Hold", "Bool", 1.0f, false, "On" },
        { "Mode", "Mode", " ", 2.0f, true, "2" },
        { "Time", "Time", "ms", 500.0f, false, "500" },
    };
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (cases));
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (parameter, nullptr) << "every parameter is a float parameter";
        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getLabel(), c.label);
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ (parameter->get(), c.defaultPlain);
        EXPECT_EQ (parameter->isMetaParameter(), c.meta);
        EXPECT_EQ (parameters[i]->getText (parameters[i]->getDefaultValue(), 0), c.defaultText);
        EXPECT_TRUE (processor.parameters.state.getChildWithProperty ("id", c.id).isValid())
            << "kept in the state tree";
    }
}

// The factories describe; the tree is made once, with every parameter, when the construction
// completes, and only then may a change function run (it may use what the product's constructor
// sets up after its factory calls).
TEST_F (ParameterFactories, MakeTheTreeWholeWhenTheConstructionCompletes)
{
    EXPECT_EQ (processor.parametersBeforeCompleting, 0);
    EXPECT_EQ (processor.callsBeforeCompleting, 0u);
    EXPECT_EQ (processor.getParameters().size(), 4);
    EXPECT_TRUE (processor.parameters.state.hasType ("KitParams"));
    EXPECT_EQ (processor.parameters.state.getNumChildren(), 4);
}

TEST_F (ParameterFactories, GiveEveryParameterButTheBoolOneAMidiLearnSlotInTableOrder)
{
    EXPECT_EQ (processor.midiMap.size(), 3);
    EXPECT_EQ (processor.midiParamIDs, (std::vector<juce::String> { "Gain", "Mode", "Time" }));
    EXPECT_EQ (processor.midiParamLabels, (std::vector<juce::String> { "dB", " ", "ms" }));

    struct Case
    {
        const char* id;
        int slot;
    };
    const Case cases[] = { { "Gain", 0 }, { "Hold", -1 }, { "Mode", 1 }, { "Time", 2 } };
    for (const auto& c : cases)
        EXPECT_EQ (processor.getMidiLearnIndex (c.id), c.slot) << c.id;
}

// What a learnt controller announces to a parameter's listeners (the host wrapper among them).
struct AnnouncementRecorder final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float value) override { heard.push_back ({ std::to_string (index), value }); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<Call> heard;
};

TEST_F (ParameterFactories, ControllerOfASlotPastTheBoolParameterReachesThatSlotsParameter)
{
    AnnouncementRecorder recorder;
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&recorder);

    processor.midiMap.set (1, 7); // slot 1 is Mode, parameter 2: the Bool parameter before it has no slot
    juce::AudioBuffer<float> audio (2, 16);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    processor.processBlock (audio, midi);

    EXPECT_EQ (recorder.heard, (std::vector<Call> { { "2", 1.0f } }));
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&recorder);
}

TEST_F (ParameterFactories, ChangeCallbackReceivesThePlainValueOnTheChangingThread)
{
    processor.calls.clear();
    auto* gain = processor.parameters.getParameter ("Gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-7.0f));

    std::thread other ([&] { processor.parameters.getParameter ("Time")->setValueNotifyingHost (1.0f); });
    other.join();

    EXPECT_EQ (processor.calls, (std::vector<Call> { { "Gain", -7.0f }, { "Time", 4000.0f } }));
}

TEST_F (ParameterFactories, RefreshHandsEveryCurrentValueToItsCallbackChangedOrNot)
{
    processor.calls.clear();
    processor.refreshAllParameters();
    const std::vector<Call> defaults { { "Gain", 3.0f }, { "Hold", 1.0f }, { "Mode", 2.0f }, { "Time", 500.0f } };
    EXPECT_EQ (processor.calls, defaults);

    // The parameter tree calls a listener only on a change; a refresh calls each one regardless.
    processor.calls.clear();
    processor.refreshAllParameters();
    EXPECT_EQ (processor.calls, defaults);

    auto* mode = processor.parameters.getParameter ("Mode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (4.0f));
    processor.calls.clear();
    processor.refreshAllParameters();
    EXPECT_EQ (processor.calls,
               (std::vector<Call> { { "Gain", 3.0f }, { "Hold", 1.0f }, { "Mode", 4.0f }, { "Time", 500.0f } }));
}
} // namespace

// A host may run the message loop while a plug-in is being built, and the parameter tree's timer
// may fire before the tree exists: that write reaches no child, yet marks every parameter as
// written. Each parameter must still appear in the tree with its value.
TEST (ParameterKitTree, KeepsEveryValueWhenMessagesRanBeforeTheConstructionCompleted)
{
    juce::ScopedJuceInitialiser_GUI juce;
    KitProcessor processor ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (250); });

    const auto tree = processor.parameters.copyState();
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
        ASSERT_TRUE (child.hasProperty ("value")) << ranged->getParameterID();
        EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), ranged->convertFrom0to1 (ranged->getValue()));
    }
}

//==============================================================================
// A product's parameters from a table of rows, and its older stream read in the table's order or
// its own: what each row's range, texts, kind and change callback make of the parameter.
namespace
{
struct TableTarget
{
    float gain = 0.0f, time = 0.0f, mode = 0.0f;
};

juce::String percentText (float value, int) { return juce::String (juce::roundToInt (value)) + " per cent"; }
std::optional<float> halfOfTyped (const juce::String& text) { return text.getFloatValue() * 0.5f; }

constexpr ParameterRow<TableTarget> tableRows[] = {
    { "Gain", "Gain", "dB", -12.0f, 12.0f, 0.5f, 0.0f, 3.0f, nullptr, nullptr,
      [] (TableTarget& t, float v) { t.gain = v; } },
    { "Time", "Time", "ms", 10.0f, 4000.0f, 0.0f, 2.0f, 500.0f, intValueToText, nullptr,
      [] (TableTarget& t, float v) { t.time = v; }, ParameterKind::plain, true },
    { "Mode", "Mode", "%", 0.0f, 100.0f, 0.0f, 3.0f, 20.0f, percentText, halfOfTyped,
      [] (TableTarget& t, float v) { t.mode = v; }, ParameterKind::meta },
};

class TableProcessor final : public ProductProcessor
{
public:
    static constexpr Identity tableIdentity { "Nembra Table Test", "TableParams", 0.0 };

    TableProcessor() : ProductProcessor (tableIdentity)
    {
        addParameters (tableRows, target);
        completeConstruction();
    }

    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void readLegacyState (juce::InputStream& input) override
    {
        if (inOwnOrder)
            readLegacyValues (input, { "Mode", "Gain" });
        else
            readLegacyValues (input, tableRows);
    }

    TableTarget target;
    bool inOwnOrder = false;
};
} // namespace

TEST (ParameterTable, EachRowMakesItsParameter)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TableProcessor processor;
    struct Case
    {
        const char* id;
        float normalised;
        float plain;      // at that position
        const char* text; // of that position
        bool meta;
        const char* typed;
        float typedPlain;
    };
    const Case cases[] = {
        // Linear in steps of 0.5, JUCE's own texts (one decimal for the step) and parse.
        { "Gain", 0.5f, 0.0f, "0.0", false, "-3.7", -3.5f },
        // Square-root travel, whole milliseconds: (sqrt 10 + sqrt 4000)^2 / 4 = 1102.5, rounded.
        { "Time", 0.5f, 1103.0f, "1103", false, "250", 250.0f },
        // Cube-root travel, the row's own text and parse, a meta-parameter: 100 * 0.75^3.
        { "Mode", 0.75f, 42.1875f, "42 per cent", true, "50", 25.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->convertFrom0to1 (c.normalised), c.plain, 1.0e-3f);
        EXPECT_EQ (parameter->getText (c.normalised, 0), c.text);
        EXPECT_EQ (parameter->isMetaParameter(), c.meta);
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.typed)), c.typedPlain, 1.0e-3f);
    }

    // Each change callback hands its row's plain value to the target.
    for (const auto& [id, plain] : { std::pair ("Gain", -6.0f), std::pair ("Time", 40.0f), std::pair ("Mode", 90.0f) })
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
    EXPECT_FLOAT_EQ (processor.target.gain, -6.0f);
    EXPECT_FLOAT_EQ (processor.target.time, 40.0f);
    EXPECT_FLOAT_EQ (processor.target.mode, 90.0f);
}

// Typed text that holds no number leaves a parameter where it is, as the host's text field and a
// knob's label hand it over (JUCE's parse reads it as 0); a row's own parser decides for itself.
TEST (ParameterTable, TypedTextWithNoNumberLeavesTheParameterWhereItIs)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TableProcessor processor;
    struct Case
    {
        const char* id;
        const char* typed;
        float plain; // from Gain 5, Time 1600, Mode 60
    };
    const Case cases[] = {
        { "Gain", "abc", 5.0f },    { "Gain", "", 5.0f },    { "Gain", "dB", 5.0f },  { "Gain", "-", 5.0f },
        { "Time", ",", 1600.0f },   { "Time", " ", 1600.0f }, { "Time", "inf", 1600.0f }, { "Time", "nan", 1600.0f },
        { "Gain", "-3.7", -3.5f },  { "Gain", "x5", 0.0f }, // a number that does not lead reads 0, as before
        { "Time", "250 ms", 250.0f },
        { "Mode", "abc", 0.0f }, // its own parser: half of JUCE's 0
    };
    const std::pair<const char*, float> startValues[] = { { "Gain", 5.0f }, { "Time", 1600.0f }, { "Mode", 60.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed \"" + c.typed + "\"");
        for (const auto& [id, plain] : startValues)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        }
        juce::AudioProcessorParameter& parameter = *processor.parameters.getParameter (c.id); // as a host reaches it
        parameter.setValueNotifyingHost (parameter.getValueForText (c.typed));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.plain);
    }
}

TEST (ParameterTable, TheOlderStreamIsReadInTheTablesOrderOrTheProductsOwn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        bool inOwnOrder;
        std::vector<float> stored;
        float gain, time, mode;
    };
    const Case cases[] = {
        { false, { 6.0f, 900.0f, 30.0f }, 6.0f, 900.0f, 30.0f },
        { false, { -2.0f }, -2.0f, 10.0f, 0.0f }, // ended early: 0 for the rest, clamped to the range
        { true, { 30.0f, 6.0f }, 6.0f, 500.0f, 30.0f }, // Mode then Gain; Time keeps its value
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inOwnOrder ? "own order, " : "table order, ") + juce::String ((int) c.stored.size()));
        TableProcessor processor;
        processor.inOwnOrder = c.inOwnOrder;
        juce::MemoryOutputStream stream;
        for (const float value : c.stored)
            stream.writeFloat (value);
        juce::MemoryInputStream input (stream.getData(), stream.getDataSize(), false);
        processor.readLegacyState (input);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("Gain")->load(), c.gain);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("Time")->load(), c.time);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("Mode")->load(), c.mode);
    }
}
