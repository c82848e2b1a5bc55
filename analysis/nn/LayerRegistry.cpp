/*
 * Turns a layer's type name into a new layer object, owned by the caller, whose settings and
 * weights are still to be loaded. Names are compared exactly, including case, and a new type needs
 * both a branch here and its header included above.
 */
#include "analysis/nn/Activations.h"
#include "analysis/nn/BinaryOp.h"
#include "analysis/nn/Convolution.h"
#include "analysis/nn/InnerProduct.h"
#include "analysis/nn/Pooling.h"
#include "analysis/nn/ShapeLayers.h"

namespace Kernova::nn {

std::unique_ptr<Layer> createLayer(std::string_view type)
{
    if (type == "Input")
        return std::make_unique<Input>();
    if (type == "Convolution")
        return std::make_unique<Convolution>();
    if (type == "ConvolutionDepthWise")
        return std::make_unique<ConvolutionDepthWise>();
    if (type == "ReLU")
        return std::make_unique<ReLU>();
    if (type == "HardSwish")
        return std::make_unique<HardSwish>();
    if (type == "HardSigmoid")
        return std::make_unique<HardSigmoid>();
    if (type == "Pooling")
        return std::make_unique<Pooling>();
    if (type == "BinaryOp")
        return std::make_unique<BinaryOp>();
    if (type == "Split")
        return std::make_unique<Split>();
    if (type == "Flatten")
        return std::make_unique<Flatten>();
    if (type == "InnerProduct")
        return std::make_unique<InnerProduct>();
    if (type == "Dropout")
        return std::make_unique<Dropout>();
    // An unknown name gives null with no error text, so the caller has to test the pointer before
    // using it.
    return nullptr;
}

}  // namespace Kernova::nn
