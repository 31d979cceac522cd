// One touch of a control is one gesture for the host: every knob, toggle, button and box of the five
// editors, touched as the mouse and the keyboard touch it, reaches the host as one begin and one
// end around its edits, never a begin inside a begin. The log is what JUCE's plug-in wrappers
// hear of the processor and hand on to the host (beginEdit, performEdit, endEdit).
#include "framework/controls/QuibbButton.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/controls/tests/GestureChecks.h"
#include "framework/editor/ProductEditor.h"
#include "framework/processor/tests/Eventually.h"
#include "products/delay/NembraDelayAudioProcessorEditor.h"
#include "tests/EveryProduct.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using controls_test::HostEditLog;
using controls_test::mouseEventAt;
using namespace gesture_checks;
using every_product::products;

template <typename Control>
std::vector<Control*> everyControlOf (juce::Component& root)
{
    std::vector<Control*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* control = dynamic_cast<Control*> (child))
                found.push_back (control);
            walk (*child);
        }
    };
    walk (root);
    return found;
}

// The knob hears its slider's mouse after the slider itself, as JUCE calls a component's listeners.
void pressKnob (LabelKnob& knob, const juce::MouseEvent& e)
{
    knob.slider.mouseDown (e);
    knob.mouseDown (e);
}

void releaseKnob (LabelKnob& knob, const juce::MouseEvent& e)
{
    knob.slider.mouseUp (e);
    knob.mouseUp (e);
}

// Down at the centre, moved `pixels` up (down where negative) in `steps`, released there.
void dragKnob (LabelKnob& knob, float pixels, int steps, juce::ModifierKeys held)
{
    const auto mods = held.withFlags (juce::ModifierKeys::leftButtonModifier);
    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    pressKnob (knob, mouseEventAt (knob.slider, centre, mods, centre, 1));
    auto at = centre;
    for (int step = 1; step <= steps; ++step)
    {
        at = centre.translated (0.0f, -pixels * (float) step / (float) steps);
        const auto e = mouseEventAt (knob.slider, at, mods, centre, 1);
        knob.slider.mouseDrag (e);
        knob.mouseDrag (e);
    }
    releaseKnob (knob, mouseEventAt (knob.slider, at, held, centre, 1));
}

void wheelKnob (LabelKnob& knob, float deltaY)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    knob.slider.mouseWheelMove (mouseEventAt (knob.slider, centre, {}, centre, 0), wheel);
}

// Two presses, the second one a double-click. JUCE's slider opens a drag on each press and one more
// for the double-click's value. JUCE 7 hands a component the double-click after the second
// release; delivered while the second press is held, its drag opens inside the press's.
enum class DoubleClickArrives
{
    afterTheRelease,
    whileHeld
};

void doubleClickKnob (LabelKnob& knob, DoubleClickArrives arrives)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto centre = knob.slider.getLocalBounds().getCentre().toFloat();
    pressKnob (knob, mouseEventAt (knob.slider, centre, left, centre, 1));
    releaseKnob (knob, mouseEventAt (knob.slider, centre, {}, centre, 1));
    pressKnob (knob, mouseEventAt (knob.slider, centre, left, centre, 2));
    const auto release = mouseEventAt (knob.slider, centre, {}, centre, 2);
    if (arrives == DoubleClickArrives::whileHeld)
        knob.slider.mouseDoubleClick (release);
    releaseKnob (knob, release);
    if (arrives == DoubleClickArrives::afterTheRelease)
    {
        knob.slider.mouseDoubleClick (release);
        knob.mouseDoubleClick (release);
    }
}

void typeIntoKnob (LabelKnob& knob, const juce::String& text)
{
    knob.valueLabel.showEditor();
    auto* editor = knob.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    knob.valueLabel.hideEditor (false);
}

// A press and release on a button, delivered to the button and then to the control listening to it.
template <typename Control>
void clickButtonOf (Control& control)
{
    controls_test::pressDown (control);
    controls_test::release (control, { 2.0f, 2.0f });
}

// A product's processor, prepared, with its editor open at full size (closed before the processor),
// and what the host hears of it.
struct OpenedProduct
{
    explicit OpenedProduct (const every_product::ProductCase& product) : processor (product.make())
    {
        processor->prepareToPlay (44100.0, 256);
        editor.reset (processor->createEditor());
        if (editor != nullptr)
            editor->setSize (1200, 620);
    }

    std::unique_ptr<ProductProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    HostEditLog log { *processor };
};

class ControlGestures : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

// Each kind of touch on every knob: dragged, finely dragged (velocity mode, with the modifier that
// swaps to it), wheeled, double-clicked back to its default and typed into. Each starts with the
// parameter a quarter of its range away from the end its default is further from, and moves it
// towards the middle, so that every touch but the fine drag changes the value.
TEST_F (ControlGestures, EveryKnobTouchIsOneGesturePerPress)
{
    struct Touch
    {
        const char* what;
        std::vector<int> gestures; // edits inside each; -1: any number
        std::function<void (LabelKnob&, float towardsMiddle)> touch;
    };
    const Touch touches[] = {
        { "dragged", { -1 }, [] (LabelKnob& k, float d) { dragKnob (k, 80.0f * d, 4, {}); } },
        { "finely dragged", { -1 },
          [] (LabelKnob& k, float d) { dragKnob (k, 80.0f * d, 10, juce::ModifierKeys::ctrlModifier); } },
        { "wheeled", { 1 }, [] (LabelKnob& k, float d) { wheelKnob (k, 0.5f * d); } },
        // A gesture for each press; the double-click's value in a gesture of its own, or inside the
        // second press's when it arrives while that is held.
        { "double-clicked", { 0, 0, 1 },
          [] (LabelKnob& k, float) { doubleClickKnob (k, DoubleClickArrives::afterTheRelease); } },
        { "double-clicked, held", { 0, 1 }, [] (LabelKnob& k, float) { doubleClickKnob (k, DoubleClickArrives::whileHeld); } },
    };

    int knobs = 0;
    for (const auto& productCase : products)
    {
        OpenedProduct opened (productCase);
        ASSERT_NE (opened.editor, nullptr);
        auto& log = opened.log;

        for (auto* knob : everyControlOf<LabelKnob> (*opened.editor))
        {
            ++knobs;
            const auto id = knob->getComponentID();
            auto* parameter = opened.processor->parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << productCase.name << " " << id;
            const float start = parameter->getDefaultValue() < 0.5f ? 0.75f : 0.25f;
            const float towardsMiddle = start < 0.5f ? 1.0f : -1.0f;

            const auto startFresh = [&]
            {
                parameter->setValueNotifyingHost (start);
                log.lines.clear();
            };

            for (const auto& t : touches)
            {
                SCOPED_TRACE (juce::String (productCase.name) + " " + id + " " + t.what);
                startFresh();
                const auto before = parameter->getValue();
                t.touch (*knob, towardsMiddle);
                const auto heard = gesturesOf (log.lines, id.toStdString(), true);
                EXPECT_EQ (faultsOfAll (log.lines, id.toStdString()), std::vector<std::string>()) << joined (log.lines);
                ASSERT_EQ (heard.edits.size(), t.gestures.size()) << joined (log.lines);
                for (size_t g = 0; g < t.gestures.size(); ++g)
                {
                    if (t.gestures[g] < 0)
                        continue;
                    EXPECT_EQ (heard.edits[g], t.gestures[g]) << "gesture " << g << joined (log.lines);
                }
                if (std::string (t.what) == "dragged")
                {
                    EXPECT_NE (parameter->getValue(), before) << "the drag moved nothing";
                }
                if (std::string (t.what).rfind ("double-clicked", 0) == 0)
                {
                    EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << "the double-click's default";
                }
            }

            // Typed: the text of the value across the middle, as the parameter shows it.
            SCOPED_TRACE (juce::String (productCase.name) + " " + id + " typed");
            startFresh();
            const auto typed = parameter->getText (1.0f - start, 0);
            typeIntoKnob (*knob, typed);
            const auto heard = gesturesOf (log.lines, id.toStdString(), true);
            EXPECT_EQ (faultsOfAll (log.lines, id.toStdString()), std::vector<std::string>()) << joined (log.lines);
            EXPECT_EQ (heard.edits, std::vector<int> { 1 }) << joined (log.lines);
            EXPECT_EQ (parameter->getCurrentValueAsText(), typed);
        }
    }
    EXPECT_EQ (knobs, 30) << "every knob of the five editors";
}

// A toggle's click, a mode button's press (its rise and its fall) and the delay type picked from its
// box: one gesture each.
TEST_F (ControlGestures, EveryToggleClickButtonPressAndTypePickIsOneGesture)
{
    int toggles = 0, buttons = 0;
    for (const auto& productCase : products)
    {
        OpenedProduct opened (productCase);
        ASSERT_NE (opened.editor, nullptr);
        auto& log = opened.log;

        const auto expectOneGesture = [&] (const juce::String& id, int edits)
        {
            const auto heard = gesturesOf (log.lines, id.toStdString(), true);
            EXPECT_EQ (faultsOfAll (log.lines, id.toStdString()), std::vector<std::string>()) << joined (log.lines);
            EXPECT_EQ (heard.edits, std::vector<int> { edits }) << joined (log.lines);
        };

        for (auto* toggle : everyControlOf<QuibbToggle> (*opened.editor))
        {
            ++toggles;
            const auto id = toggle->getComponentID();
            auto* parameter = opened.processor->parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << productCase.name << " " << id;
            for (int click = 0; click < 2; ++click) // off and on again, or on and off
            {
                SCOPED_TRACE (juce::String (productCase.name) + " " + id + " click " + juce::String (click));
                log.lines.clear();
                const auto before = parameter->getValue();
                clickButtonOf (*toggle);
                expectOneGesture (id, 1);
                EXPECT_EQ (parameter->getValue(), 1.0f - before);
            }
        }

        for (auto* button : everyControlOf<QuibbButtonGate> (*opened.editor))
        {
            ++buttons;
            const auto id = button->getComponentID();
            SCOPED_TRACE (juce::String (productCase.name) + " " + id + " pressed");
            log.lines.clear();
            clickButtonOf (*button);
            expectOneGesture (id, 2); // the rise and the fall
            EXPECT_EQ (opened.processor->parameters.getParameter (id)->getValue(), 0.0f);
        }

        if (auto* delayEditor = dynamic_cast<NembraDelayAudioProcessorEditor*> (opened.editor.get()))
        {
            auto& box = delayEditor->delayTypeBox;
            auto* type = opened.processor->parameters.getParameter ("TapeMode");
            for (const int item : { 3, 6, 0 })
            {
                SCOPED_TRACE ("delay type picked: item " + juce::String (item));
                log.lines.clear();
                // As the box's menu hands on a pick: asynchronously.
                box.setSelectedItemIndex (item, juce::sendNotificationAsync);
                EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                {
                    look.equal (type->getValue(), (float) item / 6.0f) << "the type picked";
                    const auto heard = gesturesOf (log.lines, "TapeMode", true);
                    look.equal (heard.edits, std::vector<int> { 1 }) << joined (log.lines);
                    look.equal (faultsOfAll (log.lines, "TapeMode"), std::vector<std::string>());
                }));
            }
        }
    }
    // Each editor's Effect switch, the delay's Sync and the chorus's Stereo; Spindra's two mode
    // buttons.
    EXPECT_EQ (toggles, 7);
    EXPECT_EQ (buttons, 2);
}
