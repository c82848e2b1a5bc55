#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Kernova::nn {

// Reads weight arrays from the bytes of a .bin file, in layer order. A
// flagged array starts with a 4-byte little-endian flag: 0 for float32
// values, 0x01306B47 for float16 values padded to a multiple of 4 bytes;
// any other flag is refused. A raw array (biases) is float32 without a flag.
// Every length is checked against what remains before anything is
// allocated, and a value that is NaN or infinite fails the read.
class WeightReader {
public:
    explicit WeightReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool readFlagged(uint64_t count, std::vector<float>& out);
    bool readRaw(uint64_t count, std::vector<float>& out);

    std::size_t consumed() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    static constexpr uint32_t kFloat16Flag = 0x01306B47;

private:
    bool readFloat32(uint64_t count, std::vector<float>& out);

    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// IEEE half precision to single precision (subnormals, infinity and NaN kept).
float halfToFloat(uint16_t h);

}  // namespace Kernova::nn
