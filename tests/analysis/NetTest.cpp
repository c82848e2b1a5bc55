// Loading networks from hostile or broken files, a random network against a
// double-precision reference, and the classifier's own structure.
#include "analysis/nn/Net.h"
#include "tests/analysis/NetworkBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// ---- a plain double-precision reference of the layers the random network uses

struct Tensor {
    // The values lie flat by channel, then row, then column. This is the order nn::Mat uses under
    // its flat index, so toMat can copy element by element.
    int c = 0, h = 0, w = 0;
    std::vector<double> v;
    // For a tensor of 6 × 5 × 5, channel 1, row 2, column 3 is element (1 × 5 + 2) × 5 + 3 = 38.
    // Indices must be in range, which is why convolve skips padding positions before calling this.
    double& at(int ch, int y, int x) { return v[(std::size_t(ch) * h + y) * w + x]; }
    double at(int ch, int y, int x) const { return v[(std::size_t(ch) * h + y) * w + x]; }
};

Tensor zeros(int c, int h, int w) { return {c, h, w, std::vector<double>(std::size_t(c) * h * w, 0.0)}; }

// The factor is 0 up to -3 and 1 from 3 on, so the function gives 0 below that span and x itself
// above it.
double hswish(double x) { return x * std::min(std::max(x / 6.0 + 0.5, 0.0), 1.0); }
double hsigmoid(double x) { return std::min(std::max(x / 6.0 + 0.5, 0.0), 1.0); }

Tensor convolve(const Tensor& in, int outC, int k, int stride, int pad, int groups, const std::vector<float>& w,
                const std::vector<float>& bias)
{
    // Integer division drops a window that does not fit whole. A side of 9 with kernel 3, stride 2
    // and padding 1 gives (9 + 2 - 3) / 2 + 1 = 5.
    const int oh = (in.h + 2 * pad - k) / stride + 1, ow = (in.w + 2 * pad - k) / stride + 1;
    Tensor out = zeros(outC, oh, ow);
    // With one group an output reads all input channels. With six groups over six channels both
    // numbers are 1, which makes the convolution depthwise.
    const int inPer = in.c / groups, outPer = outC / groups;
    for (int o = 0; o < outC; ++o)
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                double sum = bias[std::size_t(o)];
                for (int i = 0; i < inPer; ++i)
                    for (int ky = 0; ky < k; ++ky)
                        for (int kx = 0; kx < k; ++kx) {
                            const int iy = y * stride + ky - pad, ix = x * stride + kx - pad;
                            // Padding is zero, so leaving the term out equals adding it.
                            if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w)
                                continue;
                            // Weights are ordered by output, input within the group, kernel row
                            // and kernel column, as the weight file has them. The input channel
                            // starts at the output's group: with six groups, output 4 reads
                            // channel 4 / 1 × 1 + 0 = 4.
                            sum += double(w[((std::size_t(o) * inPer + i) * k + ky) * k + kx]) *
                                   in.at(o / outPer * inPer + i, iy, ix);
                        }
                out.at(o, y, x) = sum;
            }
    return out;
}

std::vector<float> randomVector(std::mt19937& rng, std::size_t n)
{
    // Standard libraries may draw different numbers from the same seed. That does no harm, since
    // the network and the reference are given the same vectors.
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

nn::Mat toMat(const Tensor& t)
{
    // create3 takes width, height, channels, the reverse of the order in Tensor and zeros.
    nn::Mat m = nn::Mat::create3(t.w, t.h, t.c);
    for (std::size_t i = 0; i < t.v.size(); ++i)
        m[i] = float(t.v[i]);
    return m;
}

// Outcome of both loading steps. consumed stays 0 when the structure failed, because the weights
// are then not attempted.
struct Loaded {
    bool param = false;
    std::size_t consumed = 0;
    std::string error;
};

Loaded load(nn::Net& net, const std::string& param, const std::vector<uint8_t>& bin)
{
    Loaded r;
    // The structure goes first, since its layers determine how many weights are read and in which
    // order.
    r.param = net.loadParam(param, r.error);
    if (r.param)
        r.consumed = net.loadModel(bin, r.error);
    return r;
}

}  // namespace

TEST(NnNet, RandomNetworkMatchesADoublePrecisionReference)
{
    std::mt19937 rng(7);
    // in (3 × 9 × 9) -> conv 3x3 s2 p1 to 6 with HardSwish -> depthwise 5x5 p2 with ReLU
    // -> split -> SE (pool, 1x1 to 3 + ReLU, 1x1 to 6, HardSigmoid, multiply)
    // -> 1x1 to 6 -> add the split copy -> global pool -> flatten -> fully connected 4.
    const auto w1 = randomVector(rng, 6 * 3 * 9), b1 = randomVector(rng, 6);
    const auto w2 = randomVector(rng, 6 * 25), b2 = randomVector(rng, 6);
    const auto w3 = randomVector(rng, 3 * 6), b3 = randomVector(rng, 3);
    const auto w4 = randomVector(rng, 6 * 3), b4 = randomVector(rng, 6);
    const auto w5 = randomVector(rng, 6 * 6), b5 = randomVector(rng, 6);
    const auto w6 = randomVector(rng, 4 * 6), b6 = randomVector(rng, 4);

    // Every weights and raw call must directly follow its own layer, because the loader walks the
    // weight file in layer order.
    NetworkBuilder b;
    b.layer("Input", "in", {}, {"in0"});
    // Key 6 is 6 outputs × 3 inputs × 9 taps = 162; a count that disagreed with the vector would
    // throw off the reading of what follows.
    b.layer("Convolution", "c1", {"in0"}, {"x1"}, "0=6 1=3 3=2 4=1 5=1 6=162");
    b.weights(w1);
    b.raw(b1);
    b.layer("HardSwish", "h1", {"x1"}, {"x2"}, "0=1.666667e-01 1=5.000000e-01");
    b.layer("ConvolutionDepthWise", "d1", {"x2"}, {"x3"}, "0=6 1=5 3=1 4=2 5=1 6=150 7=6 9=1");
    // The flag stores this array as float16, so one network covers both weight formats.
    b.weights(w2, true);
    b.raw(b2);
    // Two splits give three uses of one result: x5 is the shortcut added at the end, x6 is the
    // blob to be scaled and x7 feeds the pooling that computes the scale.
    b.layer("Split", "s", {"x3"}, {"x4", "x5"});
    b.layer("Split", "s2", {"x4"}, {"x6", "x7"});
    b.layer("Pooling", "p", {"x7"}, {"x8"}, "0=1 4=1");
    // Global pooling hands over a vector of six values, which a 1 × 1 convolution must accept as
    // six channels of one element.
    b.layer("Convolution", "se1", {"x8"}, {"x9"}, "0=3 1=1 5=1 6=18 9=1");
    b.weights(w3);
    b.raw(b3);
    b.layer("Convolution", "se2", {"x9"}, {"x10"}, "0=6 1=1 5=1 6=18");
    b.weights(w4);
    b.raw(b4);
    b.layer("HardSigmoid", "hs", {"x10"}, {"x11"}, "0=1.666667e-01 1=5.000000e-01");
    b.layer("BinaryOp", "mul", {"x6", "x11"}, {"x12"}, "0=2");
    b.layer("Convolution", "pw", {"x12"}, {"x13"}, "0=6 1=1 5=1 6=36");
    b.weights(w5);
    b.raw(b5);
    b.layer("BinaryOp", "add", {"x13", "x5"}, {"x14"}, "0=0");
    b.layer("Pooling", "gap", {"x14"}, {"x15"}, "0=1 4=1");
    b.layer("Flatten", "f", {"x15"}, {"x16"});
    b.layer("InnerProduct", "fc", {"x16"}, {"out0"}, "0=4 1=1 2=24");
    b.weights(w6);
    b.raw(b6);

    Tensor in = zeros(3, 9, 9);
    for (double& v : in.v)
        v = std::uniform_real_distribution<double>(0.0, 1.0)(rng);

    // The reference reads the depthwise weights as float16 did round them.
    std::vector<float> w2half(w2.size());
    for (std::size_t i = 0; i < w2.size(); ++i)
        w2half[i] = nn::halfToFloat(floatToHalf(w2[i]));
    // The side goes from 9 to 5 here, and the depthwise step below keeps it at 5.
    Tensor x = convolve(in, 6, 3, 2, 1, 1, w1, b1);
    for (double& v : x.v)
        v = hswish(v);
    x = convolve(x, 6, 5, 1, 2, 6, w2half, b2);
    for (double& v : x.v)
        v = std::max(v, 0.0);
    Tensor pooled = zeros(6, 1, 1);
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < x.h * x.w; ++i)
            pooled.v[std::size_t(c)] += x.v[std::size_t(c * x.h * x.w + i)];
        pooled.v[std::size_t(c)] /= x.h * x.w;
    }
    Tensor s = convolve(pooled, 3, 1, 1, 0, 1, w3, b3);
    for (double& v : s.v)
        v = std::max(v, 0.0);
    s = convolve(s, 6, 1, 1, 0, 1, w4, b4);
    // A copy, because x is still needed unscaled as the shortcut added further down.
    Tensor scaled = x;
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < x.h * x.w; ++i)
            scaled.v[std::size_t(c * x.h * x.w + i)] *= hsigmoid(s.v[std::size_t(c)]);
    Tensor y = convolve(scaled, 6, 1, 1, 0, 1, w5, b5);
    for (std::size_t i = 0; i < y.v.size(); ++i)
        y.v[i] += x.v[i];
    // Pooling, flattening and the fully connected layer are folded into one loop: a channel's mean
    // times its weight, summed onto the bias.
    std::vector<double> expected(4);
    for (int o = 0; o < 4; ++o) {
        double sum = b6[std::size_t(o)];
        for (int c = 0; c < 6; ++c) {
            double mean = 0;
            for (int i = 0; i < y.h * y.w; ++i)
                mean += y.v[std::size_t(c * y.h * y.w + i)];
            sum += double(w6[std::size_t(o * 6 + c)]) * mean / (y.h * y.w);
        }
        expected[std::size_t(o)] = sum;
    }

    // The thread count divides the work and must not change the answer, so all three runs are held
    // to the same reference.
    for (const int threads : {1, 2, 3}) {
        nn::Net net;
        net.setThreads(threads);
        const Loaded r = load(net, b.param(), b.bin());
        ASSERT_TRUE(r.param) << r.error;
        ASSERT_EQ(r.consumed, b.bin().size()) << r.error;
        nn::Extractor ex = net.createExtractor();
        ASSERT_TRUE(ex.input("in0", toMat(in)));
        nn::Mat out;
        ASSERT_TRUE(ex.extract("out0", out));
        ASSERT_EQ(out.w(), 4);
        for (int o = 0; o < 4; ++o)
            EXPECT_NEAR(out[std::size_t(o)], expected[std::size_t(o)], 1e-4) << "output " << o << ", threads " << threads;

        // Later inferences take the first one's buffers back (none is made
        // again) and fill them anew: after one over other values, the answer
        // is the same, padding borders included.
        std::size_t made = 0;
        // The values run from -50 to 50 instead of 0 to 1, so anything left over in a reused
        // buffer would move the result far outside the tolerance.
        Tensor other = in;
        for (double& v : other.v)
            v = 50.0 - 100.0 * v;
        for (int again = 0; again < 3; ++again) {
            // The count is taken after one warm-up round. The outer extractor and its output are
            // still alive, so that round may need buffers of its own; the two rounds after it must
            // manage with what exists.
            if (again == 1) {
                made = net.workspace().buffersMade();
                EXPECT_GT(net.workspace().keptBuffers(), 0u);
            }
            {
                // The inner scope ends this extractor and its output before the next one is
                // created, so their buffers are free to be used again.
                nn::Extractor first = net.createExtractor();
                ASSERT_TRUE(first.input("in0", toMat(other)));
                nn::Mat ignored;
                ASSERT_TRUE(first.extract("out0", ignored));
            }
            nn::Extractor next = net.createExtractor();
            ASSERT_TRUE(next.input("in0", toMat(in)));
            nn::Mat again_out;
            ASSERT_TRUE(next.extract("out0", again_out));
            for (int o = 0; o < 4; ++o)
                EXPECT_NEAR(again_out[std::size_t(o)], expected[std::size_t(o)], 1e-4) << "output " << o << ", again";
        }
        EXPECT_EQ(net.workspace().buffersMade(), made) << "threads " << threads;
    }
}

TEST(NnNet, ClassifierStructureShapesAndWeightBytes)
{
    const GeneratedNetwork g = makeClassifierNetwork(1);
    // These sizes and counts equal those ClassifierModelTest expects of the carried network, so
    // the generated one stands in for its structure.
    EXPECT_EQ(g.weights.size(), 3061644u);
    EXPECT_EQ(g.layers, 134);
    EXPECT_EQ(g.blobs, 149);
    nn::Net net;
    net.setThreads(2);
    const Loaded r = load(net, g.param, g.weights);
    ASSERT_TRUE(r.param) << r.error;
    EXPECT_EQ(r.consumed, 3061644u) << r.error;
    EXPECT_EQ(net.layerCount(), 134u);
    EXPECT_EQ(net.blobCount(), 149u);

    std::vector<uint8_t> pixels(224 * 224);
    // 37 and 256 have no common factor, so the pattern runs through all 256 grey levels before it
    // repeats.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 37) % 256);
    nn::Mat input = nn::Mat::fromGrey(pixels.data(), 224, 224);
    input.subtractMeanNormalize(0.0f, 1.0f / 255.0f);
    nn::Extractor ex = net.createExtractor();
    ASSERT_TRUE(ex.input("in0", input));
    // Stem, then the eleven stages, then the head's convolution.
    const int sides[] = {112, 56, 28, 28, 14, 14, 14, 14, 14, 7, 7, 7, 7};
    // Thirteen entries, one for the stem, eleven for the stages and one for the head's
    // convolution. They must stay in step with the sides above and with stageBlobs.
    const int channels[] = {16, 16, 24, 24, 40, 40, 40, 48, 48, 96, 96, 96, 576};
    ASSERT_EQ(g.stageBlobs.size(), 13u);
    for (std::size_t i = 0; i < g.stageBlobs.size(); ++i) {
        nn::Mat m;
        // One extractor answers for all stages and then for the final output, so asking for blobs
        // in between must not disturb what comes later.
        ASSERT_TRUE(ex.extract(g.stageBlobs[i], m)) << i;
        EXPECT_EQ(m.w(), sides[i]) << "stage " << i;
        EXPECT_EQ(m.h(), sides[i]) << "stage " << i;
        EXPECT_EQ(m.c(), channels[i]) << "stage " << i;
    }
    nn::Mat out;
    ASSERT_TRUE(ex.extract("out0", out));
    EXPECT_EQ(out.dims(), 1);
    EXPECT_EQ(out.w(), 9);
    // The weights are generated, so no particular values are known; this just rules out overflow
    // and undefined results.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(std::isfinite(out[std::size_t(i)]));
}

TEST(NnNet, StructureTextsThatDoNotLoad)
{
    // The magic number, then the counts of layers and blobs, then a line per layer: type, name,
    // number of inputs, number of outputs, blob names and key=value parameters. Most cases below
    // change one item of this text.
    const std::string good = "7767517\n2 2\nInput in 0 1 a\nReLU r 1 1 a b\n";
    nn::Net check;
    std::string error;
    ASSERT_TRUE(check.loadParam(good, error)) << error;
    // The same net is loaded repeatedly, so a new structure also has to replace the previous one.
    ASSERT_TRUE(check.loadParam(std::string_view(good).substr(0, good.size() - 1), error)) << "no final line feed needed";
    // The zero byte is added as a string of length one, since a literal would end at it and
    // nothing would be appended.
    const std::string zeroEnded = good + std::string(1, '\0') + "garbage";
    ASSERT_TRUE(check.loadParam(zeroEnded, error)) << "a zero byte ends the text";

    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Some numbers sit at limits: 4294967296 is 2 to the power 32 and would wrap to 0 in 32 bits,
    // 1e99 is beyond float, and 8 weights cannot be shared evenly by 3 outputs. The third column
    // is a fragment of the expected message, which shows that the load failed for the intended
    // reason.
    const Case cases[] = {
        {"wrong magic", "7767518\n2 2\nInput in 0 1 a\nReLU r 1 1 a b\n", "magic"},
        {"empty", "", "magic"},
        {"more layers than lines", "7767517\n3 3\nInput in 0 1 a\nReLU r 1 1 a b\n", "layer count"},
        {"a huge layer count", "7767517\n4294967296 2\nInput in 0 1 a\n", "layer count"},
        {"more blobs than counted", "7767517\n2 1\nInput in 0 1 a\nReLU r 1 1 a b\n", "blob count"},
        {"unknown layer type", "7767517\n2 2\nInput in 0 1 a\nSoftmax s 1 1 a b\n", "Softmax"},
        {"blob read before it is made", "7767517\n2 2\nReLU r 1 1 a b\nInput in 0 1 a\n", "before it is produced"},
        {"blob produced twice", "7767517\n3 3\nInput in 0 1 a\nReLU r 1 1 a b\nReLU q 1 1 a b\n", "produced twice"},
        {"fewer blob names than counted", "7767517\n2 2\nInput in 0 1 a\nReLU r 1 9 a b\n", "fewer blobs"},
        {"wrong input count for the type", "7767517\n2 3\nInput in 0 1 a\nReLU r 1 2 a b c\n", "number of inputs"},
        {"key out of range", "7767517\n2 2\nInput in 0 1 a\nReLU r 1 1 a b 32=1\n", "out of range"},
        {"array longer than its values", "7767517\n2 2\nInput in 0 1 a\nReLU r 1 1 a b -23300=3,1,2\n", "array count"},
        {"a float that is not finite", "7767517\n2 2\nInput in 0 1 a\nReLU r 1 1 a b 0=1e99\n", "malformed"},
        {"an integer beyond 32 bits", "7767517\n2 2\nInput in 0 1 a\nReLU r 1 1 a b 0=99999999999\n", "malformed"},
        {"weights that do not split by output", "7767517\n2 2\nInput in 0 1 a\nConvolution c 1 1 a b 0=3 1=1 6=8\n",
         "weight size"},
        {"a kernel of zero", "7767517\n2 2\nInput in 0 1 a\nConvolution c 1 1 a b 0=1 1=0 6=1\n", "kernel"},
        {"an unsupported fused activation", "7767517\n2 2\nInput in 0 1 a\nConvolution c 1 1 a b 0=1 1=1 6=1 9=4\n",
         "activation"},
    };
    for (const Case& c : cases) {
        nn::Net net;
        // Cleared so that a message from an earlier case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(net.loadParam(c.text, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(net.ready()) << c.name;
    }
}

TEST(NnNet, WeightsThatDoNotLoad)
{
    NetworkBuilder b;
    b.layer("Input", "in", {}, {"a"});
    b.layer("Convolution", "c", {"a"}, {"b"}, "0=2 1=1 5=1 6=6");
    // Six float16 values take 12 bytes, already a multiple of 4, so no padding follows. With flags
    // and biases the file has 4 + 12 + 8 + 4 + 24 + 12 = 64 bytes.
    b.weights({1, 2, 3, 4, 5, 6}, true);
    b.raw({0.5f, -0.5f});
    b.layer("InnerProduct", "fc", {"b"}, {"out"}, "0=3 1=1 2=6");
    b.weights({1, 2, 3, 4, 5, 6});
    b.raw({1, 2, 3});
    const std::vector<uint8_t> full = b.bin();
    // One net serves all the loads below, so a failure has to undo the good load made first.
    nn::Net net;
    std::string error;
    ASSERT_TRUE(net.loadParam(b.param(), error));
    ASSERT_EQ(net.loadModel(full, error), full.size());
    std::vector<uint8_t> longer = full;
    longer.push_back(7);
    EXPECT_EQ(net.loadModel(longer, error), full.size()) << "bytes after the last weight are not read";

    // Every truncation point fails, and the network is not usable after it.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // The cuts run from an empty file to one byte short, so they fall inside flags, weights
        // and biases alike.
        const std::vector<uint8_t> part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(net.loadModel(part, error), 0u) << "cut at " << cut;
        EXPECT_FALSE(net.ready());
        nn::Extractor ex = net.createExtractor();
        // Even giving an input is refused while the weights are not loaded.
        EXPECT_FALSE(ex.input("a", nn::Mat::create3(1, 1, 3)));
    }

    struct Case {
        const char* name;
        std::size_t offset;
        std::vector<uint8_t> bytes;
    };
    // The first layer's flag, its 12 bytes of float16 weights and its two float biases, which have
    // no flag of their own, put the second flag at byte 24.
    const std::size_t secondFlag = 4 + 12 + 8;
    // Values are stored low byte first, so {0x00, 0x7C} is the half 0x7C00, infinity. Offsets 4
    // and 6 are the first two float16 weights, secondFlag + 4 is the first float32 weight, and the
    // last four bytes are the final bias.
    const Case cases[] = {
        {"unknown flag", 0, {0x01, 0, 0, 0}},
        {"quantisation flag", 0, {0x38, 0x4B, 0x0D, 0x00}},
        {"float16 infinity", 4, {0x00, 0x7C}},
        {"float16 not a number", 6, {0x00, 0x7E}},
        {"float32 infinity", secondFlag + 4, {0x00, 0x00, 0x80, 0x7F}},
        {"bias not a number", full.size() - 4, {0x00, 0x00, 0xC0, 0x7F}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = full;
        // The bytes are overwritten in place and the length stays the same, so a failure comes
        // from the value and not from a truncated file.
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + std::ptrdiff_t(c.offset));
        EXPECT_EQ(net.loadModel(bad, error), 0u) << c.name;
    }
}

TEST(NnNet, ShapesThatDoNotFitTheWeightsAreRefused)
{
    NetworkBuilder b;
    b.layer("Input", "in", {}, {"a"});
    b.layer("Convolution", "c", {"a"}, {"b"}, "0=2 1=3 5=0 6=36");  // expects two input channels
    b.weights(std::vector<float>(36, 1.0f));
    nn::Net net;
    std::string error;
    ASSERT_TRUE(net.loadParam(b.param(), error));
    ASSERT_GT(net.loadModel(b.bin(), error), 0u);
    struct Case {
        const char* name;
        nn::Mat input;
        bool ok;
    };
    // Without padding, 4 × 4 gives 2 × 2, while a side of 2 has no room for a kernel of 3. The
    // vector holds 18 values, as many as one window over two channels, but lacks the shape.
    const Case cases[] = {
        {"two channels", nn::Mat::create3(4, 4, 2), true},
        {"three channels", nn::Mat::create3(4, 4, 3), false},
        {"smaller than the kernel", nn::Mat::create3(2, 2, 2), false},
        {"a vector", nn::Mat::create1(18), false},
    };
    for (const Case& c : cases) {
        nn::Extractor ex = net.createExtractor();
        // Any of these shapes is accepted as an input; the mismatch is reported once the
        // convolution has to run.
        ASSERT_TRUE(ex.input("a", c.input));
        nn::Mat out;
        EXPECT_EQ(ex.extract("b", out), c.ok) << c.name;
    }
    // The blobs an extractor keeps stay within their bound.
    net.limits.maxHeldElements = 4 * 4 * 2 + 2 * 2 * 2 - 1;
    {
        nn::Extractor ex = net.createExtractor();
        ASSERT_TRUE(ex.input("a", nn::Mat::create3(4, 4, 2)));
        nn::Mat out;
        // The input holds 32 elements and the result 8, together 40, so a bound of 39 is one too
        // few.
        EXPECT_FALSE(ex.extract("b", out));
    }
    // Exactly 40 is still allowed. The bound is changed on a loaded net and applies to extractors
    // created afterwards.
    net.limits.maxHeldElements = 4 * 4 * 2 + 2 * 2 * 2;
    {
        nn::Extractor ex = net.createExtractor();
        ASSERT_TRUE(ex.input("a", nn::Mat::create3(4, 4, 2)));
        nn::Mat out;
        EXPECT_TRUE(ex.extract("b", out));
    }

    // A blob that needs an input nobody gave, and an unknown blob.
    nn::Extractor ex = net.createExtractor();
    nn::Mat out;
    // The bound is large enough by now, so the missing input is what makes this fail.
    EXPECT_FALSE(ex.extract("b", out));
    EXPECT_FALSE(ex.extract("nothing", out));
    EXPECT_FALSE(ex.input("nothing", nn::Mat::create3(1, 1, 1)));
}
