#!/usr/bin/python3
"""Writes the committed seeds of the nn_model fuzz target into nn-seeds/.

Each seed is a (.param, .bin) pair as the target reads it: two bytes of
little-endian text length, the text, then the weights.
"""

import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nn-seeds")
HALF = 0x01306B47


def floats(values, half=False):
    if not half:
        return struct.pack("<I", 0) + struct.pack(f"<{len(values)}f", *values)
    data = struct.pack("<I", HALF) + struct.pack(f"<{len(values)}e", *values)
    return data + b"\0" * (-len(data) % 4)


def raw(values):
    return struct.pack(f"<{len(values)}f", *values)


def seed(name, lines, weights, shape=0x23):
    blobs = 0
    for line in lines:
        parts = line.split()
        blobs += int(parts[3])
    text = f"7767517\n{len(lines)} {blobs}\n" + "\n".join(lines) + "\n"
    data = struct.pack("<H", len(text)) + text.encode() + weights + bytes([shape])
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # Convolution, HardSwish, depthwise with ReLU, a squeeze unit, residual, head.
    seed("block.bin", [
        "Input in0 0 1 in0 0=8 1=8 2=1",
        "Convolution c1 1 1 in0 x1 0=4 1=3 3=2 4=1 5=1 6=36",
        "HardSwish h1 1 1 x1 x2 0=1.666667e-01 1=5.000000e-01",
        "ConvolutionDepthWise d1 1 1 x2 x3 0=4 1=5 4=2 5=1 6=100 7=4 9=1",
        "Split s1 1 2 x3 x4 x5",
        "Split s2 1 2 x4 x6 x7",
        "Pooling p1 1 1 x7 x8 0=1 4=1",
        "Convolution se1 1 1 x8 x9 0=2 1=1 5=1 6=8 9=1",
        "Convolution se2 1 1 x9 x10 0=4 1=1 5=1 6=8",
        "HardSigmoid hs 1 1 x10 x11 0=1.666667e-01 1=5.000000e-01",
        "BinaryOp mul 2 1 x6 x11 x12 0=2",
        "Convolution pw 1 1 x12 x13 0=4 1=1 5=1 6=16 9=6 -23310=2,1.666667e-01,5.000000e-01",
        "BinaryOp add 2 1 x13 x5 x14 0=0",
        "Pooling gap 1 1 x14 x15 0=1 4=1",
        "Flatten f 1 1 x15 x16",
        "InnerProduct fc 1 1 x16 x17 0=3 1=1 2=12",
        "Dropout drop 1 1 x17 out0",
    ], floats([0.1] * 36) + raw([0.0] * 4) + floats([0.2] * 100, True) + raw([0.1] * 4)
       + floats([0.3] * 8) + raw([0.0] * 2) + floats([0.3] * 8) + raw([0.0] * 4)
       + floats([0.25] * 16, True) + raw([0.5] * 4) + floats([1.0] * 12) + raw([0.0] * 3))
    # Average pooling windows, a scalar operation and ReLU with a slope.
    seed("pooling.bin", [
        "Input in0 0 1 in0",
        "Pooling avg 1 1 in0 x1 0=1 1=2 2=2 3=1 6=1",
        "Pooling max 1 1 x1 x2 0=0 1=3 2=1 5=1",
        "BinaryOp add 1 1 x2 x3 0=0 1=1 2=1.5",
        "ReLU r 1 1 x3 x4 0=0.1",
        "Convolution c 1 1 x4 out0 0=1 1=1 5=0 6=1",
    ], floats([2.0]), shape=0x77)


if __name__ == "__main__":
    main()
