"""Rendering data sets into shards and reading them back for training."""

import glob
import os
from multiprocessing import Pool

import numpy as np
from PIL import Image

from .common import LAYOUT_H, LAYOUT_W, POSE_SIZE, STRAIGHT_CORNERS
from .pipeline import apply_h, board_homography, pose_frame, to_pose
from .scene import render_scene

SHARD = 200
NO_BOARD_SHARE = 0.12
MAX_POSE_MISS = 15.0  # straightened-board pixels
CORNER_JITTER = 2.5  # straightened-board pixels: what the pose model's error looks like to the layout model


def pil_map(img, M, size, method):
    """Resamples img so that output pixel (x, y) reads input point M(x, y), as the host's sampler does."""
    S1 = np.array([[1, 0, 0.5], [0, 1, 0.5], [0, 0, 1]])
    S0 = np.array([[1, 0, -0.5], [0, 1, -0.5], [0, 0, 1]])
    T = S1 @ M @ S0
    T = T / T[2, 2]
    if method == "affine":
        return np.asarray(img.transform(size, Image.AFFINE, tuple(T[:2].ravel()), Image.BILINEAR))
    return np.asarray(img.transform(size, Image.PERSPECTIVE, tuple(T.ravel()[:8]), Image.BILINEAR))


def fast_pose_input(img):
    h, w = img.shape[:2]
    frame = pose_frame(w, h)
    x0, y0, s = frame
    M = np.array([[1 / s, 0, x0], [0, 1 / s, y0], [0, 0, 1]])
    return pil_map(Image.fromarray(img), M, (POSE_SIZE, POSE_SIZE), "affine"), frame


def fast_layout_input(img, corners):
    """Straighten, crop and resize in one perspective resample (training only)."""
    Hs = board_homography(corners)  # working -> straightened 450 x 500
    # layout pixel (i, j) -> crop pixel (i / 0.7, j / 0.7) roughly; use the host's resize mapping
    sx, sy = 400 / LAYOUT_W, 450 / LAYOUT_H
    L = np.array([[sx, 0, 0.5 * sx - 0.5 + 25], [0, sy, 0.5 * sy - 0.5 + 25], [0, 0, 1]])
    M = np.linalg.inv(Hs) @ L
    return pil_map(Image.fromarray(img), M, (LAYOUT_W, LAYOUT_H), "perspective")


def jitter_corners(rng, corners, sigma=CORNER_JITTER):
    Hs = board_homography(corners)
    straight = np.array(STRAIGHT_CORNERS) + np.clip(rng.normal(0, sigma, (4, 2)), -3 * sigma, 3 * sigma)
    return apply_h(np.linalg.inv(Hs), straight)


_POSE = {}


def pose_corners(path, pose, frame):
    """Corners a pose checkpoint finds in a pose image (working-image pixels), one torch thread per worker."""
    import torch

    from .networks import load_net
    from .pipeline import from_pose, image_to_tensor

    if path not in _POSE:
        torch.set_num_threads(1)
        _POSE[path] = load_net("pose", path)
    with torch.no_grad():
        xy, _ = _POSE[path].locate(torch.from_numpy(image_to_tensor(pose)))
    return np.array([from_pose(p, frame) for p in xy[0].numpy().tolist()])


def straight_error(corners, found):
    found = apply_h(board_homography(corners), found)
    return float(np.max(np.linalg.norm(found - np.array(STRAIGHT_CORNERS), axis=1)))


def render_one(args):
    seed, held_out, difficulty, no_board_share, pose_model = args
    rng = np.random.default_rng(seed + 7_000_000)
    board = rng.random() >= no_board_share if difficulty == "train" else difficulty != "no_board"
    s = render_scene(seed, difficulty if board else "train", held_out, board=board)
    img = s["image"]
    pose, frame = fast_pose_input(img)
    out = dict(pose=pose, present=np.float32(board))
    if board:
        out["pose_xy"] = np.array([to_pose(c, frame) for c in s["corners"]], dtype=np.float32)
        corners = jitter_corners(rng, s["corners"])
        if pose_model:
            # The layout model then learns from crops placed as the pose model places them;
            # a pose miss by a whole point would give wrong labels, so those keep the jittered truth.
            found = pose_corners(pose_model, pose, frame)
            if straight_error(s["corners"], found) <= MAX_POSE_MISS:
                corners = found
        out["layout"] = fast_layout_input(img, corners)
        out["labels"] = s["labels"].astype(np.int8)
    else:
        out["pose_xy"] = np.zeros((4, 2), np.float32)
    return out


def write_shard(path, items):
    pose = np.stack([it["pose"] for it in items])
    present = np.array([it["present"] for it in items], np.float32)
    xy = np.stack([it["pose_xy"] for it in items])
    lay = [it for it in items if "layout" in it]
    layout = np.stack([it["layout"] for it in lay]) if lay else np.zeros((0, LAYOUT_H, LAYOUT_W, 3), np.uint8)
    labels = np.stack([it["labels"] for it in lay]) if lay else np.zeros((0, 10, 9), np.int8)
    np.savez(path, pose=pose, present=present, pose_xy=xy, layout=layout, labels=labels)


def render_shard(args):
    out_dir, index, seed0, held_out, no_board_share, pose_model = args
    path = os.path.join(out_dir, f"shard-{index:05d}.npz")
    if os.path.exists(path):
        return path
    items = [render_one((seed0 + i, held_out, "train", no_board_share, pose_model)) for i in range(SHARD)]
    write_shard(path + ".tmp.npz", items)
    os.replace(path + ".tmp.npz", path)
    return path


def render_dataset(out_dir, count, seed, workers, held_out=False, first=0, no_board_share=NO_BOARD_SHARE, pose_model=None):
    """Shards first .. first + count / SHARD; several renders may fill one folder with disjoint ranges."""
    os.makedirs(out_dir, exist_ok=True)
    shards = (count + SHARD - 1) // SHARD
    jobs = [
        (out_dir, i, seed * 1_000_003 + i * SHARD, held_out, no_board_share, pose_model) for i in range(first, first + shards)
    ]
    with Pool(workers) as pool:
        for n, path in enumerate(pool.imap_unordered(render_shard, jobs), 1):
            print(f"shard {n}/{shards} {os.path.basename(path)}", flush=True)


def load_shards(data_dir, limit=None):
    paths = sorted(glob.glob(os.path.join(data_dir, "shard-*.npz")))
    paths = [p for p in paths if not p.endswith(".tmp.npz")][:limit]
    parts = [dict(np.load(p)) for p in paths]
    return {k: np.concatenate([p[k] for p in parts]) for k in parts[0]} if parts else None
