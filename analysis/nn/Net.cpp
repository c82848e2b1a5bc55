/*
 * Parses a network's structure text into layers and blobs, reads weights into those layers, and
 * runs inferences over them. Blobs are numbered in the order the layers produce them and each
 * records its producer, so the layer list is already a valid order of execution. loadParam must
 * succeed before loadModel, and until both have, an Extractor refuses to take or compute blobs. An
 * Extractor refers to its Net and keeps its own blob values under the Net's blob numbers, so the
 * Net must outlive it and must not be reloaded while it is in use.
 */
#include "analysis/nn/Net.h"

#include "analysis/nn/ThreadPool.h"

#include <algorithm>
#include <charconv>

namespace Kernova::nn {

namespace {

constexpr std::string_view kMagic = "7767517";

// Splits `text` into lines without copying; a line may end in "\r\n".
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Text that ends in '\n' gives no extra empty line at the end, while an empty line in the
    // middle is kept as an empty view.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Runs of whitespace separate tokens, so no token is empty. '\r' counts as a space, which removes
// the rest of a "\r\n" ending. The tokens are views into the caller's text.
std::vector<std::string_view> splitTokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; };
    while (i < line.size()) {
        while (i < line.size() && space(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !space(line[i]))
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// The whole token must be a number: "12x", "-1" and a value beyond 64 bits all fail.
bool parseCount(std::string_view text, int64_t& value)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

Net::Net() : pool_(std::make_unique<ThreadPool>(1)) {}

Net::~Net() = default;

// The thread pool, the workspace and the limits survive, so a cleared network can be loaded again
// with the same setup.
void Net::clear()
{
    layers_.clear();
    blobs_.clear();
    paramLoaded_ = false;
    modelLoaded_ = false;
}

// Replacing the pool destroys the old one, to which a running extraction holds a plain pointer, so
// call this only between extractions.
void Net::setThreads(int threads)
{
    threads = std::clamp(threads, 1, 64);
    if (threads != threads_ || !pool_) {
        pool_ = std::make_unique<ThreadPool>(threads);
        threads_ = threads;
    }
}

int Net::findBlob(std::string_view name) const
{
    for (std::size_t i = 0; i < blobs_.size(); ++i)
        if (blobs_[i].name == name)
            return int(i);
    return -1;
}

bool Net::loadParam(std::string_view text, std::string& error)
{
    clear();
    text = text.substr(0, text.find('\0'));
    // Clearing here drops the layers and blobs built before the error, so no half-parsed structure
    // remains.
    const auto fail = [&](std::string message) {
        clear();
        error = std::move(message);
        return false;
    };
    std::vector<std::string_view> lines;
    // Blank lines are dropped before anything is counted, so layer l is at lines[l + 2].
    for (const std::string_view line : splitLines(text))
        if (!splitTokens(line).empty())
            lines.push_back(line);
    if (lines.size() < 2 || splitTokens(lines[0]) != std::vector<std::string_view>{kMagic})
        return fail("wrong magic number");
    const auto counts = splitTokens(lines[1]);
    int64_t layerCount = 0, blobCount = 0;
    if (counts.size() != 2 || !parseCount(counts[0], layerCount) || !parseCount(counts[1], blobCount))
        return fail("malformed layer and blob counts");
    // The subtraction cannot wrap, since at least two lines were required above. Lines after the
    // last counted layer are ignored.
    if (uint64_t(layerCount) > lines.size() - 2)
        return fail("the layer count exceeds the lines that follow");

    for (int64_t l = 0; l < layerCount; ++l) {
        const auto tokens = splitTokens(lines[std::size_t(l) + 2]);
        int64_t inputs = 0, outputs = 0;
        if (tokens.size() < 4 || !parseCount(tokens[2], inputs) || !parseCount(tokens[3], outputs))
            return fail("malformed layer line " + std::to_string(l));
        // Two non-negative 64-bit counts cannot overflow their unsigned sum. With 6 tokens, 1
        // input and 1 output, 2 names are needed and 6 - 4 = 2 are there.
        if (uint64_t(inputs) + uint64_t(outputs) > tokens.size() - 4)
            return fail("layer line " + std::to_string(l) + " names fewer blobs than it counts");
        auto layer = createLayer(tokens[0]);
        if (!layer)
            return fail("layer type " + std::string(tokens[0]) + " is not supported");
        // The name is set before loadParam runs because layers put it into their error messages.
        layer->type = std::string(tokens[0]);
        layer->name = std::string(tokens[1]);
        if (!layer->acceptsCounts(std::size_t(inputs), std::size_t(outputs)))
            return fail("layer " + layer->name + " has the wrong number of inputs or outputs");
        std::size_t t = 4;
        for (int64_t i = 0; i < inputs; ++i, ++t) {
            // A blob is consumed only after an earlier layer produced it.
            const int blob = findBlob(tokens[t]);
            if (blob < 0)
                return fail("layer " + layer->name + " reads blob " + std::string(tokens[t]) + " before it is produced");
            layer->bottoms.push_back(blob);
        }
        for (int64_t i = 0; i < outputs; ++i, ++t) {
            if (findBlob(tokens[t]) >= 0)
                return fail("blob " + std::string(tokens[t]) + " is produced twice");
            if (int64_t(blobs_.size()) >= blobCount)
                return fail("more blobs than the blob count");
            // The layer is not in layers_ yet, so the current size is the index it will get.
            // Outputs are registered after the inputs were looked up, so a layer cannot read its
            // own output.
            layer->tops.push_back(int(blobs_.size()));
            blobs_.push_back({std::string(tokens[t]), int(layers_.size())});
        }
        ParamDict pd;
        for (; t < tokens.size(); ++t)
            if (!pd.parseToken(tokens[t], error))
                return fail("layer " + layer->name + ": " + error);
        if (!layer->loadParam(pd, error))
            return fail(error);
        layers_.push_back(std::move(layer));
    }
    paramLoaded_ = true;
    return true;
}

std::size_t Net::loadModel(std::span<const uint8_t> bytes, std::string& error)
{
    // Reset first, so a failed reload leaves the network not ready even if it was ready before.
    // One reader passes through all layers, so each layer's weights start where the previous layer
    // stopped.
    modelLoaded_ = false;
    if (!paramLoaded_) {
        error = "no structure loaded";
        return 0;
    }
    WeightReader reader(bytes);
    for (const auto& layer : layers_) {
        if (!layer->loadModel(reader)) {
            error = "weights of layer " + layer->name + " are missing, of an unknown kind or not finite";
            return 0;
        }
    }
    // A return of 0 means failure, so a network that consumes no bytes has to be reported as an
    // error.
    if (reader.consumed() == 0) {
        error = "the network has no weights";
        return 0;
    }
    modelLoaded_ = true;
    return reader.consumed();
}

Extractor Net::createExtractor() const
{
    return Extractor(*this);
}

Extractor::Extractor(const Net& net) : net_(net), blobs_(net.blobs_.size()) {}

// Any blob may be given, not just the output of an input layer. extract then takes it as computed
// and does not ask for its producer on its account.
bool Extractor::input(std::string_view blobName, const Mat& mat)
{
    const int blob = net_.findBlob(blobName);
    if (blob < 0 || mat.empty() || !net_.ready())
        return false;
    blobs_[std::size_t(blob)] = mat;
    heldElements_ += mat.total();
    return true;
}

bool Extractor::extract(std::string_view blobName, Mat& out)
{
    out = Mat();
    const int blob = net_.findBlob(blobName);
    if (blob < 0 || !net_.ready())
        return false;
    if (!blobs_[std::size_t(blob)].empty()) {
        out = blobs_[std::size_t(blob)];
        return true;
    }
    // Producers come before consumers, so one backward sweep marks every
    // layer the blob needs and one forward sweep runs them.
    const int last = net_.blobs_[std::size_t(blob)].producer;
    // A layer's inputs come from earlier layers, so no index exceeds `last`. In a chain of layers
    // 0, 1, 2 with blob 0 given, extracting blob 2 marks layers 2 and 1 and leaves 0 out.
    std::vector<char> needed(std::size_t(last) + 1, 0);
    needed[std::size_t(last)] = 1;
    for (int l = last; l >= 0; --l) {
        if (!needed[std::size_t(l)])
            continue;
        for (const int b : net_.layers_[std::size_t(l)]->bottoms)
            if (blobs_[std::size_t(b)].empty())
                needed[std::size_t(net_.blobs_[std::size_t(b)].producer)] = 1;
    }
    ForwardOptions options = net_.limits;
    options.pool = net_.pool_.get();
    options.workspace = net_.workspace_.get();
    std::vector<Mat> in;
    std::vector<Mat> results;
    for (int l = 0; l <= last; ++l) {
        if (!needed[std::size_t(l)])
            continue;
        const Layer& layer = *net_.layers_[std::size_t(l)];
        in.clear();
        for (const int b : layer.bottoms)
            in.push_back(blobs_[std::size_t(b)]);
        results.clear();
        // The result count must match before the loop below uses it to index the layer's tops.
        if (!layer.forward(in, results, options) || results.size() != layer.tops.size())
            return false;
        // After a failure the blobs stored so far stay, and a later extraction starts from them.
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Blobs are kept for later extractions; together they stay within a bound.
            heldElements_ += results[i].total();
            if (results[i].empty() || heldElements_ > options.maxHeldElements)
                return false;
            blobs_[std::size_t(layer.tops[i])] = results[i];
        }
    }
    out = blobs_[std::size_t(blob)];
    return !out.empty();
}

}  // namespace Kernova::nn
