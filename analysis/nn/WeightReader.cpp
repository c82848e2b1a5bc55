/*
 * Decodes weight arrays from a byte span into float vectors, with pos_ as the read position that
 * successive calls share. A read checks the size first, then copies or widens the values and tests
 * that they are finite. pos_ moves past an array on success alone, so a refused read leaves
 * consumed() unchanged, though the output vector may already be overwritten.
 */
#include "analysis/nn/WeightReader.h"

#include <cmath>
#include <cstring>

namespace Kernova::nn {

float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    uint32_t mantissa = h & 0x3FFu;
    uint32_t bits = 0;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise the mantissa into single precision.
            int e = -1;
            // Each shift doubles the mantissa until its leading one reaches bit 10, and e counts
            // the shifts after the first. For 0x0001, ten shifts leave e at 9 and the exponent
            // field at 103, which is 2^-24.
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | uint32_t(127 - 15 - e) << 23 | (mantissa & 0x3FFu) << 13;
        }
    } else if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool WeightReader::readFloat32(uint64_t count, std::vector<float>& out)
{
    // Dividing the remainder avoids the overflow that count * 4 could have.
    if (count > remaining() / 4)
        return false;
    out.resize(std::size_t(count));
    std::memcpy(out.data(), bytes_.data() + pos_, std::size_t(count) * 4);
    for (const float v : out)
        if (!std::isfinite(v))
            return false;
    pos_ += std::size_t(count) * 4;
    return true;
}

bool WeightReader::readRaw(uint64_t count, std::vector<float>& out)
{
    return readFloat32(count, out);
}

bool WeightReader::readFlagged(uint64_t count, std::vector<float>& out)
{
    if (remaining() < 4)
        return false;
    uint32_t flag = 0;
    const uint8_t* p = bytes_.data() + pos_;
    flag = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (flag == 0) {
        // Stepping over the flag first lets readFloat32 measure the values alone; a failure takes
        // the step back.
        pos_ += 4;
        if (readFloat32(count, out))
            return true;
        pos_ -= 4;
        return false;
    }
    if (flag != kFloat16Flag)
        return false;
    // Three values take 6 bytes and pad to 8. A count so large that the doubling wraps is refused
    // by the first test below.
    const uint64_t padded = (count * 2 + 3) / 4 * 4;  // count is below 2^62 here
    if (count > remaining() || padded > remaining() - 4)
        return false;
    out.resize(std::size_t(count));
    const uint8_t* src = p + 4;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float v = halfToFloat(uint16_t(src[2 * i] | src[2 * i + 1] << 8));
        if (!std::isfinite(v))
            return false;
        out[i] = v;
    }
    pos_ += 4 + std::size_t(padded);
    return true;
}

}  // namespace Kernova::nn
