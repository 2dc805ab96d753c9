"""Training loops. Time-bounded (a cosine learning rate over --minutes) and
seeded; shards are scanned again at each pass, so training may start while
rendering still adds shards."""

import glob
import math
import os
import time

import numpy as np
import torch
import torch.nn.functional as F

from .common import MEAN, POSE_SIZE, STD
from .models import WINDOW, LayoutPatchNet, RefinedPose, corner_windows, heat_centres, patch_index, soft_argmax, window_argmax
from .networks import EMPTY_SHARE, arch_empty_share, build, freeze_batch_norms, load_net, pose_core, with_board_check

MEAN_T = torch.tensor(MEAN, dtype=torch.float32).view(1, 3, 1, 1)
STD_T = torch.tensor(STD, dtype=torch.float32).view(1, 3, 1, 1)


def to_tensor(batch_u8):
    x = torch.from_numpy(np.ascontiguousarray(batch_u8)).permute(0, 3, 1, 2).float()
    return x


def colour_jitter(x, g, swap=0.0):
    """x: N x 3 x H x W in 0..255. Gain, bias, per-channel cast, some grey pictures and, for the pose
    model, some with their colour channels swapped (a wooden board turns blue or green: board colours
    the renderer never draws)."""
    n = x.shape[0]
    if swap > 0:
        perms = torch.tensor([[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]])
        pick = torch.where(
            torch.rand(n, generator=g) < swap, torch.randint(1, 6, (n,), generator=g), torch.zeros(n, dtype=torch.long)
        )
        x = torch.gather(x, 1, perms[pick][:, :, None, None].expand_as(x))
    gain = torch.empty(n, 1, 1, 1).uniform_(0.7, 1.3, generator=g)
    cast = torch.empty(n, 3, 1, 1).uniform_(0.9, 1.1, generator=g)
    bias = torch.empty(n, 1, 1, 1).uniform_(-25, 25, generator=g)
    x = x * gain * cast + bias
    grey = (torch.rand(n, generator=g) < 0.08).view(n, 1, 1, 1)
    x = torch.where(grey, x.mean(dim=1, keepdim=True).expand_as(x), x)
    return (x.clamp(0, 255) - MEAN_T) / STD_T


def shard_paths(data):
    """Shards of one folder, or of several separated by commas."""
    return sorted(p for d in data.split(",") for p in glob.glob(os.path.join(d, "shard-*.npz")) if not p.endswith(".tmp.npz"))


def lr_at(base, elapsed, total):
    warm = min(1.0, elapsed / 60.0)
    return base * warm * 0.5 * (1 + math.cos(math.pi * min(1.0, elapsed / total)))


SWAP_COLOURS = 0.3


def pose_batch_loss(net, pose, xy, present, g):
    x = to_tensor(pose)
    xy = torch.from_numpy(xy).clone()
    present = torch.from_numpy(present)
    # Mirror left-right and top-bottom: the corners swap places.
    if torch.rand(1, generator=g).item() < 0.5:
        x = x.flip(3)
        xy[:, :, 0] = 255 - xy[:, :, 0]
        xy = xy[:, [1, 0, 3, 2]]
    if torch.rand(1, generator=g).item() < 0.5:
        x = x.flip(2)
        xy[:, :, 1] = 255 - xy[:, :, 1]
        xy = xy[:, [2, 3, 0, 1]]
    x = colour_jitter(x, g, SWAP_COLOURS)
    heat, logit = net(x)
    pred, prob = soft_argmax(heat)
    loss_p = F.binary_cross_entropy_with_logits(logit, present)
    m = present > 0.5
    if m.any():
        err = (pred[m] - xy[m]).abs().sum(dim=2)  # N x 4
        loss_xy = err.mean()
        # A sharp heatmap target keeps the soft arg-max from settling between two rival corners.
        h, w = heat.shape[2:]
        HEAT_STRIDE = POSE_SIZE // w
        cx = torch.arange(w, dtype=torch.float32) * HEAT_STRIDE + (HEAT_STRIDE - 1) / 2
        cy = torch.arange(h, dtype=torch.float32) * HEAT_STRIDE + (HEAT_STRIDE - 1) / 2
        t = xy[m]
        gx = torch.exp(-0.5 * ((cx[None, None] - t[:, :, 0:1]) / HEAT_STRIDE) ** 2)
        gy = torch.exp(-0.5 * ((cy[None, None] - t[:, :, 1:2]) / HEAT_STRIDE) ** 2)
        target = gy[:, :, :, None] * gx[:, :, None, :]
        target = target / target.sum(dim=(2, 3), keepdim=True)
        logp = torch.log_softmax(heat[m].flatten(2), dim=2)
        loss_h = -(target.flatten(2) * logp).sum(dim=2).mean()
    else:
        loss_xy = loss_h = torch.zeros(())
        err = torch.zeros(1, 4)
    loss = loss_xy * 0.1 + loss_h + loss_p
    return loss, dict(xy=float(err.mean()) / 2, heat=float(loss_h), present=float(loss_p))


# The host answers "no_board" when the presence squared is under 0.05.
NO_BOARD_LOGIT = math.log(math.sqrt(0.05) / (1 - math.sqrt(0.05)))
# A board called "no_board" loses the player's picture; a board-free picture read as a board is
# only replaced again, so missed boards weigh more.
CHECK_POS_WEIGHT = 3.0


def flip_pictures(x, g):
    """Mirrored left-right and top-bottom at random: a board stays a board, a board-free picture stays one."""
    if torch.rand(1, generator=g).item() < 0.5:
        x = x.flip(3)
    if torch.rand(1, generator=g).item() < 0.5:
        x = x.flip(2)
    return x


def check_batch_loss(net, pose, present, g):
    """The board check alone: the frozen pose network finds the corners and features, the check decides."""
    core = pose_core(net)
    x = colour_jitter(flip_pictures(to_tensor(pose), g), g, SWAP_COLOURS)
    present = torch.from_numpy(present)
    with torch.no_grad():
        heat, f4, f32 = core.features(x)
    logit = core.check(heat, f4, f32)
    loss = F.binary_cross_entropy_with_logits(logit, present, pos_weight=torch.tensor(CHECK_POS_WEIGHT))
    said_none = logit < NO_BOARD_LOGIT
    board = present > 0.5
    return loss, dict(
        present=float(loss),
        board_missed=float(said_none[board].float().mean()) if board.any() else 0.0,
        none_found=float(said_none[~board].float().mean()) if (~board).any() else 1.0,
    )


def refine_batch_loss(net, pose, xy, present, g):
    """The refiner alone: windows around the true corners moved as a first estimate would be."""
    keep = present > 0.5
    x = colour_jitter(to_tensor(pose[keep]), g, SWAP_COLOURS)
    xy = torch.from_numpy(xy[keep])
    n = x.shape[0]
    near = torch.randn(n, 4, 2, generator=g) * 3.0
    far = (torch.rand(n, 4, 2, generator=g) * 2 - 1) * 15.0
    centre = xy + torch.where(torch.rand(n, 4, 1, generator=g) < 0.6, near, far)
    win, origin, direction = corner_windows(x, centre)
    target = ((xy - origin) * direction).reshape(n * 4, 2)
    win = win.reshape(n * 4, 3, WINDOW, WINDOW)
    if torch.rand(1, generator=g).item() < 0.5:  # a top-left corner seen across its diagonal is one too
        win = win.transpose(2, 3)
        target = target.flip(1)
    inside = ((target >= 0) & (target <= WINDOW - 1)).all(dim=1)
    heat = net.refiner(win[inside])
    t = target[inside]
    pred = window_argmax(heat)
    err = (pred - t).abs().sum(dim=1)
    c = heat_centres(heat.shape[3])
    gx = torch.exp(-0.5 * ((c[None] - t[:, 0:1]) / 1.5) ** 2)
    gy = torch.exp(-0.5 * ((c[None] - t[:, 1:2]) / 1.5) ** 2)
    target_map = (gy[:, :, None] * gx[:, None, :]).flatten(1)
    target_map = target_map / target_map.sum(dim=1, keepdim=True)
    loss_h = -(target_map * torch.log_softmax(heat.flatten(1), dim=1)).sum(dim=1).mean()
    loss = err.mean() * 0.5 + loss_h
    return loss, dict(xy=float(err.mean()) / 2, heat=float(loss_h))


MISPLACE = 5


def layout_batch_loss(net, layout, labels, g, hard=0.0):
    x = to_tensor(layout)
    y = torch.from_numpy(labels.astype(np.int64)).clone()
    if torch.rand(1, generator=g).item() < 0.1:  # photographed from the other side
        x = x.flip(2).flip(3)
        y = y.flip(1).flip(2)
    dx, dy = (int(v) for v in torch.randint(-2, 3, (2,), generator=g))
    x = torch.roll(x, shifts=(dy, dx), dims=(2, 3))
    x = colour_jitter(x, g)
    y = y.reshape(y.shape[0], -1)
    if isinstance(net, LayoutPatchNet):
        # Every piece and a few empty points per picture: empties are easy and many.
        # Patches cut a few pixels off their points, as a pose error of a few
        # straightened-board pixels would place them.
        off = torch.randint(-MISPLACE, MISPLACE + 1, (90, 2), generator=g)
        p = net.patches(x, patch_index(off.tolist()))
        yy = y.reshape(-1)
        keep = (yy > 0) | (torch.rand(yy.shape[0], generator=g) < EMPTY_SHARE)
        logits = net.patch(p[keep])
        loss = F.cross_entropy(logits, yy[keep], label_smoothing=0.02, reduction="none")
        if hard > 0:
            # Points the network gets wrong weigh more: an unfamiliar piece design is a few points among
            # many easy ones, and it is these that are read as empty.
            loss = loss * (1 + hard * (logits.detach().argmax(dim=1) != yy[keep]).float())
        loss = loss.mean()
        pieces = yy[keep] > 0
        acc = (logits.argmax(dim=1)[pieces] == yy[keep][pieces]).float().mean() if pieces.any() else torch.ones(())
        return loss, dict(piece_acc=float(acc))
    logits = net(x)
    loss = F.cross_entropy(logits.reshape(-1, 16), y.reshape(-1), label_smoothing=0.02)
    acc = (logits.argmax(dim=2) == y).float().mean()
    return loss, dict(acc=float(acc))


def thaw_batch_norms(net, paths, g, pictures=64):
    """Lets the batch norms of a patch network taken from an exported model train again.

    Such a checkpoint holds each batch norm as a bare bias (its statistics were folded into the
    convolution), so the batch statistics training would use differ wildly from it. Each batch norm
    gets the mean and variance of what reaches it on a few training pictures, with its scale and
    shift moved so that it still computes the same function: the network answers as before, and
    training goes on with normalised layers, which fit far faster than frozen ones."""
    d = np.load(paths[0])
    x = colour_jitter(to_tensor(d["layout"][:pictures]), g)
    yy = torch.from_numpy(d["labels"][:pictures].astype(np.int64)).reshape(-1)
    keep = (yy > 0) | (torch.rand(yy.shape[0], generator=g) < EMPTY_SHARE)  # the mix training batches hold
    seen = {}
    bns = [m for m in net.modules() if isinstance(m, torch.nn.BatchNorm2d)]
    hooks = [m.register_forward_pre_hook(lambda mod, inp: seen.__setitem__(mod, inp[0].detach())) for m in bns]
    net.eval()
    with torch.no_grad():
        net.patch(net.patches(x)[keep])
    for h in hooks:
        h.remove()
    with torch.no_grad():
        for m in bns:
            z = seen[m]
            mean, var = z.mean(dim=(0, 2, 3)), z.var(dim=(0, 2, 3), unbiased=False)
            scale = m.weight / torch.sqrt(m.running_var + m.eps)
            m.bias += (mean - m.running_mean) * scale
            m.weight.copy_(scale * torch.sqrt(var + m.eps))
            m.running_mean.copy_(mean)
            m.running_var.copy_(var)


def train(a):
    torch.set_num_threads(a.threads)
    torch.manual_seed(a.seed)
    rng = np.random.default_rng(a.seed)
    g = torch.Generator().manual_seed(a.seed)
    arch = a.model + ("-fine" if getattr(a, "fine", False) else "") + ("-patch" if getattr(a, "patch", False) else "")
    refine = a.model == "pose" and getattr(a, "refine", None)
    check = a.model == "pose" and getattr(a, "check", None)
    frozen = False
    if check:
        # A trained pose network gets a board check (or keeps its own); only the check learns.
        net, arch = with_board_check(load_net("pose", check))
        frozen = torch.load(check).get("frozen_bn", False)
        if a.resume:
            state = torch.load(a.resume)["state"]
            prefix = "base.check." if arch.endswith("-refined") else "check."
            pose_core(net).check.load_state_dict({k[len(prefix) :]: v for k, v in state.items() if k.startswith(prefix)})
    elif a.resume and not refine:
        ck = torch.load(a.resume)
        arch, frozen = ck.get("arch", arch), ck.get("frozen_bn", False)
    if a.model == "layout" and getattr(a, "deep", False):
        arch = "layout-patch-deep"
    if refine:
        # A trained pose network gets a corner refiner (or keeps its own); only the refiner learns.
        base = load_net("pose", a.refine)
        frozen = torch.load(a.refine).get("frozen_bn", False)
        net = base if isinstance(base, RefinedPose) else RefinedPose(base)
        arch = ("pose-fine" if net.base.fine else "pose") + "-refined"
    elif not check:
        net = build(arch)
    if a.resume and refine:
        # Only the refiner comes from the checkpoint: the base is --refine's.
        state = torch.load(a.resume)["state"]
        net.refiner.load_state_dict({k[len("refiner.") :]: v for k, v in state.items() if k.startswith("refiner.")})
    elif a.resume and not check:
        state = torch.load(a.resume)["state"]
        state.pop("index", None)  # the patch layout is the code's, not the checkpoint's
        net.load_state_dict(state, strict=False)
        if arch == "pose-fine" and "l4.weight" not in state:
            # A coarse checkpoint grows the finer level: with it at zero the
            # heatmaps are the coarse ones upsampled, whose soft arg-max is the
            # same point, so training refines from where the coarse model stood.
            torch.nn.init.zeros_(net.l4.weight)
            torch.nn.init.zeros_(net.l4.bias)
    if frozen and getattr(a, "thaw", False) and a.model == "layout":
        thaw_batch_norms(net, shard_paths(a.data), g)
        frozen = False
    learns = net.refiner if refine else pose_core(net).check if check else net
    opt = torch.optim.AdamW(learns.parameters(), lr=a.lr, weight_decay=1e-4)
    total = a.minutes * 60
    start = time.time()
    step, seen = 0, 0
    stats = {}
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)

    def save():
        torch.save(
            dict(
                model=a.model,
                arch=arch,
                frozen_bn=frozen,
                empty_share=arch_empty_share(arch),
                state=net.state_dict(),
                steps=step,
                seen=seen,
                minutes=(time.time() - start) / 60,
            ),
            a.out,
        )

    for epoch in range(a.epochs):
        paths = shard_paths(a.data)
        if not paths:
            time.sleep(10)
            continue
        for path in [paths[i] for i in rng.permutation(len(paths))]:
            d = np.load(path)
            if a.model == "pose":
                arrays = (d["pose"], d["pose_xy"], d["present"])
            else:
                arrays = (d["layout"], d["labels"])
            n = len(arrays[0])
            order = rng.permutation(n)
            for b in range(0, n - a.batch + 1, a.batch):
                idx = np.sort(order[b : b + a.batch])
                elapsed = time.time() - start
                if elapsed > total:
                    save()
                    print(f"done: {step} steps, {seen} pictures, {elapsed / 60:.1f} min", flush=True)
                    return
                for grp in opt.param_groups:
                    grp["lr"] = lr_at(a.lr, elapsed, total)
                net.train()
                if frozen:
                    freeze_batch_norms(net)
                if check:
                    net.eval()
                    pose_core(net).check.train()
                    loss, st = check_batch_loss(net, arrays[0][idx], arrays[2][idx], g)
                elif refine:
                    net.base.eval()
                    loss, st = refine_batch_loss(net, arrays[0][idx], arrays[1][idx], arrays[2][idx], g)
                elif a.model == "pose":
                    loss, st = pose_batch_loss(net, arrays[0][idx], arrays[1][idx], arrays[2][idx], g)
                else:
                    loss, st = layout_batch_loss(net, arrays[0][idx], arrays[1][idx], g, getattr(a, "hard", 0.0))
                opt.zero_grad()
                loss.backward()
                opt.step()
                step += 1
                seen += len(idx)
                for k, v in st.items():
                    stats[k] = 0.95 * stats.get(k, v) + 0.05 * v
                if step % 20 == 0:
                    print(
                        f"epoch {epoch} step {step} seen {seen} min {elapsed / 60:.1f} lr {lr_at(a.lr, elapsed, total):.5f} "
                        + " ".join(f"{k} {v:.4f}" for k, v in stats.items()),
                        flush=True,
                    )
                if step % 200 == 0:
                    save()
    save()


def check_logits(net, pose, batch=64):
    """The board check's logits and the corners found (pose pixels) on pose images (N x 256 x 256 x 3 uint8),
    as the exported graph computes them."""
    core = pose_core(net)
    logits, found = [], []
    with torch.no_grad():
        for b in range(0, len(pose), batch):
            x = (to_tensor(pose[b : b + batch]) - MEAN_T) / STD_T
            heat, f4, f32 = core.features(x)
            logits.append(core.check(heat, f4, f32))
            found.append(net.locate(x)[0])
    return torch.cat(logits).numpy(), torch.cat(found).numpy()


def present_shift(logits, keep, margin=0.0):
    """The smallest shift of the check's logit (in tenths) at which none of the kept boards is called no_board;
    never below the trained bias, which the training's weight on boards already leans towards keeping them."""
    boards = logits[keep]
    need = NO_BOARD_LOGIT + margin - float(boards.min()) if len(boards) else 0.0
    return math.ceil(max(need, 0.0) * 10) / 10


def calibrate(a):
    """Sets the board check's bias on pictures rendered for it (not the evaluation's): the smallest shift at
    which none of their boards is called "no_board", since a lost board costs the player more than a
    board-free picture read as one. Boards whose corners the pose network misses by more than
    MAX_POSE_MISS straightened-board pixels do not count: read there, they would come out wrong anyway."""
    from .data import MAX_POSE_MISS, straight_error

    torch.set_num_threads(a.threads)
    net = load_net("pose", a.pose)
    pose, present, xy = [], [], []
    for path in shard_paths(a.data):
        d = np.load(path)
        pose.append(d["pose"])
        present.append(d["present"])
        xy.append(d["pose_xy"])
    pose, present, xy = np.concatenate(pose), np.concatenate(present), np.concatenate(xy)
    logits, found = check_logits(net, pose)
    board = present > 0.5
    missed = np.array([b and straight_error(t, f) > MAX_POSE_MISS for b, t, f in zip(board, xy, found)])
    shift = present_shift(logits, board & ~missed, a.margin)

    def rates(v):
        none = v < NO_BOARD_LOGIT
        return (
            f"boards called no_board {none[board].mean():.1%} ({none[board & ~missed].mean():.1%} of those with their "
            f"corners found), board-free pictures {none[~board].mean():.1%}"
        )

    print(f"{int(board.sum())} boards ({int(missed.sum())} with a corner missed), {int((~board).sum())} board-free pictures")
    print(f"before: {rates(logits)}\nshift {shift:+.1f}: {rates(logits + shift)}")
    ck = torch.load(a.pose)
    key = "base.check.fc.2.bias" if "base.check.fc.2.bias" in ck["state"] else "check.fc.2.bias"
    ck["state"][key] = ck["state"][key] + shift
    ck["present_shift"] = ck.get("present_shift", 0.0) + shift
    torch.save(ck, a.out)
