// The mouse on a hosted editor, as a user moves it: what the host hears of the plug-in's
// parameters while a knob and a switch are touched.
#include "framework/controls/tests/GestureChecks.h"
#include "framework/controls/tests/HostEditLog.h"
#include "tests/host/ProductChecks.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace gesture_checks;
using Mouse = TestHost::HostedEditor::Mouse;

class EveryEditor : public ::testing::TestWithParam<TestHost::Bundle>
{
};

// A hosted plug-in's parameters by their names, for the log of what the host hears (their IDs
// are the host's numbers).
controls_test::HostEditLog::NameOf namesIn (TestHost::Plugin& plugin)
{
    return [&plugin] (juce::AudioProcessorParameter& parameter) { return plugin.info (parameter).name; };
}

// A bundle loaded and prepared, its editor open and painted (the pointer lands on what it shows).
struct Hosted
{
    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor; // destroyed before its plug-in
};

Hosted openAndPainted (const juce::File& bundle)
{
    Hosted hosted;
    hosted.plugin = TestHost::loadOrFail (bundle);
    if (hosted.plugin == nullptr)
        return hosted;
    hosted.plugin->prepare (44100.0, 512);
    hosted.editor = hosted.plugin->openEditor();
    if (hosted.editor == nullptr)
        return hosted;
    EXPECT_TRUE (TestHost::grabUntil (*hosted.editor, [] (const juce::Image& shown, nembra_test::Look& look)
                                      { look.that (TestHost::coloursIn (shown, 3) > 20u) << "painted"; }));
    return hosted;
}
} // namespace

// Every product's main knob (its centre at (600, 240) of the canvas in all five) clicked, dragged,
// wheeled, double-clicked back to its default and finely dragged (Control held: the knob's velocity
// mode), and the Effect switch clicked off and on again: one gesture for each press, none inside
// another. The knob moves away from the end its default is nearer. JUCE 7 hands a component the
// double-click after the second release, so its value comes in a gesture of its own. Presses of
// separate touches lie apart (JUCE counts two presses at one spot as a double-click).
TEST_P (EveryEditor, TouchesReachTheHostAsOneGestureEachAndNoneInsideAnother)
{
    NEMBRA_NEEDS_X_DISPLAY();
    ASSERT_NE (std::getenv ("NEMBRA_OWN_DISPLAY"), nullptr) << "no display of its own for the pointer";

    const auto hosted = openAndPainted (GetParam().bundle);
    ASSERT_NE (hosted.editor, nullptr);
    auto& plugin = hosted.plugin;
    auto& editor = hosted.editor;

    const double scale = editor->bounds().getWidth() / 1200.0;
    const auto at = [scale] (double x, double y)
    { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
    const auto knob = at (600.0, 240.0);
    const auto effect = at (1165.0, 529.0);
    controls_test::HostEditLog log (plugin->instance(), namesIn (*plugin));

    // What the host heard since the touch, checked until it holds: one gesture per entry of
    // `edits`, each with that many edits (oneOrMore, anyNumber), for the parameter named.
    constexpr int oneOrMore = -1, anyNumber = -2;
    const auto heardAsGestures = [&] (const juce::String& name, const std::vector<int>& edits)
    {
        return nembra_test::eventually ([&] (nembra_test::Look& look)
        {
            const auto heard = gesturesOf (log.lines, name.toStdString(), true);
            look.equal (faultsOfAll (log.lines, name.toStdString()), std::vector<std::string>()) << joined (log.lines);
            look.equal (heard.edits.size(), edits.size()) << "gestures" << joined (log.lines);
            for (size_t g = 0; g < edits.size() && g < heard.edits.size(); ++g)
                look.that (edits[g] == anyNumber || (edits[g] == oneOrMore ? heard.edits[g] > 0 : heard.edits[g] == edits[g]))
                    << "edits in gesture " << g << joined (log.lines);
        });
    };
    const auto click = [&] (juce::Point<int> where)
    {
        editor->sendMouse (Mouse::press, where);
        editor->sendMouse (Mouse::release, where);
    };

    // A click without a move: the knob's parameter hears one gesture and no edit.
    click (knob.translated (0, -25));
    juce::String knobParameter;
    EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        look.that (log.lines.size() == 2 && log.lines[0].rfind ("begin ", 0) == 0) << "a click" << joined (log.lines);
        if (! log.lines.empty())
            knobParameter = log.lines[0].substr (log.lines[0].find (' ') + 1);
        look.equal (log.lines, std::vector<std::string> { "begin " + knobParameter.toStdString(), "end " + knobParameter.toStdString() });
    }));
    auto* parameter = plugin->parameter (knobParameter);
    ASSERT_NE (parameter, nullptr) << knobParameter.toStdString();
    const int up = plugin->info (*parameter).defaultValue < 0.5f ? 1 : -1;

    const auto drag = [&] (juce::Point<int> from, bool controlHeld)
    {
        editor->sendMouse (Mouse::press, from, controlHeld);
        for (int step = 1; step <= 4; ++step)
            editor->sendMouse (Mouse::move, from.translated (0, -15 * up * step), controlHeld);
        editor->sendMouse (Mouse::release, from.translated (0, -60 * up), controlHeld);
    };

    struct Touch
    {
        const char* what;
        std::function<void()> touch;
        juce::String parameter;
        std::vector<int> edits;
    };
    const Touch touches[] = {
        { "the knob dragged", [&] { drag (knob.translated (-30, 20 * up), false); }, knobParameter, { oneOrMore } },
        { "the knob wheeled", [&] { editor->sendMouse (up > 0 ? Mouse::wheelUp : Mouse::wheelDown, knob.translated (0, 20)); },
          knobParameter, { 1 } },
        { "the knob double-clicked", [&] { click (knob); click (knob); }, knobParameter, { 0, 0, 1 } },
        { "the knob finely dragged", [&] { drag (knob.translated (30, 20 * up), true); }, knobParameter, { anyNumber } },
        { "the Effect switch clicked", [&] { click (effect); }, "Effect", { 1 } },
        { "the Effect switch clicked again", [&] { click (effect); }, "Effect", { 1 } },
    };
    for (const auto& t : touches)
    {
        SCOPED_TRACE (t.what);
        log.lines.clear();
        t.touch();
        EXPECT_TRUE (heardAsGestures (t.parameter, t.edits));
        if (juce::String (t.what).contains ("double-clicked"))
        {
            EXPECT_EQ (plugin->getNormalised (*parameter), plugin->info (*parameter).defaultValue) << "the default";
        }
    }

    EXPECT_EQ (plugin->getNormalised (*plugin->parameter ("Effect")), 1.0f) << "off and on again";
}

// Spindra's mode buttons are held from press to release: the rise and the fall of a press are
// one gesture, and Mode steps once.
TEST (SpindraEditorPointer, AModeButtonPressIsOneGestureWithItsRiseAndFall)
{
    NEMBRA_NEEDS_X_DISPLAY();
    ASSERT_NE (std::getenv ("NEMBRA_OWN_DISPLAY"), nullptr) << "no display of its own for the pointer";
    const auto bundle = TestHost::bundleFor ("Nembra Spindra");
    if (! bundle.exists())
        GTEST_SKIP() << "Nembra Spindra is not built";

    const auto hosted = openAndPainted (bundle);
    ASSERT_NE (hosted.editor, nullptr);
    auto& plugin = hosted.plugin;
    auto& editor = hosted.editor;
    const double scale = editor->bounds().getWidth() / 1200.0;
    const auto modeDown = juce::Point<int> (juce::roundToInt (456.0 * scale), juce::roundToInt (408.0 * scale));
    auto* mode = plugin->parameter ("Mode");
    ASSERT_NE (mode, nullptr);
    const auto modeBefore = plugin->getNormalised (*mode);
    ASSERT_GT (modeBefore, 0.0f) << "a step down to take";

    controls_test::HostEditLog log (plugin->instance(), namesIn (*plugin));
    editor->sendMouse (Mouse::press, modeDown);
    editor->sendMouse (Mouse::release, modeDown);
    EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        const auto heard = gesturesOf (log.lines, "ModeDown", true);
        look.equal (heard.edits, std::vector<int> { 2 }) << "the rise and the fall in one gesture" << joined (log.lines);
        look.equal (faultsOfAll (log.lines, "ModeDown"), std::vector<std::string>()) << joined (log.lines);
        look.near (plugin->getNormalised (*mode), modeBefore - 1.0f / 3.0f, 1.0e-6f) << "one step down";
    }));
}

INSTANTIATE_TEST_SUITE_P (Built, EveryEditor, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EveryEditor);
