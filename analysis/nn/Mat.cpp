/*
 * Creates float matrices and recycles their buffers. The uninitialised creators go through make,
 * which takes a buffer from a Workspace when given one; once the last owner lets go, the buffer's
 * deleter offers it back to the pool. Reshaped matrices share the original's buffer, so a write
 * through one is seen through the other. A refused size or a mismatched reshape gives an empty
 * Mat.
 */
#include "analysis/nn/Mat.h"

#include <algorithm>
#include <vector>

namespace Kernova::nn {

struct Workspace::Pool {
    mutable std::mutex mutex;
    std::vector<std::pair<std::size_t, float*>> free;  // element count, buffer
    // Counts only idle buffers in the free list, not those held by matrices. take and the deleter
    // update the count and the list together under the mutex.
    std::size_t keptElements = 0;
    std::size_t made = 0;

    ~Pool()
    {
        for (const auto& [count, buffer] : free)
            delete[] buffer;
    }
};

Workspace::Workspace() : pool_(std::make_shared<Pool>()) {}

Workspace::~Workspace() = default;

std::shared_ptr<float[]> Workspace::take(std::size_t count)
{
    float* buffer = nullptr;
    {
        std::lock_guard lock(pool_->mutex);
        // Only an exact size matches: a request for 100 elements does not take a free buffer of
        // 120.
        for (std::size_t i = pool_->free.size(); i-- > 0;)
            if (pool_->free[i].first == count) {
                buffer = pool_->free[i].second;
                pool_->keptElements -= count;
                // The list's order carries no meaning, so the last entry fills the gap and nothing
                // is shifted.
                pool_->free[i] = pool_->free.back();
                pool_->free.pop_back();
                break;
            }
        if (!buffer)
            ++pool_->made;
    }
    if (!buffer)
        buffer = new float[count];
    // A weak reference lets a matrix outlive its Workspace: if the pool is gone, the deleter frees
    // the buffer itself. A shared one would let outstanding buffers keep the pool alive.
    std::weak_ptr<Pool> home = pool_;
    return std::shared_ptr<float[]>(buffer, [home, count](float* p) {
        if (const std::shared_ptr<Pool> pool = home.lock()) {
            std::lock_guard lock(pool->mutex);
            // Beyond this limit a returned buffer is freed below, which bounds idle memory.
            if (pool->keptElements + count <= kMaxKeptElements) {
                pool->free.emplace_back(count, p);
                pool->keptElements += count;
                return;
            }
        }
        delete[] p;
    });
}

std::size_t Workspace::keptBuffers() const
{
    std::lock_guard lock(pool_->mutex);
    return pool_->free.size();
}

std::size_t Workspace::buffersMade() const
{
    std::lock_guard lock(pool_->mutex);
    return pool_->made;
}

Mat Mat::make(int dims, int w, int h, int c, bool zeroed, Workspace* workspace)
{
    if (w <= 0 || h <= 0 || c <= 0)
        return {};
    const uint64_t count = uint64_t(w) * uint64_t(h) * uint64_t(c);
    if (count > kMaxElements)
        return {};
    Mat m;
    if (workspace)
        m.data_ = workspace->take(std::size_t(count));
    else if (zeroed)
        m.data_ = std::shared_ptr<float[]>(new float[count]());
    else
        m.data_ = std::shared_ptr<float[]>(new float[count]);
    // A pooled buffer may carry earlier values, so zeroing has to be explicit.
    if (workspace && zeroed)
        std::fill(m.data_.get(), m.data_.get() + count, 0.0f);
    m.dims_ = dims;
    m.w_ = w;
    m.h_ = h;
    m.c_ = c;
    return m;
}

Mat Mat::create1(int w) { return make(1, w, 1, 1, true, nullptr); }
Mat Mat::create2(int w, int h) { return make(2, w, h, 1, true, nullptr); }
Mat Mat::create3(int w, int h, int c) { return make(3, w, h, c, true, nullptr); }
Mat Mat::uninitialised1(int w, Workspace* workspace) { return make(1, w, 1, 1, false, workspace); }
Mat Mat::uninitialised2(int w, int h, Workspace* workspace) { return make(2, w, h, 1, false, workspace); }
Mat Mat::uninitialised3(int w, int h, int c, Workspace* workspace) { return make(3, w, h, c, false, workspace); }

Mat Mat::uninitialisedLike(const Mat& like, Workspace* workspace)
{
    if (like.empty())
        return {};
    return like.dims() == 1   ? uninitialised1(like.w(), workspace)
           : like.dims() == 2 ? uninitialised2(like.w(), like.h(), workspace)
                              : uninitialised3(like.w(), like.h(), like.c(), workspace);
}

Mat Mat::fromGrey(const uint8_t* pixels, int w, int h)
{
    Mat m = uninitialised3(w, h, 1, nullptr);  // every element is written below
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
    // Only the shape changes, which is why the element count must match: a 2 × 3 × 4 matrix can
    // become a vector of 24 and nothing else.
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

// Works in place, so matrices sharing this buffer change too. With mean 100 and norm 0.5, a value
// of 120 becomes 10.
void Mat::subtractMeanNormalize(float mean, float norm)
{
    const std::size_t n = total();
    float* p = data_.get();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = (p[i] - mean) * norm;
}

}  // namespace Kernova::nn
