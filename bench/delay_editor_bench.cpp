// The delay's editor, in process on its own processor, painted whole (background, meter band,
// every control) into an image of its size: what each repaint costs at 100 % (600 x 310) and at
// 200 % (1200 x 620). Run it under a display (Xvfb): the editor is a real JUCE component.
#include "bench/ProcessorBench.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessorEditor.h"

namespace
{
void editorPaint (benchmark::State& state)
{
    processor_bench::startJuceOnce();
    const auto percent = (int) state.range (0);
    NembraDelayAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (600 * percent / 100, 310 * percent / 100);

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics first (image); // the first paint may set up what later ones reuse
        editor->paintEntireComponent (first, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (editor->getWidth() / 2, editor->getHeight() / 2));
    }
    state.counters["pixels"] = (double) (editor->getWidth() * editor->getHeight());
}
} // namespace

BENCHMARK (editorPaint)->Name ("BM_EditorPaint/Delay")->ArgName ("percent")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
