/*
 * Tests that a QuibbButtonGate holds its "bypass" parameter at 1 only while it is pressed and puts
 * it back to 0 on each release, and that a plain QuibbButton set to toggle keeps the state a click
 * leaves. GateTest builds a 40x40 gate with flat normal and pressed pictures, attaches it to the
 * host's "bypass" parameter and reads the value back through the host. ValueLog records each value
 * the parameter's listeners receive, so a test checks the exact run of changes and not only the
 * final value. Tests that set the parameter from the host run the message loop before they look at
 * the button.
 */
#include "framework/controls/QuibbButton.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
// Every value the parameter takes, in order, as its listeners hear it.
class ValueLog : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers on construction and unregisters on destruction, so the parameter must outlive the
    // log.
    explicit ValueLog (juce::AudioProcessorParameter& parameterToLog) : parameter (parameterToLog) { parameter.addListener (this); }
    ~ValueLog() override { parameter.removeListener (this); }

    std::vector<float> values;

private:
    // Keeps only the value; the parameter index is dropped and gesture start and end are not
    // recorded.
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
};

// Opaque and of one colour, so any pixel of the drawn picture, such as the gate's centre, tells
// which picture is showing.
juce::Image flat (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    image.clear (image.getBounds(), colour);
    return image;
}

class GateTest : public ::testing::Test
{
protected:
    GateTest()
    {
        gate.setSize (40, 40);
        gate.button.setClickingTogglesState (true);
        // Arguments in JUCE ImageButton order: the button is not resized to the picture, the
        // picture is scaled to the button with its proportions kept, and only the normal and the
        // down states get pictures.
        gate.button.setImages (false, true, true, flat (normalColour), 1.0f, {}, {}, 1.0f, {},
                               flat (pressedColour), 1.0f, {}, 0.0f);
        gate.attachToParameter (host.state, "bypass");
    }

    float value() const { return host.plainValue ("bypass"); }
    // Renders the whole gate and samples its middle, which lies inside the picture in either
    // state.
    juce::Colour centreColour() { return renderComponent (gate).getPixelAt (20, 20); }

    const juce::Colour normalColour { 0xff20a040 }, pressedColour { 0xff2040c0 };
    ParameterHost host;
    QuibbButtonGate gate;
};
} // namespace

TEST_F (GateTest, EveryPressIsOneRiseAndFallWhereverTheMouseIsReleased)
{
    EXPECT_EQ (gate.getName(), "Bypass");
    EXPECT_EQ (gate.getComponentID(), "bypass");
    EXPECT_EQ (gate.button.getBounds(), gate.getLocalBounds());

    ValueLog log (*host.state.getParameter ("bypass"));
    // A release at the centre, one far outside above and to the right, and one just off the left
    // edge; each must still bring the value back to 0.
    const juce::Point<float> releases[] = { { 20.0f, 20.0f }, { 300.0f, -80.0f }, { -5.0f, 39.0f } };
    for (const auto at : releases)
    {
        SCOPED_TRACE (at.toString());
        log.values.clear();
        pressDown (gate);
        EXPECT_FLOAT_EQ (value(), 1.0f) << "held";
        EXPECT_TRUE (gate.button.getToggleState());
        release (gate, at);
        EXPECT_FLOAT_EQ (value(), 0.0f) << "released";
        EXPECT_FALSE (gate.button.getToggleState());
        // Exactly one rise and one fall per press: no release path may skip the fall or send an
        // extra change.
        EXPECT_EQ (log.values, (std::vector<float> { 1.0f, 0.0f }));
    }
}

TEST_F (GateTest, APressOnAValueLeftAtOneStillRisesOnce)
{
    host.setPlain ("bypass", 1.0f); // a restored state, automation, a learnt switch still down
    runMessageLoop();
    ASSERT_TRUE (gate.button.getToggleState());

    ValueLog log (*host.state.getParameter ("bypass"));
    pressDown (gate);
    release (gate, { 20.0f, 20.0f });
    // The log starts after the host set 1, so the press is first heard as a drop to 0 and then a
    // fresh rise to 1.
    EXPECT_EQ (log.values, (std::vector<float> { 0.0f, 1.0f, 0.0f }));
}

TEST_F (GateTest, ARightClickLeavesTheParameterAlone)
{
    ValueLog log (*host.state.getParameter ("bypass"));
    pressDown (gate, juce::ModifierKeys::rightButtonModifier);
    release (gate, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    // Runs the loop so that a change posted for later would have reached the log before it is
    // checked empty.
    runMessageLoop();
    EXPECT_TRUE (log.values.empty());
    EXPECT_FALSE (gate.button.getToggleState());
}

TEST_F (GateTest, ShowsThePressedPictureWhileHeld)
{
    EXPECT_EQ (centreColour(), normalColour);
    pressDown (gate);
    EXPECT_EQ (centreColour(), pressedColour);
    // Even a release far outside the gate brings back the normal picture.
    release (gate, { 300.0f, 300.0f });
    EXPECT_EQ (centreColour(), normalColour);

    // A value of 1 from elsewhere shows as held too.
    host.setPlain ("bypass", 1.0f);
    runMessageLoop();
    EXPECT_EQ (centreColour(), pressedColour);
}

TEST (QuibbButton, AToggleKeepsItsStateAfterTheRelease)
{
    ParameterHost host;
    QuibbButton button;
    button.setSize (30, 30);
    button.button.setClickingTogglesState (true);
    // "sync" starts at 1, so the first click takes it to 0 and the second back to 1.
    button.attachToParameter (host.state, "sync"); // on by default
    EXPECT_TRUE (button.button.getToggleState());

    for (const float expected : { 0.0f, 1.0f })
    {
        pressDown (button);
        release (button, { 2.0f, 2.0f });
        EXPECT_FLOAT_EQ (host.plainValue ("sync"), expected);
    }
}
