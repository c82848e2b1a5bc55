/*
 * Generates a seeded random network as ncnn text and weight bytes. makeClassifierNetwork drives a
 * ClassifierWriter, whose helpers append layers to its NetworkBuilder and return the name of the
 * blob the next layer reads. A layer line and its weights go to two separate buffers and are
 * matched by order alone, so a layer's weights, then its biases, must be written before those of
 * the next weighted layer. The random generator and the blob counter are shared too, so reordering
 * calls changes values and names for the same seed.
 */
#include "tests/analysis/NetworkBuilder.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace Kernova::Test {

namespace {

// Lowest byte first whatever the host's byte order: 0x01306B47 is stored as 47 6B 30 01.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

uint16_t floatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    // Moves the exponent from float's bias of 127 to half's 15. For 1.0f the field is 127, giving
    // 15, and the result is 0x3C00.
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // A NaN keeps a mantissa bit set, as without it the result would read as infinity. Its payload
    // is dropped.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    // Too small for a normal half, so the result is a subnormal in steps of 2^-24. Below 2^-25,
    // less than half a step, only the sign is left.
    if (exponent <= 0) {
        if (exponent < -10)
            return sign;
        // Subnormals have no implied leading one, so it is made explicit before the shift. 2^-24
        // has exponent -9 and shift 23, which leaves 1, the smallest subnormal.
        mantissa |= 0x800000u;
        const int shift = 14 - exponent;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        // Ties go to the even neighbour. Rounding 0x3FF up gives 0x400, which is already the
        // smallest normal half.
        if (rest > (1u << (shift - 1)) || (rest == (1u << (shift - 1)) && (half & 1)))
            ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = uint32_t(exponent) << 10 | mantissa >> 13;
    // The 13 bits lost by the shift decide the rounding, with 0x1000 as the exact middle. 65520
    // gives 0x7BFF with a rest of 0x1000; being odd it goes up to 0x7C00, infinity.
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1)))
        ++half;  // may carry into the exponent, which rounds up correctly
    return uint16_t(sign | half);
}

void NetworkBuilder::layer(const std::string& type, const std::string& name, const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs, const std::string& settings)
{
    std::ostringstream line;
    line << type << ' ' << name << ' ' << inputs.size() << ' ' << outputs.size();
    for (const auto& b : inputs)
        line << ' ' << b;
    for (const auto& b : outputs)
        line << ' ' << b;
    if (!settings.empty())
        line << ' ' << settings;
    lines_.push_back(line.str());
    // Only outputs are counted: an input was already counted by the layer that produced it.
    blobs_ += int(outputs.size());
}

void NetworkBuilder::weights(const std::vector<float>& values, bool half)
{
    if (!half) {
        put32(bin_, 0);
        raw(values);
        return;
    }
    put32(bin_, 0x01306B47u);
    for (const float v : values) {
        const uint16_t h = floatToHalf(v);
        bin_.push_back(uint8_t(h));
        bin_.push_back(uint8_t(h >> 8));
    }
    // Tests the size of the whole buffer, which works because every other write is a multiple of 4
    // bytes. Three halves take 6 bytes and get 2 zeros.
    while (bin_.size() % 4)
        bin_.push_back(0);
}

void NetworkBuilder::raw(const std::vector<float>& values)
{
    for (const float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(bin_, bits);
    }
}

std::string NetworkBuilder::param() const
{
    // The counts are taken at the time of the call, so the text is complete only after the last
    // layer has been added.
    std::string text = "7767517\n" + std::to_string(lines_.size()) + ' ' + std::to_string(blobs_) + '\n';
    for (const auto& line : lines_)
        text += line + '\n';
    return text;
}

namespace {

// Builds the classifier's layers, naming blobs in order of production.
class ClassifierWriter {
public:
    explicit ClassifierWriter(uint32_t seed) : random_(seed) {}

    NetworkBuilder builder;

    std::string blob() { return std::to_string(next_++); }

    // Random weights scaled by the fan-in, so activations stay near 1.
    std::vector<float> randomValues(std::size_t count, int fanIn)
    {
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        // A uniform value in [-s, s] has variance s²/3, so this scale gives 1/fanIn, and a sum
        // over fanIn inputs of unit variance keeps variance near 1. For a fan-in of 576 the range
        // is about ±0.072.
        const float scale = std::sqrt(3.0f / float(fanIn));
        std::vector<float> v(count);
        for (float& x : v)
            x = d(random_) * scale;
        return v;
    }

    // activation: 0 none, 1 ReLU fused, 2 HardSwish as a layer of its own.
    std::string conv(const std::string& in, int inChannels, int outChannels, int kernel, int stride, bool depthwise,
                     int activation)
    {
        const std::string out = blob();
        const int group = depthwise ? inChannels : 1;
        // Weights per output channel. A depthwise 3×3 over 72 channels has 9 each, 648 in all; a
        // 1×1 from 16 to 72 has 16 each, 1152 in all.
        const int perOutput = inChannels / group * kernel * kernel;
        // Padding by kernel / 2 keeps the size at stride 1 for the odd kernels used here. Key 6
        // must equal the number of weights written below, or a reader would lose its place in the
        // weight data.
        std::string settings = "0=" + std::to_string(outChannels) + " 1=" + std::to_string(kernel) +
                               " 3=" + std::to_string(stride) + " 4=" + std::to_string(kernel / 2) +
                               " 5=1 6=" + std::to_string(perOutput * outChannels);
        if (depthwise)
            settings += " 7=" + std::to_string(group);
        if (activation == 1)
            settings += " 9=1";
        builder.layer(depthwise ? "ConvolutionDepthWise" : "Convolution", "conv_" + out, {in}, {out}, settings);
        builder.weights(randomValues(std::size_t(perOutput) * outChannels, perOutput), true);
        // Biases follow without a flag. The fixed fan-in of 16 keeps them within about ±0.43
        // whatever the layer's size.
        builder.raw(randomValues(std::size_t(outChannels), 16));
        return activation == 2 ? hardSwish(out) : out;
    }

    std::string hardSwish(const std::string& in)
    {
        const std::string out = blob();
        builder.layer("HardSwish", "hswish_" + out, {in}, {out}, "0=1.666667e-01 1=5.000000e-01");
        return out;
    }

    // ncnn lets a blob feed one layer only, so one that is read twice is first split into two
    // names.
    std::pair<std::string, std::string> split(const std::string& in)
    {
        const std::string a = blob(), b = blob();
        builder.layer("Split", "split_" + a, {in}, {a, b});
        return {a, b};
    }

    std::string binary(const std::string& a, const std::string& b, int op)
    {
        const std::string out = blob();
        builder.layer("BinaryOp", "binary_" + out, {a, b}, {out}, "0=" + std::to_string(op));
        return out;
    }

    // Squeeze and excitation: pool, 1×1 down, ReLU, 1×1 up, HardSigmoid, multiply.
    std::string squeeze(const std::string& in, int channels, int squeezed)
    {
        // One copy keeps the full feature map for the final multiply; the other is pooled to one
        // value per channel, from which the gate is computed.
        const auto [x, y] = split(in);
        const std::string pooled = blob();
        builder.layer("Pooling", "pool_" + pooled, {y}, {pooled}, "0=1 4=1");
        std::string down = conv(pooled, channels, squeezed, 1, 1, false, 0);
        const std::string relu = blob();
        builder.layer("ReLU", "relu_" + relu, {down}, {relu});
        const std::string up = conv(relu, squeezed, channels, 1, 1, false, 0);
        const std::string gate = blob();
        builder.layer("HardSigmoid", "hsigmoid_" + gate, {up}, {gate}, "0=1.666667e-01 1=5.000000e-01");
        return binary(x, gate, 2);
    }

private:
    std::mt19937 random_;
    int next_ = 1;
};

// `squeezed` of 0 leaves out the squeeze block, and `expanded` equal to `in` leaves out the
// expanding convolution. Each row's `in` must equal the `out` of the row before.
struct Stage {
    int in, expanded, out, kernel, squeezed, stride;
    bool hardSwish;
};

}  // namespace

GeneratedNetwork makeClassifierNetwork(uint32_t seed, int outputs)
{
    ClassifierWriter w(seed);
    GeneratedNetwork net;
    w.builder.layer("Input", "in0", {}, {"in0"}, "0=224 1=224 2=1");
    // Stride 2 takes 224 to 112; the four stages of stride 2 then go through 56, 28 and 14 to 7.
    std::string x = w.conv("in0", 1, 16, 3, 2, false, 2);
    net.stageBlobs.push_back(x);
    const Stage stages[] = {
        {16, 16, 16, 3, 8, 2, false},     {16, 72, 24, 3, 0, 2, false},    {24, 88, 24, 3, 0, 1, false},
        {24, 96, 40, 5, 24, 2, true},     {40, 240, 40, 5, 64, 1, true},   {40, 240, 40, 5, 64, 1, true},
        {40, 120, 48, 5, 32, 1, true},    {48, 144, 48, 5, 40, 1, true},   {48, 288, 96, 5, 72, 2, true},
        {96, 576, 96, 5, 144, 1, true},   {96, 576, 96, 5, 144, 1, true},
    };
    for (const Stage& s : stages) {
        // The addition needs both sides equal in size and channels. The first stage keeps 16
        // channels but halves the size, so it has no shortcut.
        const bool residual = s.stride == 1 && s.in == s.out;
        std::string shortcut;
        if (residual) {
            const auto [a, b] = w.split(x);
            x = a;
            shortcut = b;
        }
        const int act = s.hardSwish ? 2 : 1;
        if (s.expanded != s.in)
            x = w.conv(x, s.in, s.expanded, 1, 1, false, act);
        x = w.conv(x, s.expanded, s.expanded, s.kernel, s.stride, true, act);
        if (s.squeezed)
            x = w.squeeze(x, s.expanded, s.squeezed);
        // No activation here: the projection stays linear, and the shortcut is added to its plain
        // output.
        x = w.conv(x, s.expanded, s.out, 1, 1, false, 0);
        if (residual)
            x = w.binary(x, shortcut, 0);
        net.stageBlobs.push_back(x);
    }
    x = w.conv(x, 96, 576, 1, 1, false, 2);
    net.stageBlobs.push_back(x);
    std::string pooled = w.blob();
    w.builder.layer("Pooling", "pool_" + pooled, {x}, {pooled}, "0=1 4=1");
    std::string flat = w.blob();
    w.builder.layer("Flatten", "flatten_" + flat, {pooled}, {flat});
    std::string fc = w.blob();
    // 589824 is 576 × 1024, the count of weights written next; the three numbers must change
    // together.
    w.builder.layer("InnerProduct", "fc_" + fc, {flat}, {fc}, "0=1024 1=1 2=589824");
    w.builder.weights(w.randomValues(576 * 1024, 576), true);
    w.builder.raw(w.randomValues(1024, 16));
    fc = w.hardSwish(fc);
    std::string dropped = w.blob();
    w.builder.layer("Dropout", "dropout_" + dropped, {fc}, {dropped});
    // The output has a fixed name instead of one from the counter, so callers can find it. With 9
    // outputs the weight count is 9216.
    w.builder.layer("InnerProduct", "fc_out", {dropped}, {"out0"},
                    "0=" + std::to_string(outputs) + " 1=1 2=" + std::to_string(1024 * outputs));
    w.builder.weights(w.randomValues(std::size_t(1024) * outputs, 1024), true);
    w.builder.raw(w.randomValues(std::size_t(outputs), 16));
    net.param = w.builder.param();
    net.weights = w.builder.bin();
    net.layers = w.builder.layerCount();
    net.blobs = w.builder.blobCount();
    return net;
}

}  // namespace Kernova::Test
