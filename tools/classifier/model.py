"""The classifier network: torchvision's MobileNetV3-Small, 9 classes, one input channel."""
import torch
import torchvision


def make_model():
    model = torchvision.models.mobilenet_v3_small(num_classes=9)
    model.features[0][0] = torch.nn.Conv2d(1, 16, 3, 2, 1, bias=False)
    return model
