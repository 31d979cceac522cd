// A right-button drag over a toggle or a picture button that has no MIDI-learn slot (so no menu
// opens to take the mouse): the control must end as it began, its parameter unchanged and not
// drawn pressed. The events come through a real window's peer, as the window system delivers
// them, so that the pointer is over the control while it drags (a button asks the mouse source).
#include "framework/controls/QuibbButton.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/controls/tests/XDisplay.h"

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
struct RightButtonDrag : ::testing::Test
{
    void SetUp() override
    {
        NEMBRA_NEEDS_X_DISPLAY();
        toggle.button.setButtonText ("white");
        toggle.attachToParameter (host.state, "bypass");
        picture.button.setClickingTogglesState (true);
        picture.attachToParameter (host.state, "sync");

        // In a corner of the screen, away from where other tests' menus open.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        window.setBounds (screen.getRight() - 120, screen.getBottom() - 70, 100, 50);
        toggle.setBounds (0, 0, 40, 40);
        picture.setBounds (50, 0, 40, 40);
        window.addAndMakeVisible (toggle);
        window.addAndMakeVisible (picture);
        window.addToDesktop (0);
        window.setVisible (true);
        runMessageLoop();
        ASSERT_NE (window.getPeer(), nullptr) << "the window did not reach the display";
    }

    ~RightButtonDrag() override { window.removeFromDesktop(); }

    // The mouse at `at` (the window's coordinates) with these buttons held, through the peer. The
    // pointer goes there too: the mouse source asks the display where it is.
    void mouseAt (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        juce::Desktop::setMousePosition (window.localPointToGlobal (at).roundToInt());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    // The right button pressed at `from` and dragged a few pixels over the control.
    juce::Point<float> pressAndDrag (juce::Point<float> from)
    {
        mouseAt (from, {});
        mouseAt (from, right);
        for (const float step : { 1.0f, 2.0f, 3.0f })
            mouseAt (from + juce::Point<float> (step, step), right);
        return from + juce::Point<float> (3.0f, 3.0f);
    }

    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

    ParameterHost host;
    juce::Component window;
    QuibbToggle toggle;
    QuibbButton picture;
};
} // namespace

TEST_F (RightButtonDrag, LeavesAToggleAndAPictureButtonAsTheyWere)
{
    ASSERT_FALSE (toggle.offersMidiLearnMenu());
    ASSERT_FALSE (picture.offersMidiLearnMenu());

    struct Case
    {
        const char* name;
        juce::Button& button;
        const char* parameterID;
        juce::Point<float> at;
    };
    const Case cases[] = {
        { "toggle", toggle.button, "bypass", { 20.0f, 20.0f } },
        { "picture button", picture.button, "sync", { 70.0f, 20.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float before = host.plainValue (c.parameterID);
        const bool wasOn = c.button.getToggleState();
        const auto releaseAt = pressAndDrag (c.at);
        EXPECT_NE (c.button.getState(), juce::Button::buttonDown) << "drawn pressed while the right button drags";
        mouseAt (releaseAt, {});
        EXPECT_NE (c.button.getState(), juce::Button::buttonDown) << "drawn pressed after the release";
        runMessageLoop();
        EXPECT_FLOAT_EQ (host.plainValue (c.parameterID), before);
        EXPECT_EQ (c.button.getToggleState(), wasOn);

        // The left button still clicks it.
        mouseAt (c.at, left);
        mouseAt (c.at, {});
        runMessageLoop();
        EXPECT_NE (c.button.getToggleState(), wasOn) << "a left click flips it";
        EXPECT_NE (host.plainValue (c.parameterID), before);
    }
}
