#!/usr/bin/python3
"""Stand-in recognition models and synthetic photos with known answers.

Run with Debian's /usr/bin/python3 (python3-onnx, python3-numpy, python3-pil):
    make_standins.py OUTDIR [--padded]

The pose stand-in finds four coloured rings drawn around the board's corner
intersections (top-left magenta, top-right cyan, bottom-left yellow,
bottom-right green) and answers their centres as x and y bins, 512 per
keypoint, exactly as the real pose model lays out its outputs. The layout
stand-in reads the colour at each of the 90 intersections of its input and
names the nearest of 16 flat disc colours, one per class. Both take the
inputs the real models take, so they run through the same pipeline.

Besides those: broken variants for the error paths, deep variants with the
real models' order of work (for the benchmark), copies padded to the real
files' byte sizes (for the download tests, --padded) and photos drawn with
PIL, described in photos.json.
"""

import json
import math
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper
from PIL import Image, ImageDraw

OPSET = 13
MEAN = np.array([123.675, 116.28, 103.53], dtype=np.float32)
STD = np.array([58.395, 57.12, 57.375], dtype=np.float32)

LABELS = ".xKABNRCPkabnrcp"
# One flat colour per class; no two closer than about 60 apart, and none with
# a channel the ring markers need (two channels above 200, or green or blue
# above 200).
PALETTE = [
    (230, 190, 130),  # .  the board's wood
    (128, 128, 128),  # x
    (255, 0, 0),
    (255, 0, 110),
    (255, 110, 0),
    (190, 0, 0),
    (255, 90, 90),
    (180, 60, 0),
    (190, 0, 90),
    (0, 0, 0),
    (0, 0, 90),
    (0, 90, 0),
    (70, 70, 70),
    (0, 70, 140),
    (60, 0, 60),
    (0, 90, 90),
]
WOOD = PALETTE[0]
# For each ring: each channel must be above 200 (+1) or below 55 (-1).
RING_COLOURS = [(255, 0, 255), (0, 255, 255), (255, 255, 0), (0, 255, 0)]
RING_SIGNS = [[1 if v > 127 else -1 for v in c] for c in RING_COLOURS]

POSE_SIZE = 10704184
LAYOUT_SIZE = 31101356


def const(name, array):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(np.asarray(array), name + "_v"))


class Graph:
    def __init__(self):
        self.nodes = []
        self.count = 0

    def op(self, kind, inputs, **attrs):
        self.count += 1
        out = f"{kind.lower()}_{self.count}"
        self.nodes.append(helper.make_node(kind, inputs, [out], **attrs))
        return out

    def const(self, array, dtype=np.float32):
        self.count += 1
        name = f"c_{self.count}"
        self.nodes.append(const(name, np.asarray(array, dtype=dtype)))
        return name

    def named(self, name, value):
        self.nodes.append(helper.make_node("Identity", [value], [name]))
        return name


def denormalise(g, x):
    """The image's 0..255 RGB back from the normalised input."""
    return g.op("Add", [g.op("Mul", [x, g.const(STD.reshape(1, 3, 1, 1))]), g.const(MEAN.reshape(1, 3, 1, 1))])


def pose_bins(g, x, axis_sum, coords, deep_term=None):
    """Per ring: centre along one axis from the mask sums, spread as a
    triangle over 512 bins whose peak is at twice the centre."""
    rgb = denormalise(g, x)
    rgb5 = g.op("Unsqueeze", [rgb, g.const([1], np.int64)])  # [1,1,3,H,W]
    signs = np.array(RING_SIGNS, dtype=np.float32).reshape(1, 4, 3, 1, 1)
    thresholds = np.where(signs > 0, 200.0, -55.0).astype(np.float32)
    inside = g.op("Greater", [g.op("Mul", [rgb5, g.const(signs)]), g.const(thresholds)])
    mask = g.op("ReduceMin", [g.op("Cast", [inside], to=TensorProto.FLOAT)], axes=[2], keepdims=0)  # [1,4,H,W]
    profile = g.op("ReduceSum", [mask, g.const([axis_sum], np.int64)], keepdims=0)  # [1,4,L]
    total = g.op("ReduceSum", [profile, g.const([2], np.int64)], keepdims=1)  # [1,4,1]
    weighted = g.op("ReduceSum", [g.op("Mul", [profile, g.const(coords)]), g.const([2], np.int64)], keepdims=1)
    centre = g.op("Div", [weighted, g.op("Add", [total, g.const(1e-6)])])
    bins = g.const(np.arange(512, dtype=np.float32).reshape(1, 1, 512))
    distance = g.op("Abs", [g.op("Sub", [bins, g.op("Mul", [centre, g.const(2.0)])])])
    peak = g.op("Relu", [g.op("Sub", [g.const(1.0), distance])])
    present = g.op("Min", [total, g.const(1.0)])
    out = g.op("Mul", [peak, present])
    if deep_term is not None:
        out = g.op("Add", [out, deep_term])
    return out


def conv_stack(g, x, channels, strides, seed):
    """Convolutions of a real model's size whose result is added as zero:
    the runtime does the work, the answer stays exact."""
    rng = np.random.default_rng(seed)
    cur, c_in = x, 3
    for c_out, stride in zip(channels, strides):
        w = (rng.standard_normal((c_out, c_in, 3, 3)) * math.sqrt(2.0 / (9 * c_in))).astype(np.float32)
        b = np.zeros(c_out, dtype=np.float32)
        cur = g.op(
            "Relu",
            [g.op("Conv", [cur, g.const(w), g.const(b)], kernel_shape=[3, 3], strides=[stride, stride], pads=[1, 1, 1, 1])],
        )
        c_in = c_out
    mean = g.op("ReduceMean", [cur], keepdims=0)  # a scalar
    return g.op("Mul", [mean, g.const(0.0)])


def pose_model(variant="exact"):
    g = Graph()
    deep = conv_stack(g, "image", [32, 64, 128, 256, 256, 256], [2, 2, 2, 2, 1, 1], 1) if variant == "deep" else None
    xs = np.arange(256, dtype=np.float32).reshape(1, 1, 256)
    if variant == "reordered":
        # The graph computes y before x, and declares x first.
        y = pose_bins(g, "image", 3, xs, deep)
        x = pose_bins(g, "image", 2, xs, deep)
    else:
        x = pose_bins(g, "image", 2, xs, deep)
        y = pose_bins(g, "image", 3, xs, deep)
    if variant == "nan":
        x = g.op("Mul", [x, g.const(float("nan"))])
    g.named("simcc_x", x)
    g.named("simcc_y", y)
    outputs = [
        helper.make_tensor_value_info("simcc_x", TensorProto.FLOAT, [1, 4, 512]),
        helper.make_tensor_value_info("simcc_y", TensorProto.FLOAT, [1, 4, 512]),
    ]
    if variant == "one-output":
        outputs = outputs[:1]
    inputs = [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 256, 256])]
    return finish(g, inputs, outputs, "pose")


def layout_centres():
    """Pixel indices of four points around each intersection of the 280 × 315
    layout input, row by row: diagonal, so that the board's lines through
    the intersection do not darken an empty one."""
    idx = []
    for r in range(10):
        for c in range(9):
            # Intersection in the 400 × 450 crop, then in the resized input.
            cx = (25 + 43.75 * c + 0.5) * 0.7 - 0.5
            cy = (25 + 400 * r / 9 + 0.5) * 0.7 - 0.5
            px, py = int(round(cx)), int(round(cy))
            for dy in (-3, 3):
                for dx in (-3, 3):
                    idx.append((py + dy) * 280 + (px + dx))
    return np.array(idx, dtype=np.int64)


def layout_model(variant="exact"):
    g = Graph()
    rgb = denormalise(g, "image")
    flat = g.op("Reshape", [rgb, g.const([3, 315 * 280], np.int64)])
    patches = g.op("Gather", [flat, g.const(layout_centres(), np.int64)], axis=1)  # [3, 360]
    colours = g.op("ReduceMean", [g.op("Reshape", [patches, g.const([3, 90, 4], np.int64)])], axes=[2], keepdims=0)
    colours = g.op("Unsqueeze", [g.op("Transpose", [colours], perm=[1, 0]), g.const([1], np.int64)])  # [90,1,3]
    palette = np.array(PALETTE, dtype=np.float32).reshape(1, 16, 3)
    diff = g.op("Sub", [colours, g.const(palette)])
    dist2 = g.op("ReduceSum", [g.op("Mul", [diff, diff]), g.const([2], np.int64)], keepdims=0)  # [90,16]
    scores = g.op("Softmax", [g.op("Mul", [dist2, g.const(-1.0 / 200)])], axis=1)
    if variant == "deep":
        scores = g.op("Add", [scores, conv_stack(g, "image", [32, 64, 128, 256, 256, 256, 256], [2, 2, 2, 2, 1, 1, 1], 2)])
    out = g.op("Reshape", [scores, g.const([1, 90, 16], np.int64)])
    shape = [1, 90, 16]
    if variant == "short":
        out = g.op(
            "Slice", [g.op("Reshape", [out, g.const([1440], np.int64)]), g.const([0], np.int64), g.const([1439], np.int64)]
        )
        shape = [1439]
    if variant == "nan":
        out = g.op("Mul", [out, g.const(float("nan"))])
    g.named("logits", out)
    inputs = [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 315, 280])]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, shape)]
    return finish(g, inputs, outputs, "layout")


def finish(g, inputs, outputs, name):
    graph = helper.make_graph(g.nodes, name, inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="corvessa-standins")
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model


def padded(model, size):
    """The model's bytes grown to exactly `size` with a metadata entry; the
    runtime ignores metadata, so the copy still loads and answers the same."""
    base = model.SerializeToString()
    pad = size - len(base) - 16
    for _ in range(8):
        m = onnx.ModelProto()
        m.CopyFrom(model)
        entry = m.metadata_props.add()
        entry.key, entry.value = "padding", "p" * max(pad, 0)
        data = m.SerializeToString()
        if len(data) == size:
            return data
        pad += size - len(data)
    raise SystemExit(f"could not pad to {size}")


# ---- photos -----------------------------------------------------------------

START = [
    "rnbakabnr",
    ".........",
    ".c.....c.",
    "p.p.p.p.p",
    ".........",
    ".........",
    "P.P.P.P.P",
    ".C.....C.",
    ".........",
    "RNBAKABNR",
]
# Red at the top of the picture (the board photographed from black's side).
RED_ON_TOP = [row.swapcase()[::-1] for row in reversed(START)]
# A middle game with every class, the unknown marker included.
MIXED = [
    "..bak....",
    "....a..r.",
    "n...b..c.",
    "p...p.x.p",
    "..p......",
    "......P..",
    "P.P.N...P",
    "..C.B.R..",
    "....A....",
    "...AK.B..",
]


def homography(src, dst):
    a = []
    for (x, y), (u, v) in zip(src, dst):
        a.append([x, y, 1, 0, 0, 0, -u * x, -u * y, u])
        a.append([0, 0, 0, x, y, 1, -v * x, -v * y, v])
    a = np.array(a, dtype=np.float64)
    h = np.linalg.solve(a[:, :8], a[:, 8])
    return np.append(h, 1.0).reshape(3, 3)


def draw_photo(width, height, corners, layout, rings="corners", supersample=2):
    """A board whose corner intersections land on `corners` (photo pixels,
    order top-left, top-right, bottom-left, bottom-right)."""
    s = supersample
    img = Image.new("RGB", (width * s, height * s), (90, 110, 100))
    d = ImageDraw.Draw(img)
    # Board coordinates: intersection (c, r) at (c, r); the wood reaches half
    # a square past the outer lines.
    H = homography([(0, 0), (8, 0), (0, 9), (8, 9)], [(x * s, y * s) for x, y in corners])

    def to_photo(x, y):
        p = H @ np.array([x, y, 1.0])
        return (p[0] / p[2], p[1] / p[2])

    def circle(cx, cy, radius, n=48):
        return [
            to_photo(cx + radius * math.cos(2 * math.pi * i / n), cy + radius * math.sin(2 * math.pi * i / n)) for i in range(n)
        ]

    d.polygon([to_photo(-0.6, -0.6), to_photo(8.6, -0.6), to_photo(8.6, 9.6), to_photo(-0.6, 9.6)], fill=WOOD)
    line = (80, 50, 20)
    lw = max(1, int(0.03 * s * abs(corners[1][0] - corners[0][0]) / 8))
    for r in range(10):
        d.line([to_photo(0, r), to_photo(8, r)], fill=line, width=lw)
    for c in range(9):
        d.line([to_photo(c, 0), to_photo(c, 4)], fill=line, width=lw)
        d.line([to_photo(c, 5), to_photo(c, 9)], fill=line, width=lw)
    for r, row in enumerate(layout):
        for c, ch in enumerate(row):
            if ch != ".":
                d.polygon(circle(c, r, 0.4), fill=PALETTE[LABELS.index(ch)])
    ring_at = [(0, 0), (8, 0), (0, 9), (8, 9)]
    if rings == "one-point":
        ring_at = [(4, 4.5)] * 4
    if rings != "none":
        # Largest first when they share a point, so each stays visible.
        order = range(3, -1, -1) if rings == "one-point" else range(4)
        for k in order:
            c, r = ring_at[k]
            inner = 0.45 + (0.3 * k if rings == "one-point" else 0)
            d.polygon(circle(c, r, inner + 0.25), fill=RING_COLOURS[k])
            d.polygon(
                circle(c, r, inner),
                fill=PALETTE[LABELS.index(layout[r][c])] if rings == "corners" and layout[int(r)][int(c)] != "." else WOOD,
            )
    return img.resize((width, height), Image.LANCZOS) if s != 1 else img


def photos(out):
    cases = []

    def add(name, size, corners, layout, rings="corners", expect="board"):
        img = draw_photo(size[0], size[1], corners, layout, rings)
        img.save(os.path.join(out, name))
        scale = min(1.0, 1600 / max(size))
        cases.append(
            {
                "file": name,
                "width": size[0],
                "height": size[1],
                "expect": expect,
                "layout": layout,
                "corners": [{"x": x * scale, "y": y * scale} for x, y in corners],
            }
        )

    add("square-1024.png", (1024, 768), [(262, 134), (762, 134), (262, 696), (762, 696)], START)
    add("trapezoid-1024.png", (1024, 768), [(330, 150), (700, 160), (240, 690), (800, 680)], MIXED)
    add("red-on-top-1024.png", (1024, 768), [(300, 120), (740, 120), (300, 680), (740, 680)], RED_ON_TOP)
    add("square-3200.png", (3200, 2400), [(820, 420), (2380, 420), (820, 2170), (2380, 2170)], MIXED)
    add("no-markers.png", (1024, 768), [(262, 134), (762, 134), (262, 696), (762, 696)], START, rings="none", expect="no_board")
    add(
        "one-point.png",
        (1024, 768),
        [(262, 134), (762, 134), (262, 696), (762, 696)],
        START,
        rings="one-point",
        expect="singular",
    )
    # The same picture as JPEG and WebP: decoding by content.
    Image.open(os.path.join(out, "square-1024.png")).save(os.path.join(out, "square-1024.jpg"), quality=95)
    Image.open(os.path.join(out, "square-1024.png")).save(os.path.join(out, "square-1024.webp"), lossless=True)
    for ext in ("jpg", "webp"):
        case = dict(cases[0])
        case["file"] = "square-1024." + ext
        cases.append(case)
    # A large JPEG is decoded at a reduced scale, straight to the working size.
    Image.open(os.path.join(out, "square-3200.png")).save(os.path.join(out, "square-3200.jpg"), quality=95)
    large = dict(cases[3])
    large["file"] = "square-3200.jpg"
    cases.append(large)
    with open(os.path.join(out, "photos.json"), "w") as f:
        json.dump(cases, f, indent=1)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    models = {
        "pose.onnx": pose_model(),
        "pose-reordered.onnx": pose_model("reordered"),
        "pose-one-output.onnx": pose_model("one-output"),
        "pose-nan.onnx": pose_model("nan"),
        "pose-deep.onnx": pose_model("deep"),
        "layout.onnx": layout_model(),
        "layout-short.onnx": layout_model("short"),
        "layout-nan.onnx": layout_model("nan"),
        "layout-deep.onnx": layout_model("deep"),
    }
    for name, model in models.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(model.SerializeToString())
    if "--padded" in sys.argv:
        origin = os.path.join(out, "origin", "xiangqi-recognition")
        os.makedirs(origin, exist_ok=True)
        for name, model, size in (
            ("4_v6-0301.onnx", models["pose.onnx"], POSE_SIZE),
            ("nano_v3-0319.onnx", models["layout.onnx"], LAYOUT_SIZE),
        ):
            with open(os.path.join(origin, name), "wb") as f:
                f.write(padded(model, size))
    photos(out)


if __name__ == "__main__":
    main()
