"""The two networks and the wrappers that give them the host's output contract."""

import math

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

from .common import LAYOUT_H, LAYOUT_W, POSE_BINS, POSE_SIZE


def cbr(cin, cout, stride=1):
    return nn.Sequential(nn.Conv2d(cin, cout, 3, stride, 1, bias=False), nn.BatchNorm2d(cout), nn.ReLU(inplace=True))


def stem(cin, cout):
    """4 x 4 patches at stride 4: the full-size input is read once, cheaply."""
    return nn.Sequential(nn.Conv2d(cin, cout, 4, 4, 0, bias=False), nn.BatchNorm2d(cout), nn.ReLU(inplace=True))


def dws(cin, cout, stride=1):
    """Depthwise then pointwise: cheap where the feature maps are large."""
    return nn.Sequential(
        nn.Conv2d(cin, cin, 3, stride, 1, groups=cin, bias=False),
        nn.BatchNorm2d(cin),
        nn.ReLU(inplace=True),
        nn.Conv2d(cin, cout, 1, bias=False),
        nn.BatchNorm2d(cout),
        nn.ReLU(inplace=True),
    )


class PoseNet(nn.Module):
    """Heatmaps of the four grid corners at a quarter of the input size, read by soft arg-max, and a board-present logit."""

    def __init__(self, fine=False, checked=False):
        super().__init__()
        # fine: heatmaps at a quarter of the input (64 x 64) instead of an eighth.
        self.fine = fine
        self.s4 = nn.Sequential(stem(3, 24), dws(24, 32))  # 64
        self.s8 = nn.Sequential(cbr(32, 48, 2), dws(48, 48))  # 32
        self.s16 = nn.Sequential(cbr(48, 64, 2), cbr(64, 64))  # 16
        self.s32 = nn.Sequential(cbr(64, 96, 2), cbr(96, 96), cbr(96, 96))  # 8
        self.l32 = nn.Conv2d(96, 32, 1)
        self.l16 = nn.Conv2d(64, 32, 1)
        self.l8 = nn.Conv2d(48, 32, 1)
        if fine:
            self.l4 = nn.Conv2d(32, 32, 1)
        self.head = nn.Sequential(dws(32, 32), nn.Conv2d(32, 4, 1))
        self.present = nn.Linear(96, 1)
        # checked: the board-present logit comes from a look at the board the corners outline.
        self.check = BoardCheck() if checked else None

    def features(self, x):
        """Corner heatmaps (N x 4 x 32 x 32 logits, 64 x 64 when fine) and the stride-4 and stride-32 feature maps."""
        f4 = self.s4(x)
        f8 = self.s8(f4)
        f16 = self.s16(f8)
        f32 = self.s32(f16)
        p = self.l32(f32)
        p = F.interpolate(p, scale_factor=2.0, mode="nearest") + self.l16(f16)
        p = F.interpolate(p, scale_factor=2.0, mode="nearest") + self.l8(f8)
        if self.fine:
            p = F.interpolate(p, scale_factor=2.0, mode="nearest") + self.l4(f4)
        return self.head(p), f4, f32

    def forward(self, x):
        heat, f4, f32 = self.features(x)
        if self.check is not None:
            return heat, self.check(heat, f4, f32)
        return heat, self.present(f32.mean(dim=(2, 3)))[:, 0]

    def locate(self, x):
        """Corners (N x 4 x 2, pose-image pixels) and the board-present logit."""
        heat, present = self(x)
        return soft_argmax(heat)[0], present


def soft_argmax(heat):
    """Expected (x, y) in pose-image pixels of each heatmap (cell j covers pixels s·j to s·j + s - 1)."""
    n, k, h, w = heat.shape
    HEAT_STRIDE = POSE_SIZE // w
    prob = torch.softmax(heat.reshape(n, k, h * w), dim=2).reshape(n, k, h, w)
    xs = torch.arange(w, dtype=heat.dtype) * HEAT_STRIDE + (HEAT_STRIDE - 1) / 2
    ys = torch.arange(h, dtype=heat.dtype) * HEAT_STRIDE + (HEAT_STRIDE - 1) / 2
    x = (prob.sum(dim=2) * xs).sum(dim=2)
    y = (prob.sum(dim=3) * ys).sum(dim=2)
    return torch.stack([x, y], dim=2), prob


CHECK_W, CHECK_H = 36, 40  # samples across and down the outlined board
CHECK_MARGIN = 0.1  # of the grid's width and height, beyond each edge: the frame and the pieces on it
F4_STRIDE = 4


def quad_lattice(corners, w, h, margin):
    """N x h x w x 2 points spread over the quadrilateral (top-left, top-right, bottom-left, bottom-right),
    bilinear in its corners; margin extends the lattice beyond the corners by that share of each side."""
    u = ((torch.arange(w, dtype=corners.dtype) + 0.5) / w * (1 + 2 * margin) - margin)[None, None, :, None]
    v = ((torch.arange(h, dtype=corners.dtype) + 0.5) / h * (1 + 2 * margin) - margin)[None, :, None, None]
    tl, tr, bl, br = (corners[:, k, None, None, :] for k in range(4))
    top = tl + (tr - tl) * u
    bottom = bl + (br - bl) * u
    return top + (bottom - top) * v


def sample_nearest(fmap, pts, stride):
    """Values of fmap (N x C x H x W, cells of stride pixels) at pose-image points (N x ... x 2): N x C x points."""
    n, c, h, w = fmap.shape
    pts = pts.reshape(n, -1, 2)
    col = torch.clamp(torch.floor(pts[:, :, 0] / stride), 0, w - 1)
    row = torch.clamp(torch.floor(pts[:, :, 1] / stride), 0, h - 1)
    index = (row * w + col).to(torch.int64)[:, None, :]
    return torch.gather(fmap.reshape(n, c, h * w), 2, index.expand(n, c, index.shape[2]))


def quad_shape(corners, prob):
    """What makes a found quadrilateral a plausible board: side ratios, corner angles (signed, so a
    folded or skewed shape shows), size, place, and how sharp and single each corner's heatmap peak is."""
    c = corners / POSE_SIZE
    ring = [c[:, 0], c[:, 1], c[:, 3], c[:, 2]]  # around the quadrilateral
    edges = [ring[(k + 1) % 4] - ring[k] for k in range(4)]
    lens = [torch.sqrt((e * e).sum(dim=1) + 1e-6) for e in edges]
    mean = (lens[0] + lens[1] + lens[2] + lens[3]) / 4
    feats = [lens[k] / mean for k in range(4)]
    for k in range(4):
        a, b = -edges[k - 1], edges[k]
        norm = lens[k - 1] * lens[k]
        feats.append((a * b).sum(dim=1) / norm)  # cosine of the corner's angle
        feats.append((a[:, 0] * b[:, 1] - a[:, 1] * b[:, 0]) / norm)  # signed sine: negative when folded
    feats += [mean, (lens[0] + lens[2]) / (lens[1] + lens[3])]
    n, k, h, w = prob.shape
    flat = prob.reshape(n, k, h * w)
    feats += list(flat.amax(dim=2).unbind(1))
    xs = (torch.arange(w, dtype=prob.dtype) + 0.5) / w
    ys = (torch.arange(h, dtype=prob.dtype) + 0.5) / h
    px, py = prob.sum(dim=2), prob.sum(dim=3)
    ex, ey = (px * xs).sum(dim=2), (py * ys).sum(dim=2)
    spread = torch.sqrt(torch.clamp((px * xs * xs).sum(dim=2) - ex * ex + (py * ys * ys).sum(dim=2) - ey * ey, min=0) + 1e-6)
    feats += list(spread.unbind(1))
    return torch.cat([torch.stack(feats, dim=1), c.reshape(n, 8)], dim=1)


SHAPE_FEATURES = 30


class BoardCheck(nn.Module):
    """Board-present logit from the board the heatmaps outline: the stride-4 features sampled over the
    found quadrilateral (a xiangqi grid has its river, palaces and 9 x 10 points where a go, chess or shogi
    board or a calendar has none), the quadrilateral's shape and the pooled deepest features."""

    def __init__(self):
        super().__init__()
        self.body = nn.Sequential(
            cbr(32, 48, 2),  # 20 x 18
            cbr(48, 48),
            cbr(48, 64, 2),  # 10 x 9
            cbr(64, 64),
            cbr(64, 32, 2),  # 5 x 5
        )
        self.fc = nn.Sequential(nn.Linear(32 * 25 + SHAPE_FEATURES + 2 * 96, 64), nn.ReLU(inplace=True), nn.Linear(64, 1))

    def forward(self, heat, f4, f32):
        corners, prob = soft_argmax(heat)
        n = heat.shape[0]
        grid = sample_nearest(f4, quad_lattice(corners, CHECK_W, CHECK_H, CHECK_MARGIN), F4_STRIDE)
        seen = self.body(grid.reshape(n, f4.shape[1], CHECK_H, CHECK_W)).flatten(1)
        pooled = torch.cat([f32.mean(dim=(2, 3)), f32.amax(dim=(2, 3))], dim=1)
        return self.fc(torch.cat([seen, quad_shape(corners, prob), pooled], dim=1))[:, 0]


class PoseExport(nn.Module):
    """Outputs the host reads: x bins then y bins, 4 x 512 each, two bins per pixel.

    Each keypoint's bins hold a narrow bump around its coordinate scaled by the
    board-present probability, so the arg-max is the coordinate and the peak
    product the host compares with 0.05 is the presence squared.
    """

    def __init__(self, net):
        super().__init__()
        self.net = net
        self.register_buffer("bins", torch.arange(POSE_BINS, dtype=torch.float32) * (POSE_SIZE / POSE_BINS))

    def forward(self, x):
        xy, present = self.net.locate(x)
        p = torch.sigmoid(present)[:, None, None]
        bx = torch.exp(-0.5 * ((self.bins[None, None] - xy[:, :, 0:1]) / 0.75) ** 2) * p
        by = torch.exp(-0.5 * ((self.bins[None, None] - xy[:, :, 1:2]) / 0.75) ** 2) * p
        return bx, by


def intersection_points():
    """Layout-input pixel coordinates of the 90 intersections, row-major."""
    pts = []
    for r in range(10):
        for c in range(9):
            xc, yc = 25 + c * 43.75, 25 + r * 400 / 9
            pts.append(((xc + 0.5) * LAYOUT_W / 400 - 0.5, (yc + 0.5) * LAYOUT_H / 450 - 0.5))
    return np.array(pts)


def sampling_matrix(h, w, stride):
    """(h*w) x 90 bilinear weights that read a feature map at the intersections."""
    m = np.zeros((h * w, 90), dtype=np.float32)
    for k, (x, y) in enumerate(intersection_points()):
        fx, fy = min(max(x / stride, 0), w - 1.001), min(max(y / stride, 0), h - 1.001)
        x0, y0 = int(fx), int(fy)
        ax, ay = fx - x0, fy - y0
        for dx, dy, wt in ((0, 0, (1 - ax) * (1 - ay)), (1, 0, ax * (1 - ay)), (0, 1, (1 - ax) * ay), (1, 1, ax * ay)):
            m[(y0 + dy) * w + x0 + dx, k] += wt
    return torch.from_numpy(m)


class LayoutNet(nn.Module):
    """Class logits (N x 90 x 16) of the intersections, read from two feature scales."""

    def __init__(self):
        super().__init__()
        self.s4 = nn.Sequential(stem(3, 32), dws(32, 32))  # 78 x 70
        self.s8 = nn.Sequential(cbr(32, 64, 2), dws(64, 64))  # 39 x 35
        self.s16 = nn.Sequential(cbr(64, 96, 2), cbr(96, 96))  # 20 x 18
        with torch.no_grad():
            shapes = self._shapes()
        self.register_buffer("m8", sampling_matrix(*shapes[0], 8))
        self.register_buffer("m16", sampling_matrix(*shapes[1], 16))
        self.cls = nn.Sequential(nn.Linear(64 + 96, 128), nn.ReLU(inplace=True), nn.Linear(128, 16))

    def _shapes(self):
        x = torch.zeros(1, 3, LAYOUT_H, LAYOUT_W)
        f8 = self.s8(self.s4(x))
        f16 = self.s16(f8)
        return f8.shape[2:], f16.shape[2:]

    def forward(self, x):
        f8 = self.s8(self.s4(x))
        f16 = self.s16(f8)
        g8 = torch.matmul(f8.flatten(2), self.m8)  # N x 64 x 90
        g16 = torch.matmul(f16.flatten(2), self.m16)  # N x 96 x 90
        g = torch.cat([g8, g16], dim=1).transpose(1, 2)  # N x 90 x 160
        return self.cls(g)


class LayoutExport(nn.Module):
    """Output the host reads: class probabilities, 1 x 10 x 9 x 16.

    The patch network trains on every piece but only a share of the empty
    points; adding log(1 / share) to the empty logit gives back the odds of a
    whole board.
    """

    def __init__(self, net, empty_share=1.0):
        super().__init__()
        self.net = net
        bias = torch.zeros(16)
        bias[0] = math.log(1.0 / empty_share)
        self.register_buffer("prior", bias)

    def forward(self, x):
        return torch.softmax(self.net(x) + self.prior, dim=2).reshape(-1, 10, 9, 16)


PATCH = 32
PAD = 24  # room for the patch and for the misplacements practised in training


def patch_index(offsets=None):
    """Flat indices into the input padded by PAD on every side: 90 patches of PATCH x PATCH, row-major.

    offsets: optional 90 x 2 integer shifts of the patch centres (training only)."""
    half = PATCH // 2
    wp = LAYOUT_W + 2 * PAD
    idx = []
    for k, (x, y) in enumerate(intersection_points()):
        cx, cy = int(round(x)) + PAD, int(round(y)) + PAD
        if offsets is not None:
            cx += int(offsets[k][0])
            cy += int(offsets[k][1])
        for dy in range(-half, half):
            for dx in range(-half, half):
                idx.append((cy + dy) * wp + (cx + dx))
    return torch.tensor(idx, dtype=torch.long)


class Residual(nn.Module):
    """x + two 3 x 3 convolutions of x. The last batch norm starts at zero, so a network that grows these
    blocks answers exactly as before it grew them and training starts from where the smaller one stood."""

    def __init__(self, c):
        super().__init__()
        self.body = nn.Sequential(
            nn.Conv2d(c, c, 3, 1, 1, bias=False),
            nn.BatchNorm2d(c),
            nn.ReLU(inplace=True),
            nn.Conv2d(c, c, 3, 1, 1, bias=False),
            nn.BatchNorm2d(c),
        )
        nn.init.zeros_(self.body[4].weight)

    def forward(self, x):
        return torch.relu(x + self.body(x))


class PatchNet(nn.Module):
    """Classifies one intersection from the PATCH x PATCH pixels around it, at full resolution (glyph strokes are thin).

    deep: one residual block after each scale (16, 8 and 4 pixels a side), for the looks the plain stack
    cannot fit (outlined characters on a bare board)."""

    DEEP_AFTER = {2: 32, 4: 64, 5: 96}  # body index -> channels of the block that follows it

    def __init__(self, deep=False):
        super().__init__()
        self.body = nn.Sequential(
            cbr(3, 16),
            cbr(16, 32, 2),  # 16
            cbr(32, 32),
            cbr(32, 64, 2),  # 8
            cbr(64, 64),
            cbr(64, 96, 2),  # 4
        )
        self.extra = nn.ModuleDict({str(i): Residual(c) for i, c in self.DEEP_AFTER.items()}) if deep else None
        self.fc = nn.Linear(96, 16)

    def forward(self, patches):
        x = patches
        for i, layer in enumerate(self.body):
            x = layer(x)
            if self.extra is not None and str(i) in self.extra:
                x = self.extra[str(i)](x)
        return self.fc(x.mean(dim=(2, 3)))


class LayoutPatchNet(nn.Module):
    """Class logits (N x 90 x 16): the same small network on the 90 patches."""

    def __init__(self, deep=False):
        super().__init__()
        self.patch = PatchNet(deep)
        self.register_buffer("index", patch_index())

    def patches(self, x, index=None):
        n = x.shape[0]
        flat = F.pad(x, (PAD, PAD, PAD, PAD)).flatten(2)
        g = torch.index_select(flat, 2, self.index if index is None else index)  # N x 3 x (90 * P * P)
        return g.reshape(n, 3, 90, PATCH, PATCH).transpose(1, 2).reshape(n * 90, 3, PATCH, PATCH)

    def forward(self, x):
        n = x.shape[0]
        return self.patch(self.patches(x)).reshape(n, 90, 16)


WINDOW = 40  # pose-image pixels the corner refiner reads around a found corner


def corner_windows(x, centre, size=WINDOW):
    """Cuts a size x size window around each corner estimate, turned so every corner looks like a top-left one.

    x: N x 3 x 256 x 256; centre: N x 4 x 2. Returns the windows (N x 4 x 3 x size x size)
    and, per corner, origin and direction (N x 4 x 2 each): pose x = origin + direction * window x.
    """
    n = x.shape[0]
    side = x.shape[3]
    top_left = torch.clamp(torch.floor(centre - (size / 2 - 0.5) + 0.5), 0, side - size)  # N x 4 x 2
    # Right corners are mirrored left-right, bottom corners top-bottom.
    direction = torch.tensor([[1.0, 1.0], [-1.0, 1.0], [1.0, -1.0], [-1.0, -1.0]], dtype=x.dtype)
    origin = top_left + (1 - direction[None]) / 2 * (size - 1)
    steps = torch.arange(size, dtype=x.dtype)
    cols = origin[:, :, 0:1] + direction[None, :, 0:1] * steps[None, None]  # N x 4 x size
    rows = origin[:, :, 1:2] + direction[None, :, 1:2] * steps[None, None]
    index = (rows[:, :, :, None] * side + cols[:, :, None, :]).reshape(n, 1, 4 * size * size).to(torch.int64)
    flat = x.reshape(n, 3, side * side)
    win = torch.gather(flat, 2, index.expand(n, 3, 4 * size * size))
    win = win.reshape(n, 3, 4, size, size).transpose(1, 2)
    return win, origin, direction[None].expand(n, 4, 2)


class CornerRefiner(nn.Module):
    """Finds the top-left grid corner inside a window of the pose image: heatmap at half its resolution + soft arg-max."""

    def __init__(self):
        super().__init__()
        self.e1 = nn.Sequential(cbr(3, 24, 2), cbr(24, 32))  # 20
        self.e2 = nn.Sequential(cbr(32, 48, 2), cbr(48, 48))  # 10
        self.e3 = nn.Sequential(cbr(48, 64, 2), cbr(64, 64))  # 5
        self.l3 = nn.Conv2d(64, 32, 1)
        self.l2 = nn.Conv2d(48, 32, 1)
        self.l1 = nn.Conv2d(32, 32, 1)
        self.head = nn.Sequential(cbr(32, 16), nn.Conv2d(16, 1, 3, 1, 1))

    def forward(self, w):
        """w: M x 3 x S x S -> heat logits M x 1 x S/2 x S/2 (cell j covers window pixels 2j and 2j + 1)."""
        f1 = self.e1(w)
        f2 = self.e2(f1)
        f3 = self.e3(f2)
        p = F.interpolate(self.l3(f3), scale_factor=2.0, mode="nearest") + self.l2(f2)
        p = F.interpolate(p, scale_factor=2.0, mode="nearest") + self.l1(f1)
        return self.head(p)


def heat_centres(n):
    """Window-pixel coordinates of the refiner's n heatmap cells (two pixels each)."""
    return torch.arange(n, dtype=torch.float32) * 2 + 0.5


def window_argmax(heat):
    """Soft arg-max of M x 1 x h x w logits in window pixels (M x 2)."""
    m, _, h, w = heat.shape
    prob = torch.softmax(heat.reshape(m, h * w), dim=1).reshape(m, h, w)
    x = (prob.sum(dim=1) * heat_centres(w)).sum(dim=1)
    y = (prob.sum(dim=2) * heat_centres(h)).sum(dim=1)
    return torch.stack([x, y], dim=1)


class RefinedPose(nn.Module):
    """A pose network whose corners are looked at again, twice, in windows of the full pose image."""

    def __init__(self, base, passes=2):
        super().__init__()
        self.base = base
        self.refiner = CornerRefiner()
        self.passes = passes

    def forward(self, x):
        return self.base(x)

    def locate(self, x):
        xy, present = self.base.locate(x)
        n = x.shape[0]
        for _ in range(self.passes):
            win, origin, direction = corner_windows(x, xy)
            uv = window_argmax(self.refiner(win.reshape(n * 4, 3, WINDOW, WINDOW))).reshape(n, 4, 2)
            xy = origin + direction * uv
        return xy, present
