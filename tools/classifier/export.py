#!/usr/bin/python3
"""Writes the trained network in ncnn's two files, the layout the program's
inference engine reads: BatchNorm folded into the convolutions, input blob
"in0", output blob "out0", every weight array float16 behind the flag
0x01306B47, every bias float32. The .bin is 3,061,644 bytes.

It also writes golden outputs: the logits of the given sheets (PGM) computed
by PyTorch from the exported graph with the weights rounded to float16.

usage: export.py <final.pt> <out folder> <golden.json> <sheet.pgm>...
"""
import json
import os
import struct
import sys

import numpy as np
import torch
import torch.nn.functional as F

from dataset import read_pgm
from model import make_model

FLOAT16_FLAG = 0x01306B47
BIN_BYTES = 3061644
HARD = "0=1.666667e-01 1=5.000000e-01"


class Writer:
    """Layer lines and weight bytes in the order the engine reads them, and
    the same graph as PyTorch operations for the golden outputs."""

    def __init__(self):
        self.lines = []
        self.blobs = 0
        self.bin = bytearray()
        self.ops = []  # (kind, inputs, outputs, arguments)
        self.next = 1

    def blob(self):
        name = str(self.next)
        self.next += 1
        return name

    def layer(self, kind, name, inputs, outputs, settings=""):
        line = "%-24s %-24s %d %d %s" % (kind, name, len(inputs), len(outputs), " ".join(inputs + outputs))
        self.lines.append(line + (" " + settings if settings else ""))
        self.blobs += len(outputs)

    def weights(self, w):
        half = w.astype(np.float16)
        self.bin += struct.pack("<I", FLOAT16_FLAG) + half.tobytes()
        while len(self.bin) % 4:
            self.bin += b"\0"
        return torch.from_numpy(half.astype(np.float32))

    def raw(self, b):
        self.bin += b.astype("<f4").tobytes()
        return torch.from_numpy(b.astype(np.float32))

    def conv(self, x, weight, bias, stride, groups, activation):
        """activation: 0 none, 1 ReLU fused, 2 HardSwish as a layer of its own."""
        out = self.blob()
        c_out, c_in, k, _ = weight.shape
        settings = "0=%d 1=%d 3=%d 4=%d 5=1 6=%d" % (c_out, k, stride, k // 2, weight.size)
        if groups > 1:
            settings += " 7=%d" % groups
        if activation == 1:
            settings += " 9=1"
        self.layer("ConvolutionDepthWise" if groups > 1 else "Convolution", "conv_" + out, [x], [out], settings)
        w = self.weights(weight.reshape(-1)).reshape(weight.shape)
        b = self.raw(bias)
        self.ops.append(("conv", [x], [out], (w, b, stride, k // 2, groups, activation == 1)))
        return self.hardswish(out) if activation == 2 else out

    def hardswish(self, x):
        out = self.blob()
        self.layer("HardSwish", "hswish_" + out, [x], [out], HARD)
        self.ops.append(("hardswish", [x], [out], None))
        return out

    def split(self, x):
        a, b = self.blob(), self.blob()
        self.layer("Split", "split_" + a, [x], [a, b])
        self.ops.append(("split", [x], [a, b], None))
        return a, b

    def binary(self, a, b, op):
        out = self.blob()
        self.layer("BinaryOp", "binary_" + out, [a, b], [out], "0=%d" % op)
        self.ops.append(("add" if op == 0 else "mul", [a, b], [out], None))
        return out

    def pool(self, x):
        out = self.blob()
        self.layer("Pooling", "pool_" + out, [x], [out], "0=1 4=1")
        self.ops.append(("pool", [x], [out], None))
        return out

    def squeeze(self, x, se):
        a, b = self.split(x)
        pooled = self.pool(b)
        down = self.conv(pooled, se.fc1.weight.detach().numpy(), se.fc1.bias.detach().numpy(), 1, 1, 0)
        relu = self.blob()
        self.layer("ReLU", "relu_" + relu, [down], [relu])
        self.ops.append(("relu", [down], [relu], None))
        up = self.conv(relu, se.fc2.weight.detach().numpy(), se.fc2.bias.detach().numpy(), 1, 1, 0)
        gate = self.blob()
        self.layer("HardSigmoid", "hsigmoid_" + gate, [up], [gate], HARD)
        self.ops.append(("hardsigmoid", [up], [gate], None))
        return self.binary(a, gate, 2)

    def param(self):
        return "7767517\n%d %d\n" % (len(self.lines), self.blobs) + "\n".join(self.lines) + "\n"

    def run(self, pixels):
        """The exported graph in PyTorch: the golden logits of one sheet."""
        blobs = {"in0": torch.from_numpy(pixels.astype(np.float32) / 255.0)[None, None]}
        for kind, inputs, outputs, args in self.ops:
            x = [blobs[i] for i in inputs]
            if kind == "conv":
                w, b, stride, pad, groups, relu = args
                y = F.conv2d(x[0], w, b, stride, pad, 1, groups)
                y = F.relu(y) if relu else y
            elif kind == "hardswish":
                y = x[0] * torch.clamp(x[0] / 6 + 0.5, 0, 1)
            elif kind == "hardsigmoid":
                y = torch.clamp(x[0] / 6 + 0.5, 0, 1)
            elif kind == "relu":
                y = F.relu(x[0])
            elif kind == "split":
                blobs[outputs[0]] = blobs[outputs[1]] = x[0]
                continue
            elif kind == "add":
                y = x[0] + x[1]
            elif kind == "mul":
                y = x[0] * x[1]
            elif kind == "pool":
                y = x[0].mean(dim=(2, 3), keepdim=True)
            elif kind == "flatten":
                y = x[0].reshape(1, -1)
            elif kind == "linear":
                y = F.linear(x[0], args[0], args[1])
            elif kind == "identity":
                y = x[0]
            blobs[outputs[0]] = y
        return blobs["out0"].reshape(-1)


def folded(block):
    """Convolution weights and bias with the block's BatchNorm folded in."""
    conv, bn = block[0], block[1]
    scale = bn.weight.detach() / torch.sqrt(bn.running_var + bn.eps)
    w = conv.weight.detach() * scale.view(-1, 1, 1, 1)
    b = bn.bias.detach() - bn.running_mean * scale
    return w.numpy().astype(np.float32), b.numpy().astype(np.float32), conv.stride[0], conv.groups


def activation_of(block):
    if len(block) < 3:
        return 0
    return 1 if isinstance(block[2], torch.nn.ReLU) else 2


def export(model):
    w = Writer()
    w.layer("Input", "in0", [], ["in0"], "0=224 1=224 2=1")
    weight, bias, stride, groups = folded(model.features[0])
    x = w.conv("in0", weight, bias, stride, groups, 2)
    for stage in model.features[1:12]:
        shortcut = None
        if stage.use_res_connect:
            x, shortcut = w.split(x)
        for part in stage.block:
            if isinstance(part, torch.nn.Sequential) or part.__class__.__name__ == "Conv2dNormActivation":
                weight, bias, stride, groups = folded(part)
                x = w.conv(x, weight, bias, stride, groups, activation_of(part))
            else:
                x = w.squeeze(x, part)
        if shortcut is not None:
            x = w.binary(x, shortcut, 0)
    weight, bias, stride, groups = folded(model.features[12])
    x = w.conv(x, weight, bias, stride, groups, 2)
    pooled = w.pool(x)
    flat = w.blob()
    w.layer("Flatten", "flatten_" + flat, [pooled], [flat])
    w.ops.append(("flatten", [pooled], [flat], None))
    fc1, fc2 = model.classifier[0], model.classifier[3]
    fc = w.blob()
    w.layer("InnerProduct", "fc_" + fc, [flat], [fc], "0=%d 1=1 2=%d" % (fc1.out_features, fc1.weight.numel()))
    args = (w.weights(fc1.weight.detach().numpy().reshape(-1)).reshape(fc1.weight.shape),
            w.raw(fc1.bias.detach().numpy()))
    w.ops.append(("linear", [flat], [fc], args))
    fc = w.hardswish(fc)
    dropped = w.blob()
    w.layer("Dropout", "dropout_" + dropped, [fc], [dropped])
    w.ops.append(("identity", [fc], [dropped], None))
    w.layer("InnerProduct", "fc_out", [dropped], ["out0"], "0=%d 1=1 2=%d" % (fc2.out_features, fc2.weight.numel()))
    args = (w.weights(fc2.weight.detach().numpy().reshape(-1)).reshape(fc2.weight.shape),
            w.raw(fc2.bias.detach().numpy()))
    w.ops.append(("linear", [dropped], ["out0"], args))
    return w


def main():
    state, out, golden = sys.argv[1], sys.argv[2], sys.argv[3]
    model = make_model()
    model.load_state_dict(torch.load(state))
    model.eval()
    w = export(model)
    assert len(w.bin) == BIN_BYTES, len(w.bin)
    assert w.param().split("\n")[1] == "134 149", w.param().split("\n")[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "font_classifier.param"), "w", encoding="ascii") as f:
        f.write(w.param())
    with open(os.path.join(out, "font_classifier.bin"), "wb") as f:
        f.write(w.bin)
    results = {}
    with torch.no_grad():
        for sheet in sys.argv[4:]:
            pixels = read_pgm(sheet)
            logits = w.run(pixels)
            reference = model(torch.from_numpy(pixels.astype(np.float32) / 255.0)[None, None]).reshape(-1)
            print(os.path.basename(sheet), "largest difference from the float32 network %.2e"
                  % (logits - reference).abs().max().item())
            results[os.path.basename(sheet)] = [round(float(v), 6) for v in logits]
    with open(golden, "w", encoding="utf-8") as f:
        json.dump(results, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
