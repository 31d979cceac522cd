#include "products/spindra/NembraSpindraAudioProcessor.h"

#include "products/spindra/NembraSpindraAudioProcessorEditor.h"

#include <NembraSpindraInfo.h>

#include <cmath>

namespace
{
using Processor = NembraSpindraAudioProcessor;

constexpr ProductProcessor::Identity spindraIdentity { NembraSpindraInfo::name, "SpindraParams", 0.0 };

// The normalised distance of one mode: the parameter snaps n + 0.333 to the next whole mode, where
// n + 1/3 could land a rounding error short of it.
constexpr float modeStep = 0.333f;

// In MIDI-learn slot order (every parameter is learnable); the legacy stream stores them in it too.
// id, name, unit label, start, end, step, root degree, default, value text, text parse, change, kind
constexpr ParameterRow<Processor> parameterTable[] = {
    { "Depth", "Depth", "%", 0.0f, 200.0f, 2.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.params.depth.exchange (v * 0.01f); } },
    { "Rate", "Rate", "%", 0.0f, 200.0f, 2.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.params.rate.exchange (v * 0.01f); } },
    { "Mode", "Mode", " ", 0.0f, 3.0f, 1.0f, 0.0f, 2.0f, Processor::modeName, Processor::modeFromText,
      [] (Processor& p, float v) { p.engine.params.mode.exchange (v); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.params.mix.exchange (v * 0.01f); } },
    { "Stereo", "Stereo", "%", 0.0f, 100.0f, 1.0f, 0.0f, 77.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.params.stereo.exchange (v * 0.01f); } },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Processor& p, float v) { p.engine.params.bypassed.exchange (v == 0.0f); } },
    { "ModeUp", "ModeUp", " ", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.modeUpMoved (v); }, ParameterKind::meta },
    { "ModeDown", "ModeDown", " ", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.modeDownMoved (v); }, ParameterKind::meta },
};

constexpr const char* modeNames[] = { "OFF", "CHORUS", "ENSEMBLE", "TREMOLO" };
} // namespace

NembraSpindraAudioProcessor::NembraSpindraAudioProcessor() : EngineProcessor (spindraIdentity)
{
    addParameters (parameterTable, *this);
    completeConstruction();
}

juce::AudioProcessorEditor* NembraSpindraAudioProcessor::createEditor()
{
    return new NembraSpindraAudioProcessorEditor (*this);
}

//==============================================================================
juce::String NembraSpindraAudioProcessor::modeName (float value, int)
{
    // Half away from zero: 2.5 reads as 3. NaN and far-off values fail the test and read "err".
    if (! (value > -0.5f && value < 3.5f))
        return "err";
    return modeNames[std::lround (value)];
}

std::optional<float> NembraSpindraAudioProcessor::modeFromText (const juce::String& text)
{
    const auto typed = text.trimStart();
    const char* initials[] = { "o", "c", "e", "t" };
    for (int mode = 0; mode < 4; ++mode)
        if (typed.startsWithIgnoreCase (initials[mode]))
            return (float) mode;

    const auto number = numberInText (typed);
    if (! number)
        return std::nullopt; // names no mode
    return *number < 4.0f ? *number : 0.0f;
}

//==============================================================================
void NembraSpindraAudioProcessor::stepMode (float normalisedStep)
{
    auto* mode = parameters.getParameter ("Mode");
    if (mode == nullptr)
        return;

    const float n = mode->getValue();
    if (normalisedStep > 0.0f ? n < 1.0f : n > 0.0f)
    {
        mode->setValueNotifyingHost (n + normalisedStep);
        // A press the host made (automation, a controller mapped in the host) steps inside the host's
        // own callback, where the wrapper drops the notification above: the host hears it again.
        announceToHostLater (*mode);
    }
}

void NembraSpindraAudioProcessor::stepModeUp() { stepMode (modeStep); }
void NembraSpindraAudioProcessor::stepModeDown() { stepMode (-modeStep); }

bool NembraSpindraAudioProcessor::isPress (std::atomic<float>& lastSeen, float value)
{
    const bool wasReleased = lastSeen.exchange (value) <= 0.5f;
    return wasReleased && value > 0.5f && ! isRestoringState();
}

void NembraSpindraAudioProcessor::modeUpMoved (float value)
{
    if (isPress (lastModeUp, value))
        stepModeUp();
}

void NembraSpindraAudioProcessor::modeDownMoved (float value)
{
    if (isPress (lastModeDown, value))
        stepModeDown();
}

//==============================================================================
void NembraSpindraAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    readLegacyValues (input, parameterTable);
}
