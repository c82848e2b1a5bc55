/*
 * Provides what layers share: an activation applied in place, result matrices kept within the
 * pass's limits, and work split over threads. A layer loads its FusedActivation along with its
 * settings, then during a pass makes a result, fills it through forRange and applies the
 * activation to what it wrote.
 */
#include "analysis/nn/Layer.h"

#include "analysis/nn/ThreadPool.h"

#include <algorithm>

namespace Kernova::nn {

bool FusedActivation::load(const ParamDict& pd, int typeKey, int paramsKey, std::string& error)
{
    type = pd.getInt(typeKey, 0);
    const std::vector<float> params = pd.getArray(paramsKey);
    switch (type) {
    case 0:
        return true;
    case 1:
        alpha = params.empty() ? 0.0f : params[0];  // a slope below zero, ReLU's only parameter
        return true;
    case 6:
        if (params.size() < 2) {
            error = "HardSwish activation needs two parameters";
            return false;
        }
        alpha = params[0];
        beta = params[1];
        return true;
    default:
        error = "unsupported fused activation " + std::to_string(type);
        return false;
    }
}

void FusedActivation::apply(float* values, std::size_t count) const
{
    if (type == 1) {
        for (std::size_t i = 0; i < count; ++i)
            values[i] = values[i] > 0.0f ? values[i] : values[i] * alpha;
    } else if (type == 6) {
        for (std::size_t i = 0; i < count; ++i) {
            const float x = values[i];
            // With alpha 0.2 and beta 0.5, x = 1 gives 1 × 0.7 = 0.7, x = -3 gives zero, and x = 4
            // stays 4 because the factor is clamped to 1.
            values[i] = x * std::clamp(x * alpha + beta, 0.0f, 1.0f);
        }
    }
}

Mat createLimited3(int64_t w, int64_t h, int64_t c, const ForwardOptions& options, bool writtenWhole)
{
    if (w <= 0 || h <= 0 || c <= 0 || w > INT32_MAX || h > INT32_MAX || c > INT32_MAX)
        return {};
    // Width × height is tested on its own first, so an oversized plane is refused before the
    // channel count enters the product.
    if (uint64_t(w) * uint64_t(h) > options.maxElements || uint64_t(w) * uint64_t(h) * uint64_t(c) > options.maxElements)
        return {};
    return writtenWhole ? Mat::uninitialised3(int(w), int(h), int(c), options.workspace)
                        : Mat::create3(int(w), int(h), int(c));
}

Mat createLimited1(int64_t w, const ForwardOptions& options, bool writtenWhole)
{
    if (w <= 0 || uint64_t(w) > options.maxElements || w > INT32_MAX)
        return {};
    return writtenWhole ? Mat::uninitialised1(int(w), options.workspace) : Mat::create1(int(w));
}

void forRange(const ForwardOptions& options, std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn)
{
    // Callers capture locals by reference and use the result straight after, so the work must be
    // finished on return.
    if (options.pool)
        options.pool->parallelFor(count, fn);
    else
        fn(0, count);
}

}  // namespace Kernova::nn
