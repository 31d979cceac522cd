#pragma once
// The five products' processors, for the in-process tests that go over all of them (link each
// product's <product>_processor library).
#include "products/chorus/NembraChorusAudioProcessor.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"

#include <functional>
#include <memory>

namespace every_product
{
struct ProductCase
{
    const char* name;
    std::function<std::unique_ptr<ProductProcessor>()> make;
};

template <typename Processor>
ProductCase product (const char* name)
{
    return { name, [] { return std::unique_ptr<ProductProcessor> (std::make_unique<Processor>()); } };
}

inline const ProductCase products[] = {
    product<NembraDelayAudioProcessor> ("delay"),     product<NembraCrusherAudioProcessor> ("crusher"),
    product<NembraSpindraAudioProcessor> ("spindra"), product<NembraChorusAudioProcessor> ("chorus"),
    product<NembraCompressorAudioProcessor> ("compressor"),
};
} // namespace every_product
