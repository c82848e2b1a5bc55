#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Kernova::Test {

// Writes a network in ncnn's two files for tests and benchmarks: the .param
// text line by line and the .bin weights in the same layer order.
class NetworkBuilder {
public:
    // One layer line; `settings` are its "k=v" tokens as written.
    void layer(const std::string& type, const std::string& name, const std::vector<std::string>& inputs,
               const std::vector<std::string>& outputs, const std::string& settings = {});
    // A weight array with its flag: float32, or float16 padded to 4 bytes.
    void weights(const std::vector<float>& values, bool half = false);
    // A raw float32 array (biases).
    void raw(const std::vector<float>& values);

    std::string param() const;
    const std::vector<uint8_t>& bin() const { return bin_; }
    int layerCount() const { return int(lines_.size()); }
    int blobCount() const { return blobs_; }

private:
    std::vector<std::string> lines_;
    std::vector<uint8_t> bin_;
    int blobs_ = 0;
};

// Float to IEEE half precision, rounding to nearest.
uint16_t floatToHalf(float value);

// A network of the classifier's structure (MobileNetV3-Small with one input
// channel "in0" of 224 × 224, output "out0") with random float16 weights
// and a bias on every convolution. `stageBlobs` names the blobs after the
// stem and after each of the eleven stages, and the head's last convolution.
struct GeneratedNetwork {
    std::string param;
    std::vector<uint8_t> weights;
    std::vector<std::string> stageBlobs;
    int layers = 0;
    int blobs = 0;
};
GeneratedNetwork makeClassifierNetwork(uint32_t seed, int outputs = 9);

}  // namespace Kernova::Test
