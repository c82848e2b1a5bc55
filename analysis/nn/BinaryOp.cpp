/*
 * Combines two blobs element by element, or one blob with a fixed scalar. loadParam sets the
 * operation and the mode, and forward then takes one of three paths: scalar, equal shapes, or one
 * value per channel spread over a plane. Each path fills a new matrix made by sameShape, and
 * forward returns false when the shapes do not fit or the result cannot be made.
 */
#include "analysis/nn/BinaryOp.h"

namespace Kernova::nn {

namespace {

float apply(int op, float a, float b)
{
    switch (op) {
    case 0:
        return a + b;
    case 1:
        return a - b;
    default:
        return a * b;
    }
}

// Every output element is written: no zero fill.
Mat sameShape(const Mat& m, Workspace* workspace)
{
    return Mat::uninitialisedLike(m, workspace);
}

bool sameShapeAs(const Mat& a, const Mat& b)
{
    return a.dims() == b.dims() && a.w() == b.w() && a.h() == b.h() && a.c() == b.c();
}

// Whether `b` holds one value per channel of the 3-D blob `a`.
bool perChannelOf(const Mat& a, const Mat& b)
{
    if (a.dims() != 3)
        return false;
    if (b.dims() == 3)
        return b.w() == 1 && b.h() == 1 && b.c() == a.c();
    return b.dims() == 1 && b.w() == a.c();
}

}  // namespace

bool BinaryOp::acceptsCounts(std::size_t inputs, std::size_t outputs) const
{
    return (inputs == 1 || inputs == 2) && outputs == 1;
}

bool BinaryOp::loadParam(const ParamDict& pd, std::string& error)
{
    op_ = pd.getInt(0, 0);
    withScalar_ = pd.getInt(1, 0) != 0;
    scalar_ = pd.getFloat(2, 0.0f);
    if (op_ < 0 || op_ > 2) {
        error = "layer " + name + ": unsupported binary operation " + std::to_string(op_);
        return false;
    }
    // Scalar mode needs exactly one input; otherwise acceptsCounts leaves two as the only choice,
    // and forward relies on that when it reads in.at(1).
    if (withScalar_ != (bottoms.size() == 1)) {
        error = "layer " + name + ": input count does not match with_scalar";
        return false;
    }
    return true;
}

bool BinaryOp::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const Mat& a = in.at(0);
    if (a.empty())
        return false;
    if (withScalar_) {
        Mat result = sameShape(a, options.workspace);
        if (result.empty())
            return false;
        for (std::size_t i = 0; i < a.total(); ++i)
            result[i] = apply(op_, a[i], scalar_);
        out.assign(1, result);
        return true;
    }
    const Mat& b = in.at(1);
    if (b.empty())
        return false;
    if (sameShapeAs(a, b)) {
        Mat result = sameShape(a, options.workspace);
        if (result.empty())
            return false;
        for (std::size_t i = 0; i < a.total(); ++i)
            result[i] = apply(op_, a[i], b[i]);
        out.assign(1, result);
        return true;
    }
    // Either operand may be the small one. Against a 3-D blob of 8 channels, the other side may be
    // 1 × 1 × 8 or a vector of 8 values.
    const bool bPerChannel = perChannelOf(a, b);
    if (!bPerChannel && !perChannelOf(b, a))
        return false;
    const Mat& big = bPerChannel ? a : b;
    const Mat& small = bPerChannel ? b : a;
    Mat result = sameShape(big, options.workspace);
    if (result.empty())
        return false;
    const std::size_t plane = big.planeSize();
    for (int ch = 0; ch < big.c(); ++ch) {
        const float v = small[std::size_t(ch)];
        const float* src = big.channel(ch);
        float* dst = result.channel(ch);
        // Operands keep their input order whichever is the larger blob, because subtraction is not
        // symmetric: first input 5 and second input 2 give 3 in both cases.
        for (std::size_t i = 0; i < plane; ++i)
            dst[i] = bPerChannel ? apply(op_, src[i], v) : apply(op_, v, src[i]);
    }
    out.assign(1, result);
    return true;
}

}  // namespace Kernova::nn
