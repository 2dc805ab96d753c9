"""NumPy copy of the host's recognition steps (downscale, pose crop, corner
decoding, homography, straightening, layout input and label decoding).

Training data goes through these same steps so the models see what the host
feeds them, and the evaluation decodes model outputs exactly as the host does.
"""

import numpy as np

from .common import CELL_LABELS, LAYOUT_H, LAYOUT_W, MEAN, NO_BOARD_CONFIDENCE, POSE_SIZE, STD, STRAIGHT_CORNERS

MAX_SIDE = 1600


def round_half_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def sample_bilinear(img, xs, ys):
    """Samples img (h x w x 3 uint8) at float points; the last row and column count as outside (black)."""
    h, w = img.shape[:2]
    xs = np.asarray(xs, dtype=np.float64)
    ys = np.asarray(ys, dtype=np.float64)
    inside = (xs >= 0) & (ys >= 0) & (xs < w - 1) & (ys < h - 1)
    xc = np.where(inside, xs, 0.0)
    yc = np.where(inside, ys, 0.0)
    x0 = np.floor(xc)
    y0 = np.floor(yc)
    fx = (xc - x0)[..., None]
    fy = (yc - y0)[..., None]
    i00 = y0.astype(np.int64) * w + x0.astype(np.int64)
    flat = img.reshape(-1, 3)
    top_l = flat.take(i00, axis=0).astype(np.float64)
    top_r = flat.take(np.minimum(i00 + 1, h * w - 1), axis=0).astype(np.float64)
    bot_l = flat.take(np.minimum(i00 + w, h * w - 1), axis=0).astype(np.float64)
    bot_r = flat.take(np.minimum(i00 + w + 1, h * w - 1), axis=0).astype(np.float64)
    top = top_l + (top_r - top_l) * fx
    bottom = bot_l + (bot_r - bot_l) * fx
    v = top + (bottom - top) * fy
    v = np.clip(np.floor(v + 0.5), 0, 255).astype(np.uint8)  # values are never negative
    v[~inside] = 0
    return v


def resize_bilinear(img, dw, dh):
    sh, sw = img.shape[:2]
    j = np.arange(dh, dtype=np.float64)
    i = np.arange(dw, dtype=np.float64)
    sy = np.clip((sh / dh) * (j + 0.5) - 0.5, 0, sh - 1.000001)
    sx = np.clip((sw / dw) * (i + 0.5) - 0.5, 0, sw - 1.000001)
    xs, ys = np.meshgrid(sx, sy)
    return sample_bilinear(img, xs, ys)


def working_image(img):
    h, w = img.shape[:2]
    m = max(w, h)
    if m <= MAX_SIDE:
        return img
    s = MAX_SIDE / m
    return resize_bilinear(img, max(int(round_half_away(w * s)), 1), max(int(round_half_away(h * s)), 1))


def pose_frame(w, h):
    """(x0, y0, scale): pose pixel x' = (x - x0) * scale."""
    side = max(w * 1.25, h * 1.25)
    half = side * 0.5
    return w * 0.5 - half, h * 0.5 - half, POSE_SIZE / side


def to_pose(pt, frame):
    x0, y0, s = frame
    return ((pt[0] - x0) * s, (pt[1] - y0) * s)


def from_pose(pt, frame):
    x0, y0, s = frame
    return (pt[0] / s + x0, pt[1] / s + y0)


def pose_input(img):
    """The 256 x 256 pose image of a working image and its frame."""
    h, w = img.shape[:2]
    frame = pose_frame(w, h)
    x0, y0, s = frame
    g = np.arange(POSE_SIZE, dtype=np.float64)
    xs, ys = np.meshgrid(g / s + x0, g / s + y0)
    return sample_bilinear(img, xs, ys), frame


def image_to_tensor(img):
    """h x w x 3 uint8 -> 1 x 3 x h x w float32, normalised like the host."""
    f = img.astype(np.float32)
    out = (f - np.array(MEAN, dtype=np.float32)) / np.array(STD, dtype=np.float32)
    return np.ascontiguousarray(out.transpose(2, 0, 1)[None])


def decode_pose(xs, ys, frame):
    """Corners (working-image pixels) and confidence from the two pose outputs."""
    X = np.asarray(xs, dtype=np.float32).ravel()
    Y = np.asarray(ys, dtype=np.float32).ravel()
    nx, ny = len(X) // 4, len(Y) // 4
    corners, conf = [], None
    for k in range(4):
        rx, ry = X[k * nx : (k + 1) * nx], Y[k * ny : (k + 1) * ny]
        ix, iy = int(np.argmax(rx)), int(np.argmax(ry))
        p = np.float32(rx[ix]) * np.float32(ry[iy])
        conf = p if conf is None else min(conf, p)
        corners.append(from_pose((ix / 512 * 256, iy / 512 * 256), frame))
    return corners, float(conf), bool(conf >= np.float32(NO_BOARD_CONFIDENCE))


def homography(src, dst):
    a, b = [], []
    for (x, y), (X, Y) in zip(src, dst):
        a.append([x, y, 1, 0, 0, 0, -X * x, -X * y])
        b.append(X)
        a.append([0, 0, 0, x, y, 1, -Y * x, -Y * y])
        b.append(Y)
    h = np.linalg.solve(np.array(a, dtype=np.float64), np.array(b, dtype=np.float64))
    return np.append(h, 1.0).reshape(3, 3)


def board_homography(corners):
    """Working image -> straightened board (450 x 500)."""
    return homography(corners, STRAIGHT_CORNERS)


def apply_h(H, pts):
    pts = np.asarray(pts, dtype=np.float64)
    p = np.c_[pts, np.ones(len(pts))] @ H.T
    return p[:, :2] / p[:, 2:3]


def layout_input(img, corners):
    """The 280 x 315 layout image cut from a working image by four corners."""
    Hi = np.linalg.inv(board_homography(corners))
    # Only the part of the 450 x 500 straightened board that the crop keeps.
    X, Y = np.meshgrid(np.arange(25, 425, dtype=np.float64), np.arange(25, 475, dtype=np.float64))
    u = Hi[0, 0] * X + Hi[0, 1] * Y + Hi[0, 2]
    v = Hi[1, 0] * X + Hi[1, 1] * Y + Hi[1, 2]
    w = Hi[2, 0] * X + Hi[2, 1] * Y + Hi[2, 2]
    small = np.abs(w) < 1e-12
    w = np.where(small, 1.0, w)
    xs = np.where(small, 0.0, u / w)
    ys = np.where(small, 0.0, v / w)
    crop = sample_bilinear(img, xs, ys)
    return resize_bilinear(crop, LAYOUT_W, LAYOUT_H)


def decode_layout(values):
    v = np.asarray(values, dtype=np.float32).ravel()[:1440].reshape(10, 9, 16)
    idx = v.argmax(axis=2)
    labels = [[CELL_LABELS[i] for i in row] for row in idx]
    scores = np.take_along_axis(v, idx[..., None], axis=2)[..., 0].astype(np.float64)
    return labels, scores


MIN_PIECE_CONFIDENCE = 0.5


def seen_labels(labels, scores):
    """Labels as the page keeps them: unsure pieces and "x" read as empty."""
    out = []
    for r in range(10):
        row = []
        for c in range(9):
            lab = labels[r][c]
            if lab == "x" or (lab != "." and scores[r][c] < MIN_PIECE_CONFIDENCE):
                lab = "."
            row.append(lab)
        out.append(row)
    return out
