#!/usr/bin/python3
"""Trains the classifier on the train side of the split.

usage: train.py <data folder> <work folder> <steps> <minutes> [<window> [<initial weights>]]
Each step is one batch of sheets, drawn class-balanced and augmented. With
a window below 224 each sample is a window of that side cut from a sheet at
the sheet's own scale (112: a quarter of a sheet, four letters), a quarter
of a whole sheet's cost; the global pooling lets the network read whole
sheets the same way. The learning rate follows the run's progress, the
larger of steps done and minutes spent, so a run on a busy machine ends on
time with its schedule complete.
One thread: on a busy machine more threads of this build wait on each other
far longer than they compute. A checkpoint is written every 10 steps and a stopped run resumes
from it. At the end the BatchNorm statistics are measured again on whole
sheets and the weights written to <work>/final.pt."""
import os
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

from dataset import load_side
from model import make_model

BATCH = 32
CHECKPOINT_EVERY = 10


def augment(x, generator):
    """Training only: small shifts, scale 0.9-1.1, one-pixel dilation or erosion of the ink."""
    n = x.shape[0]
    scale = 0.9 + 0.2 * torch.rand(n, generator=generator)
    shift = (torch.rand(n, 2, generator=generator) - 0.5) * 2 * (4.0 / 112)  # up to 4 pixels
    theta = torch.zeros(n, 2, 3)
    theta[:, 0, 0] = 1 / scale
    theta[:, 1, 1] = 1 / scale
    theta[:, :, 2] = shift
    grid = F.affine_grid(theta, x.shape, align_corners=False)
    x = 1 - F.grid_sample(1 - x, grid, align_corners=False, padding_mode="zeros")  # white outside
    morph = torch.rand(n, generator=generator)
    dilated = -F.max_pool2d(-x, 3, 1, 1)  # darker: ink grows by a pixel
    eroded = F.max_pool2d(x, 3, 1, 1)     # lighter: ink shrinks by a pixel
    x = torch.where((morph < 0.2).view(n, 1, 1, 1), dilated, x)
    x = torch.where((morph > 0.8).view(n, 1, 1, 1), eroded, x)
    return x


def batch_of(sheets, index):
    return torch.from_numpy(sheets[index, None].astype(np.float32) / 255.0)


def windows(sheets, index, side, generator):
    if side >= 224:
        return batch_of(sheets, index)
    pos = torch.randint(0, 224 - side + 1, (len(index), 2), generator=generator).tolist()
    out = np.empty((len(index), 1, side, side), dtype=np.float32)
    for i, (k, (y, x)) in enumerate(zip(index, pos)):
        out[i, 0] = sheets[k, y:y + side, x:x + side] / 255.0
    return torch.from_numpy(out)


def learning_rate(progress, peak=float(os.environ.get("PEAK_LR", "2e-3")), warmup=0.05):
    if progress < warmup:
        return peak * progress / warmup
    return peak * 0.5 * (1 + np.cos(np.pi * min(1.0, (progress - warmup) / (1 - warmup))))


def balanced_weights(classes, families):
    """Every class drawn alike, and within a class every family alike."""
    weights = np.zeros(len(classes))
    for c in np.unique(classes):
        members = np.where(classes == c)[0]
        fams = {}
        for k in members:
            fams.setdefault(families[k], []).append(k)
        for ks in fams.values():
            weights[ks] = 1.0 / (len(fams) * len(ks))
    return torch.tensor(weights, dtype=torch.double)


def recalibrate(model, sheets, generator):
    """BatchNorm statistics measured again on whole sheets, the way inference sees them."""
    for m in model.modules():
        if isinstance(m, torch.nn.BatchNorm2d):
            m.reset_running_stats()
            m.momentum = None
    model.train()
    index = torch.randperm(len(sheets), generator=generator)[:192].tolist()
    with torch.no_grad():
        for b in range(0, len(index), 32):
            model(batch_of(sheets, index[b:b + 32]))


def main():
    data, work, steps, minutes = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    side = int(sys.argv[5]) if len(sys.argv) > 5 else 224
    torch.set_num_threads(int(os.environ.get("TRAIN_THREADS", "1")))
    torch.manual_seed(1)
    np.random.seed(1)
    os.makedirs(work, exist_ok=True)
    sheets, classes, families, _ = load_side(data, ["train"])
    print("train sheets", len(sheets), "per class", np.bincount(classes, minlength=9).tolist(), flush=True)
    model = make_model()
    optimiser = torch.optim.AdamW(model.parameters(), lr=2e-3, weight_decay=0.01)
    generator = torch.Generator().manual_seed(2)
    step, spent = 0, 0.0
    if len(sys.argv) > 6:
        model.load_state_dict(torch.load(sys.argv[6]))
    checkpoint = os.path.join(work, "checkpoint.pt")
    if os.path.exists(checkpoint):
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        generator.set_state(state["generator"])
        step, spent = state["step"], state["spent"]
        print("resumed at step", step, flush=True)
    weights = balanced_weights(classes, families)
    criterion = torch.nn.CrossEntropyLoss(label_smoothing=0.1)
    start = time.time() - spent
    model.train()
    while True:
        progress = max(step / steps, (time.time() - start) / (60 * minutes))
        if progress >= 1:
            break
        for group in optimiser.param_groups:
            group["lr"] = learning_rate(progress)
        index = torch.multinomial(weights, BATCH, replacement=True, generator=generator).tolist()
        x = augment(windows(sheets, index, side, generator), generator)
        y = torch.from_numpy(classes[index])
        optimiser.zero_grad()
        logits = model(x)
        loss = criterion(logits, y)
        loss.backward()
        optimiser.step()
        step += 1
        accuracy = (logits.argmax(1) == y).float().mean().item()
        print("step %d loss %.3f batch-acc %.2f lr %.2e %.1fs" % (step, loss.item(), accuracy, learning_rate(progress),
                                                                  time.time() - start), flush=True)
        if step % CHECKPOINT_EVERY == 0:
            torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(),
                        "generator": generator.get_state(), "step": step, "spent": time.time() - start},
                       checkpoint + ".tmp")
            os.replace(checkpoint + ".tmp", checkpoint)
    recalibrate(model, sheets, generator)
    torch.save(model.state_dict(), os.path.join(work, "final.pt"))
    print("done in %.1fs" % (time.time() - start), flush=True)


if __name__ == "__main__":
    main()
