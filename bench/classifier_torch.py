#!/usr/bin/python3
"""The classifier network in PyTorch, the anchor of bench_classifier's inference figures.

torchvision's mobilenet_v3_small with a one-channel stem and 9 outputs, random
weights, in evaluation mode; one 224 x 224 image per inference. Prints for 1
and 2 threads: "threads N median M p95 P" (milliseconds).

    classifier_torch.py [rounds]
"""

import sys
import time

import torch
import torchvision


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    model = torchvision.models.mobilenet_v3_small(num_classes=9)
    model.features[0][0] = torch.nn.Conv2d(1, 16, 3, 2, 1, bias=False)
    model.eval()
    image = torch.rand(1, 1, 224, 224)
    for threads in (1, 2):
        torch.set_num_threads(threads)
        times = []
        with torch.no_grad():
            model(image)
            for _ in range(rounds):
                start = time.perf_counter()
                model(image)
                times.append((time.perf_counter() - start) * 1000.0)
        times.sort()
        median = times[len(times) // 2]
        p95 = times[min(len(times) - 1, len(times) * 95 // 100)]
        print(f"threads {threads} median {median:.4f} p95 {p95:.4f}")


if __name__ == "__main__":
    main()
