// Each layer of the inference engine against values worked out by hand.
#include "analysis/nn/Net.h"
#include "analysis/nn/WeightReader.h"
#include "tests/analysis/NetworkBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Values are laid out flat: channel 0 row by row, then channel 1. Surplus values are ignored, and
// a list that is too short leaves the remaining elements unset by this helper, so tests give full
// lists when they check the results.
nn::Mat filled(int w, int h, int c, const std::vector<float>& values)
{
    nn::Mat m = nn::Mat::create3(w, h, c);
    for (std::size_t i = 0; i < values.size() && i < m.total(); ++i)
        m[i] = values[i];
    return m;
}

// Loads the builder's network, feeds `inputs` to blobs "a" and "b" and extracts "out".
nn::Mat run(const NetworkBuilder& b, const nn::Mat& a, const nn::Mat& second = {})
{
    nn::Net net;
    std::string error;
    EXPECT_TRUE(net.loadParam(b.param(), error)) << error;
    // Requiring the whole file to be consumed catches a test whose layer parameters and weight
    // lists disagree.
    EXPECT_EQ(net.loadModel(b.bin(), error), b.bin().size()) << error;
    nn::Extractor ex = net.createExtractor();
    nn::Mat out;
    EXPECT_TRUE(ex.input("a", a));
    // Networks with one input have no blob "b", and feeding an unknown blob returns false, so the
    // second input is optional.
    if (!second.empty()) {
        EXPECT_TRUE(ex.input("b", second));
    }
    EXPECT_TRUE(ex.extract("out", out));
    // The blob is read after the network and the extractor are gone, so it must keep its values
    // alive by itself.
    return out;
}

// A network without weights does not load (0 bytes consumed is a failure),
// so a weightless layer under test gets a tiny weighted side branch.
void addSideWeights(NetworkBuilder& b)
{
    // The caller has to add an Input layer producing "side_in" first, since a blob read before it
    // is produced stops the load. Nobody feeds that input: extracting "out" computes just what
    // "out" depends on.
    b.layer("InnerProduct", "side", {"side_in"}, {"side_out"}, "0=1 1=0 2=1");
    b.weights({1.0f});
}

nn::Mat vector(const std::vector<float>& v)
{
    // This gives a blob of one dimension, which the layers tell apart from a 3-D blob holding the
    // same number of values.
    nn::Mat m = nn::Mat::create1(int(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
        m[i] = v[i];
    return m;
}

std::vector<float> values(const nn::Mat& m)
{
    return std::vector<float>(m.data(), m.data() + m.total());
}

}  // namespace

TEST(NnLayers, ConvolutionThreeByThreeStrideTwoPadOne)
{
    // 5 × 5 input holding 1..25; output channel 0 sums each window (bias 0.5),
    // channel 1 only takes the window's top-left value.
    std::vector<float> input(25);
    for (int i = 0; i < 25; ++i)
        input[std::size_t(i)] = float(i + 1);
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    // Keys: 0 outputs, 1 kernel, 3 stride, 4 padding, 5 bias, 6 weight count. Two outputs × one
    // input × 3 × 3 make 18 weights, and the output side is (5 + 2 - 3) / 2 + 1 = 3.
    b.layer("Convolution", "conv", {"a"}, {"out"}, "0=2 1=3 3=2 4=1 5=1 6=18");
    std::vector<float> w(18, 0.0f);
    // The weights are ordered by output channel, so the first nine belong to channel 0, and index
    // 9 is the top-left tap of channel 1.
    std::fill(w.begin(), w.begin() + 9, 1.0f);
    w[9] = 1.0f;
    b.weights(w);
    b.raw({0.5f, 0.0f});
    const nn::Mat out = run(b, filled(5, 5, 1, input));
    ASSERT_EQ(out.dims(), 3);
    ASSERT_EQ(out.w(), 3);
    ASSERT_EQ(out.h(), 3);
    ASSERT_EQ(out.c(), 2);
    // Padding counts as zero: the first window holds just 1, 2, 6 and 7, which make 16. The middle
    // window lies inside the input and sums 7, 8, 9, 12, 13, 14, 17, 18 and 19 to 117.
    const std::vector<float> sums = {16, 33, 28, 69, 117, 87, 76, 123, 88};
    // The top-left tap of output (1, 1) sits at row 1, column 1 of the input, which holds 7.
    // Outputs in the first row or column have that tap in the padding and give 0.
    const std::vector<float> corners = {0, 0, 0, 0, 7, 9, 0, 17, 19};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(out.channel(0)[i], sums[std::size_t(i)] + 0.5f) << i;
        EXPECT_FLOAT_EQ(out.channel(1)[i], corners[std::size_t(i)]) << i;
    }
}

TEST(NnLayers, DepthwiseFiveByFivePadTwo)
{
    // Channel 0 holds 1..25 and channel 1 holds 26..50, so a layer that mixed the channels would
    // give visibly different values.
    std::vector<float> input(50);
    for (int i = 0; i < 50; ++i)
        input[std::size_t(i)] = float(i + 1);
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    // Key 7 is the group count. With two groups for two channels an output sees its own input
    // channel alone, so 2 × 25 weights suffice, and padding 2 keeps the side at 5.
    b.layer("ConvolutionDepthWise", "dw", {"a"}, {"out"}, "0=2 1=5 3=1 4=2 5=1 6=50 7=2");
    std::vector<float> w(50, 0.0f);
    w[12] = 2.0f;       // channel 0: the centre tap doubles
    w[25 + 0] = 1.0f;   // channel 1: the top-left tap shifts down and right by two
    b.weights(w);
    b.raw({1.0f, 0.0f});
    const nn::Mat out = run(b, filled(5, 5, 2, input));
    ASSERT_EQ(out.w(), 5);
    ASSERT_EQ(out.h(), 5);
    ASSERT_EQ(out.c(), 2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_FLOAT_EQ(out.channel(0)[y * 5 + x], 2.0f * input[std::size_t(y * 5 + x)] + 1.0f);
            // Output (2, 2) reads input (0, 0) of channel 1, which is 26. In the first two rows
            // and columns the tap falls on padding.
            const float shifted = (y >= 2 && x >= 2) ? input[std::size_t(25 + (y - 2) * 5 + (x - 2))] : 0.0f;
            EXPECT_FLOAT_EQ(out.channel(1)[y * 5 + x], shifted) << x << "," << y;
        }
    }
}

TEST(NnLayers, PointwiseConvolutionWithBiasAndFusedActivation)
{
    // Two input channels of 1 × 3; the output is a + b - 1 before the activation.
    const nn::Mat input = filled(3, 1, 2, {-4.0f, 1.0f, 0.5f, 2.0f, 3.0f, 2.5f});
    struct Case {
        const char* activation;
        std::vector<float> expected;
    };
    // The plain sums are -4 + 2 - 1 = -3, 1 + 3 - 1 = 3 and 0.5 + 2.5 - 1 = 2. Activation 1 cuts
    // the negative one to 0. Activation 6 multiplies x by x / 6 + 0.5 clamped to 0..1; its two
    // constants come as an array, where -23310 means key 10 and the 2 is the element count.
    const Case cases[] = {
        {"", {-3.0f, 3.0f, 2.0f}},
        {"9=1", {0.0f, 3.0f, 2.0f}},
        {"9=6 -23310=2,1.666667e-01,5.000000e-01", {0.0f, 3.0f, 2.0f * (2.0f / 6.0f + 0.5f)}},
    };
    for (const Case& c : cases) {
        NetworkBuilder b;
        b.layer("Input", "input", {}, {"a"});
        // Stride and padding are left out on purpose of brevity, so this also relies on their
        // defaults keeping the 1 × 3 shape.
        b.layer("Convolution", "pw", {"a"}, {"out"}, std::string("0=1 1=1 5=1 6=2 ") + c.activation);
        b.weights({1.0f, 1.0f});
        b.raw({-1.0f});
        const nn::Mat out = run(b, input);
        ASSERT_EQ(out.c(), 1) << c.activation;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[std::size_t(i)], c.expected[std::size_t(i)], 1e-5) << c.activation << " at " << i;
    }
}

TEST(NnLayers, HardSwishAndHardSigmoid)
{
    // -3 and 3 are the ends of the clamped slope and 4 lies beyond it. Inside, 1.5 gives 1.5 / 6 +
    // 0.5 = 0.75 for HardSigmoid and 1.5 × 0.75 = 1.125 for HardSwish.
    const nn::Mat input = filled(6, 1, 1, {-3.0f, 0.0f, 3.0f, 4.0f, 1.5f, -1.5f});
    struct Case {
        const char* type;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"HardSwish", {0.0f, 0.0f, 3.0f, 4.0f, 1.125f, -0.375f}},
        {"HardSigmoid", {0.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        NetworkBuilder b;
        b.layer("Input", "input", {}, {"a"});
        b.layer(c.type, "act", {"a"}, {"out"}, "0=1.666667e-01 1=5.000000e-01");
        b.layer("Input", "side_input", {}, {"side_in"});
        addSideWeights(b);
        const nn::Mat out = run(b, input);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(out[std::size_t(i)], c.expected[std::size_t(i)], 1e-5) << c.type << " at " << i;
    }
}

TEST(NnLayers, GlobalAveragePoolingGivesOneValuePerChannel)
{
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    b.layer("Pooling", "gap", {"a"}, {"out"}, "0=1 4=1");
    b.layer("Input", "side_input", {}, {"side_in"});
    addSideWeights(b);
    // The means are (1 + 2 + 3 + 6) / 4 = 3 and (-1 - 1 - 1 + 7) / 4 = 1. They come back as a
    // vector, not as a blob of 1 × 1 channels.
    const nn::Mat out = run(b, filled(2, 2, 2, {1, 2, 3, 6, -1, -1, -1, 7}));
    ASSERT_EQ(out.dims(), 1);
    ASSERT_EQ(out.w(), 2);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
}

TEST(NnLayers, AveragePoolingWindows)
{
    // 2 × 2 windows, stride 2 over 3 × 3: mode 0 adds a tail so the last
    // column and row get windows of their own, averaged over real values.
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    b.layer("Pooling", "avg", {"a"}, {"out"}, "0=1 1=2 2=2");
    b.layer("Input", "side_input", {}, {"side_in"});
    addSideWeights(b);
    const nn::Mat out = run(b, filled(3, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(out.w(), 2);
    ASSERT_EQ(out.h(), 2);
    // The windows hold {1, 2, 4, 5}, {3, 6}, {7, 8} and {9}. The divisor counts the values really
    // present: 3 and 6 give 9 / 2 = 4.5, where a fixed divisor of 4 would give 2.25.
    EXPECT_THAT(values(out), testing::ElementsAre(3.0f, 4.5f, 7.5f, 9.0f));
}

TEST(NnLayers, AddAndPerChannelMultiply)
{
    const nn::Mat a = filled(2, 1, 2, {1, 2, 3, 4});
    struct Case {
        const char* name;
        int op;
        nn::Mat b;
        std::vector<float> expected;
    };
    // Operation 0 adds and 2 multiplies. The smaller operand supplies one factor per channel, so
    // {2, -1} doubles channel 0 and negates channel 1, and a plain vector of that length acts the
    // same way.
    const Case cases[] = {
        {"add", 0, filled(2, 1, 2, {10, 20, 30, 40}), {11, 22, 33, 44}},
        {"multiply by c x 1 x 1", 2, filled(1, 1, 2, {2, -1}), {2, 4, -3, -4}},
        {"multiply by a vector", 2, vector({3, -2}), {3, 6, -6, -8}},
    };
    for (const Case& c : cases) {
        NetworkBuilder b;
        b.layer("Input", "input_a", {}, {"a"});
        b.layer("Input", "input_b", {}, {"b"});
        b.layer("BinaryOp", "op", {"a", "b"}, {"out"}, "0=" + std::to_string(c.op));
        b.layer("Input", "side_input", {}, {"side_in"});
        addSideWeights(b);
        const nn::Mat out = run(b, a, c.b);
        // Small whole numbers are exact in float, so no tolerance is needed.
        EXPECT_EQ(values(out), c.expected) << c.name;
    }
}

TEST(NnLayers, InnerProductSplitAndFlatten)
{
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    b.layer("Split", "split", {"a"}, {"s1", "s2"});
    b.layer("Flatten", "flatten", {"s1"}, {"flat"});
    // The 16 weights are two rows of eight, one row per output.
    b.layer("InnerProduct", "fc", {"s2"}, {"out"}, "0=2 1=1 2=16");
    b.weights({1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    b.raw({0.5f, -1.0f});
    // The fully connected layer reads all 2 × 2 × 2 values: the first output
    // takes the first and the last, the second sums them all.
    nn::Net net;
    std::string error;
    ASSERT_TRUE(net.loadParam(b.param(), error)) << error;
    ASSERT_EQ(net.loadModel(b.bin(), error), b.bin().size()) << error;
    nn::Extractor ex = net.createExtractor();
    ASSERT_TRUE(ex.input("a", filled(2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8})));
    nn::Mat out, flat, s1;
    ASSERT_TRUE(ex.extract("out", out));
    ASSERT_EQ(out.dims(), 1);
    EXPECT_THAT(values(out), testing::ElementsAre(1 + 8 + 0.5f, 36 - 1.0f));
    // "flat" was not needed for "out", so this asks the same extractor for another branch after it
    // has already answered once.
    ASSERT_TRUE(ex.extract("flat", flat));
    EXPECT_EQ(flat.dims(), 1);
    EXPECT_EQ(flat.w(), 8);
    ASSERT_TRUE(ex.extract("s1", s1));
    EXPECT_EQ(s1.c(), 2) << "a split hands on the blob unchanged";
    EXPECT_EQ(values(s1), values(flat));
}

TEST(NnLayers, InnerProductRefusesAnInputOfAnotherSize)
{
    NetworkBuilder b;
    b.layer("Input", "input", {}, {"a"});
    // Eight weights over two outputs mean four inputs. Eight divides evenly, so loading succeeds
    // and the mismatch with five values can come up only when the layer runs.
    b.layer("InnerProduct", "fc", {"a"}, {"out"}, "0=2 1=0 2=8");
    b.weights(std::vector<float>(8, 1.0f));
    nn::Net net;
    std::string error;
    ASSERT_TRUE(net.loadParam(b.param(), error));
    ASSERT_GT(net.loadModel(b.bin(), error), 0u);
    nn::Extractor ex = net.createExtractor();
    ASSERT_TRUE(ex.input("a", filled(5, 1, 1, {1, 2, 3, 4, 5})));
    nn::Mat out;
    EXPECT_FALSE(ex.extract("out", out));
    EXPECT_TRUE(out.empty());
}

TEST(NnWeights, Float16Values)
{
    struct Case {
        uint16_t half;
        float value;
    };
    const Case cases[] = {
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x0001, std::ldexp(1.0f, -24)},  // the smallest subnormal
        {0x03FF, std::ldexp(1023.0f, -24)},
        {0x7BFF, 65504.0f},  // the largest normal
        {0x8000, -0.0f},
    };
    for (const Case& c : cases) {
        // Negative zero compares equal to zero, so this line cannot see its sign. The conversion
        // back compares bits and does.
        EXPECT_EQ(nn::halfToFloat(c.half), c.value) << std::hex << c.half;
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    }
    // The conversion itself lets infinity through; refusing it is the task of the reader tested
    // next.
    EXPECT_TRUE(std::isinf(nn::halfToFloat(0x7C00)));

    // Read through the flag, finite values load and infinity is refused.
    for (const uint16_t half : {uint16_t(0x3C00), uint16_t(0x7C00), uint16_t(0xFE00)}) {
        // Four flag bytes, the value with its low byte first, then two bytes of padding. That
        // makes the 8 consumed bytes expected below.
        std::vector<uint8_t> bytes = {0x47, 0x6B, 0x30, 0x01, uint8_t(half), uint8_t(half >> 8), 0, 0};
        nn::WeightReader reader(bytes);
        std::vector<float> out;
        EXPECT_EQ(reader.readFlagged(1, out), half == 0x3C00) << std::hex << half;
        if (half == 0x3C00) {
            EXPECT_EQ(reader.consumed(), 8u) << "float16 arrays are padded to 4 bytes";
        }
    }
}
