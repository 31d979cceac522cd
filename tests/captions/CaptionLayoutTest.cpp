// Every text an editor shows in black or white on its panel (the knobs' names, the captions, the
// version label), at 80 %, 100 % and 200 %: laid out with its own font as the look-and-feel draws
// it, it is whole (every character drawn), lies inside its own label, and no other
// control's dial, text or face covers any of it. The pictures go to the artefacts folder.
#include "framework/controls/ControlAssets.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/editor/ProductEditor.h"
#include "tests/EveryProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using every_product::products;

constexpr int percents[] = { 80, 100, 200 };

// A text as drawn: its label, the control it belongs to (a knob, or the label itself), its glyphs'
// ink in editor coordinates.
struct Caption
{
    juce::Label* label;
    juce::Component* owner;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> ink;
    int stackIndex;
};

// How far out from its centre the knob picture is opaque, as a share of its radius: its rim.
float knobRimShare()
{
    const auto image = getKnobImage();
    const int y = image.getHeight() / 2;
    int x = 0;
    while (x < image.getWidth() / 2 && image.getPixelAt (x, y).getAlpha() < 128)
        ++x;
    return 1.0f - (float) x / (0.5f * (float) image.getWidth());
}

// Something drawn over the panel that would hide a text beneath it: a dial is its round knob, any
// other control its whole face.
struct Plate
{
    juce::Component* owner;
    int stackIndex;
    juce::String what;
    juce::Rectangle<float> area;
    bool round;

    bool covers (juce::Rectangle<float> ink) const
    {
        if (! round)
            return area.intersects (ink);
        const auto centre = area.getCentre();
        const auto nearest = juce::Point<float> (juce::jlimit (ink.getX(), ink.getRight(), centre.x),
                                                 juce::jlimit (ink.getY(), ink.getBottom(), centre.y));
        // The slider's picture is a square of its integer half width round its centre.
        static const float rimShare = knobRimShare();
        return nearest.getDistanceFrom (centre) < rimShare * (float) ((int) area.getWidth() / 2);
    }
};

juce::Rectangle<float> inkOf (const juce::GlyphArrangement& glyphs)
{
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

juce::String textOf (juce::GlyphArrangement glyphs)
{
    juce::String text;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return text;
}

class CaptionLayout : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (CaptionLayout, EveryTextIsWholeInsideItsLabelAndUncoveredAtEverySize)
{
    for (const auto& productCase : products)
        for (const int percent : percents)
        {
            SCOPED_TRACE (juce::String (productCase.name) + " at " + juce::String (percent) + " %");
            auto processor = productCase.make();
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            ASSERT_NE (dynamic_cast<ProductEditor*> (editor.get()), nullptr);
            // As the GUI-size menu sets it.
            const double scale = percent * 0.005;
            editor->setBounds (0, 0, juce::roundToInt (1200 * scale), juce::roundToInt (620 * scale));

            std::vector<Caption> captions;
            std::vector<Plate> plates;
            const auto inEditor = [&] (juce::Component& c)
            { return editor->getLocalArea (c.getParentComponent(), c.getBounds()).toFloat(); };
            const auto addCaption = [&] (juce::Label& label, juce::Component& owner)
            {
                auto* look = dynamic_cast<LookingFabulous*> (&label.getLookAndFeel());
                ASSERT_NE (look, nullptr) << label.getText();
                auto glyphs = look->layOutLabelText (label);
                const auto offset = inEditor (label).getPosition();
                captions.push_back ({ &label, &owner, glyphs, inkOf (glyphs) + offset, editor->getIndexOfChildComponent (&owner) });
            };
            for (auto* child : editor->getChildren())
            {
                if (! child->isVisible() || dynamic_cast<VUMeterCircle*> (child) != nullptr)
                    continue; // the meters lie beneath every control and draw only in their band
                if (auto* knob = dynamic_cast<LabelKnob*> (child))
                {
                    knob->refreshLabel(); // the name, as with the mouse away
                    addCaption (knob->valueLabel, *knob);
                    plates.push_back ({ knob, editor->getIndexOfChildComponent (knob), knob->getComponentID() + "'s dial", inEditor (knob->slider), true });
                }
                else if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    if (label->getText().isNotEmpty())
                        addCaption (*label, *label);
                }
                else if (dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
                {
                    plates.push_back ({ child, editor->getIndexOfChildComponent (child), child->getComponentID().isNotEmpty() ? child->getComponentID() : child->getName(),
                                        inEditor (*child), false });
                }
            }
            ASSERT_GE (captions.size(), 6u);

            // The panel as the editor paints it beneath its controls.
            juce::Image panel (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
            {
                juce::Graphics g (panel);
                editor->paint (g);
            }

            for (const auto& caption : captions)
            {
                const auto text = caption.label->getText();
                SCOPED_TRACE ("'" + text + "'");

                EXPECT_EQ (textOf (caption.glyphs), text) << "not every character is drawn";

                // Black text stands on a light tab of the panel, all of it (no
                // seam, edge or scale runs through it); white text on a dark window.
                const bool blackText = caption.label->findColour (juce::Label::textColourId).getPerceivedBrightness() < 0.5f;
                const auto around = caption.ink.getSmallestIntegerContainer().getIntersection (panel.getBounds());
                float darkest = 1.0f, lightest = 0.0f;
                for (int y = around.getY(); y < around.getBottom(); ++y)
                    for (int x = around.getX(); x < around.getRight(); ++x)
                    {
                        const auto brightness = panel.getPixelAt (x, y).getPerceivedBrightness();
                        darkest = std::min (darkest, brightness);
                        lightest = std::max (lightest, brightness);
                    }
                if (blackText)
                    EXPECT_GT (darkest, 0.55f) << "black text off its light tab at " << around.toString();
                else
                    EXPECT_LT (lightest, 0.45f) << "white text off its dark window at " << around.toString();

                const auto labelArea = inEditor (*caption.label);
                EXPECT_TRUE (labelArea.contains (caption.ink))
                    << "ink " << caption.ink.toString() << " runs out of its label " << labelArea.toString();

                for (const auto& plate : plates)
                {
                    if (plate.stackIndex <= caption.stackIndex)
                        continue; // drawn before the text, not over it
                    EXPECT_FALSE (plate.covers (caption.ink))
                        << "ink " << caption.ink.toString() << " under " << plate.what << " " << plate.area.toString();
                }
                // Two texts read as two only with a space between them.
                const auto space = 0.25f * caption.label->getFont().getHeight();
                for (const auto& other : captions)
                {
                    if (&other == &caption)
                        continue;
                    EXPECT_FALSE (other.ink.expanded (space, 0.0f).intersects (caption.ink))
                        << "ink " << caption.ink.toString() << " meets '" << other.label->getText() << "' "
                        << other.ink.toString();
                }
            }

            const auto folder = juce::SystemStats::getEnvironmentVariable ("NEMBRA_ARTEFACTS_DIR", {});
            if (folder.isNotEmpty())
            {
                const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                const auto file = juce::File (folder).getChildFile (juce::String ("captions-") + productCase.name + "-"
                                                                    + juce::String (percent) + ".png");
                file.deleteFile();
                juce::FileOutputStream out (file);
                EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out))
                    << file.getFullPathName();
            }
        }
}
} // namespace
