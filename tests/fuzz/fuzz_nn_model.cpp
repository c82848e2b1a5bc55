// libFuzzer target for the inference engine's network files: every input is
// a (.param text, .bin weights) pair, split by its first two bytes (the
// little-endian length of the text). A network that loads gets a small
// input on its first blob, then every blob is extracted, so hostile shapes
// and layer settings reach the layers' own checks. The limits of a pass are
// lowered to keep each run quick; the checks are the same.
#include "analysis/nn/Net.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t declared = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    const std::size_t textLength = declared < size - 2 ? declared : size - 2;
    // The text is copied so that a read past its end shows up.
    const std::string text(reinterpret_cast<const char*>(data + 2), textLength);
    const std::span<const uint8_t> weights(data + 2 + textLength, size - 2 - textLength);

    Kernova::nn::Net net;
    net.setThreads(1 + data[2] % 2);
    net.limits.maxElements = std::size_t(1) << 14;
    net.limits.maxOperations = uint64_t(1) << 18;
    std::string error;
    if (!net.loadParam(text, error) || net.blobCount() == 0)
        return 0;
    if (net.loadModel(weights, error) == 0)
        return 0;

    const uint8_t shape = data[size - 1];
    Kernova::nn::Mat input = Kernova::nn::Mat::create3(1 + shape % 9, 1 + (shape >> 4) % 9, 1 + shape % 3);
    for (std::size_t i = 0; i < input.total(); ++i)
        input[i] = float(int(i % 7) - 3) * 0.5f;
    Kernova::nn::Extractor extractor = net.createExtractor();
    extractor.input(net.blobName(0), input);
    for (std::size_t b = 0; b < net.blobCount(); ++b) {
        Kernova::nn::Mat out;
        if (extractor.extract(net.blobName(b), out)) {
            volatile float sink = out.total() ? out[out.total() - 1] : 0.0f;
            (void)sink;
        }
    }
    return 0;
}
