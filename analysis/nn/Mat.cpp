#include "analysis/nn/Mat.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Kernova::nn {

namespace {

// Blocks of freed blobs, kept for the next blob of the same size. One
// inference makes and frees the same few dozen blobs; without this each is
// mapped from the system, faulted in page by page and unmapped again, since
// the program maps large blocks on their own. What is kept stays within a
// bound; the rest goes back to the heap at once.
class BlockPool {
public:
    static constexpr std::size_t kMaxKeptBytes = std::size_t(32) << 20;

    float* take(std::size_t count)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_free.find(count);
        if (it == m_free.end() || it->second.empty())
            return nullptr;
        float* block = it->second.back();
        it->second.pop_back();
        m_keptBytes -= count * sizeof(float);
        return block;
    }

    void give(float* block, std::size_t count)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_keptBytes + count * sizeof(float) <= kMaxKeptBytes) {
                m_free[count].push_back(block);
                m_keptBytes += count * sizeof(float);
                return;
            }
        }
        delete[] block;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::size_t, std::vector<float*>> m_free;
    std::size_t m_keptBytes = 0;
};

// Never destroyed: blobs may be freed by static objects at exit.
BlockPool& blockPool()
{
    static BlockPool* pool = new BlockPool;
    return *pool;
}

std::shared_ptr<float[]> newBlock(std::size_t count, bool zeroed)
{
    float* block = blockPool().take(count);
    if (block == nullptr)
        block = new float[count];
    if (zeroed)
        std::memset(block, 0, count * sizeof(float));
    return std::shared_ptr<float[]>(block, [count](float* p) { blockPool().give(p, count); });
}

}  // namespace

Mat Mat::make(int dims, int w, int h, int c, bool zeroed)
{
    if (w <= 0 || h <= 0 || c <= 0)
        return {};
    const uint64_t count = uint64_t(w) * uint64_t(h) * uint64_t(c);
    if (count > kMaxElements)
        return {};
    Mat m;
    m.data_ = newBlock(std::size_t(count), zeroed);
    m.dims_ = dims;
    m.w_ = w;
    m.h_ = h;
    m.c_ = c;
    return m;
}

Mat Mat::create1(int w) { return make(1, w, 1, 1, true); }
Mat Mat::create2(int w, int h) { return make(2, w, h, 1, true); }
Mat Mat::create3(int w, int h, int c) { return make(3, w, h, c, true); }

Mat Mat::uninitializedLike(const Mat& shape)
{
    return shape.empty() ? Mat() : make(shape.dims_, shape.w_, shape.h_, shape.c_, false);
}

Mat Mat::fromGrey(const uint8_t* pixels, int w, int h)
{
    Mat m = make(3, w, h, 1, false);
    if (m.empty() || !pixels)
        return {};
    const std::size_t n = m.total();
    for (std::size_t i = 0; i < n; ++i)
        m.data_[i] = float(pixels[i]);
    return m;
}

Mat Mat::reshaped1(int w) const
{
    if (empty() || w <= 0 || std::size_t(w) != total())
        return {};
    Mat m = *this;
    m.dims_ = 1;
    m.w_ = w;
    m.h_ = 1;
    m.c_ = 1;
    return m;
}

Mat Mat::reshaped3(int w, int h, int c) const
{
    if (empty() || w <= 0 || h <= 0 || c <= 0 || uint64_t(w) * uint64_t(h) * uint64_t(c) != total())
        return {};
    Mat m = *this;
    m.dims_ = 3;
    m.w_ = w;
    m.h_ = h;
    m.c_ = c;
    return m;
}

void Mat::subtractMeanNormalize(float mean, float norm)
{
    const std::size_t n = total();
    float* p = data_.get();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = (p[i] - mean) * norm;
}

}  // namespace Kernova::nn
