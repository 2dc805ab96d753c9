"""Whole pictures: a board with pieces placed into a screenshot or a photo.

`render_scene(seed, difficulty, held_out)` gives the working image (at most
1600 px on its longer side), the four grid corners in its pixels
(top-left, top-right, bottom-left, bottom-right; None without a board) and
the 10 x 9 class indices as seen in the picture (row 0 at the top).
"""
import io
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from . import styles
from .common import LABEL_INDEX
from .pipeline import apply_h, homography

DIFFICULTIES = ["clean", "perspective", "blur_jpeg", "clutter"]

START = [
    "rnbakabnr", ".........", ".c.....c.", "p.p.p.p.p", ".........",
    ".........", "P.P.P.P.P", ".C.....C.", ".........", "RNBAKABNR",
]
COUNTS = dict(K=1, A=2, B=2, N=2, R=2, C=2, P=5)


def placement(rng):
    """10 x 9 grid of piece letters ('.' empty) with red at the bottom."""
    grid = [["."] * 9 for _ in range(10)]
    mode = rng.random()
    if mode < 0.3:
        keep = float(rng.uniform(0.2, 1.0))
        for r in range(10):
            for c in range(9):
                ch = START[r][c]
                if ch != "." and (ch in "Kk" or rng.random() < keep):
                    grid[r][c] = ch
        for _ in range(int(rng.integers(0, 8))):  # shuffle a few pieces around
            pieces = [(r, c) for r in range(10) for c in range(9) if grid[r][c] not in ".Kk"]
            empties = [(r, c) for r in range(10) for c in range(9) if grid[r][c] == "."]
            if not pieces or not empties:
                break
            (r0, c0), (r1, c1) = pieces[int(rng.integers(len(pieces)))], empties[int(rng.integers(len(empties)))]
            grid[r1][c1], grid[r0][c0] = grid[r0][c0], "."
    else:
        n = int(rng.integers(0, 33)) if mode < 0.85 else int(rng.integers(30, 70))
        cells = rng.permutation(90)[:n]
        letters = list("KABNRCPkabnrcp")
        for i in cells:
            grid[i // 9][i % 9] = letters[int(rng.integers(len(letters)))]
    return grid


# ---------------------------------------------------------------- board picture

def compose_board(rng, held_out, grid_w):
    board, board_id = styles.make_board(rng, grid_w, held_out)
    pieces, piece_id = styles.make_pieces(rng, board.sx, held_out)
    grid = placement(rng)
    flipped = rng.random() < 0.3
    if flipped:
        grid = [row[::-1] for row in grid[::-1]]
    img = board.image.copy()
    rotate_black = rng.random() < 0.08
    spin = rng.random() < 0.12
    labels = np.zeros((10, 9), dtype=np.int64)
    jit = float(rng.uniform(0, 0.06))
    for r in range(10):
        for c in range(9):
            ch = grid[r][c]
            if ch == ".":
                continue
            labels[r, c] = LABEL_INDEX[ch]
            p = pieces[ch]
            if spin:
                p = p.rotate(float(rng.uniform(0, 360)), Image.BILINEAR)
            elif rotate_black and (ch.islower() != flipped):
                p = p.rotate(180)
            x, y = board.point(r, c)
            x += float(rng.normal(0, jit)) * board.sx
            y += float(rng.normal(0, jit)) * board.sy
            img.alpha_composite(p, (int(round(x - p.width / 2)), int(round(y - p.height / 2)))) if (
                x - p.width / 2 >= 0 and y - p.height / 2 >= 0 and x + p.width / 2 <= img.width and y + p.height / 2 <= img.height
            ) else paste_clipped(img, p, x, y)
    return img, board, labels, f"{board_id}/{piece_id}"


def paste_clipped(img, p, x, y):
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    layer.paste(p, (int(round(x - p.width / 2)), int(round(y - p.height / 2))), p)
    img.alpha_composite(layer)


# ---------------------------------------------------------------- backgrounds

UI_THEMES = [((245, 245, 245), (225, 228, 232), (40, 40, 40)), ((32, 33, 36), (48, 50, 54), (220, 220, 220)),
             ((250, 248, 240), (230, 220, 200), (60, 50, 40)), ((22, 30, 48), (36, 48, 72), (200, 210, 230))]


def ui_background(rng, w, h, clutter):
    base, panel, ink = UI_THEMES[int(rng.integers(len(UI_THEMES)))]
    base = styles.jitter_colour(rng, base, 10)
    img = Image.new("RGB", (w, h), base)
    d = ImageDraw.Draw(img)
    bar = int(rng.integers(0, max(1, h // 12)))
    if bar:
        d.rectangle([0, 0, w, bar], fill=styles.jitter_colour(rng, panel, 12))
    for _ in range(int(rng.integers(1, 5 if not clutter else 14))):
        x0, y0 = int(rng.integers(0, w)), int(rng.integers(0, h))
        x1, y1 = x0 + int(rng.integers(20, max(21, w // 2))), y0 + int(rng.integers(10, max(11, h // 2)))
        d.rounded_rectangle([x0, y0, x1, y1], radius=int(rng.integers(0, 12)), fill=styles.jitter_colour(rng, panel, 15))
    for _ in range(int(rng.integers(0, 30 if clutter else 8))):  # text lines and buttons
        x0, y0 = int(rng.integers(0, w)), int(rng.integers(0, h))
        lh = int(rng.integers(4, 14))
        d.rectangle([x0, y0, x0 + int(rng.integers(20, 200)), y0 + lh], fill=styles.jitter_colour(rng, ink, 30))
    if clutter:
        add_distractors(rng, img, ink)
    return img


def desk_background(rng, w, h, clutter):
    kind = rng.random()
    if kind < 0.45:
        img = styles.wood_texture(rng, w, h, styles.jitter_colour(rng, (150, 110, 75), 60))
    elif kind < 0.75:
        c = np.array(styles.jitter_colour(rng, (128, 128, 128), 110), dtype=np.float32)
        noise = rng.normal(0, float(rng.uniform(3, 25)), (h // 4 + 1, w // 4 + 1, 1)).astype(np.float32)
        a = np.clip(c + noise, 0, 255).astype(np.uint8)
        img = Image.fromarray(a).resize((w, h), Image.BILINEAR)
    else:
        c0 = np.array(styles.jitter_colour(rng, (128, 128, 128), 120), dtype=np.float32)
        c1 = np.array(styles.jitter_colour(rng, (128, 128, 128), 120), dtype=np.float32)
        t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
        a = np.broadcast_to(c0 * (1 - t) + c1 * t, (h, w, 3))
        img = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))
    if clutter:
        add_distractors(rng, img, (30, 30, 30))
    return img


def add_distractors(rng, img, ink):
    """Things that look a little like a board: other grids, discs, text."""
    d = ImageDraw.Draw(img)
    w, h = img.size
    for _ in range(int(rng.integers(1, 4))):
        kind = rng.random()
        x0, y0 = int(rng.integers(0, w)), int(rng.integers(0, h))
        s = int(rng.integers(30, max(31, min(w, h) // 2)))
        col = styles.jitter_colour(rng, ink, 60)
        if kind < 0.35:  # a grid that is not a xiangqi board
            n = int(rng.choice([8, 10, 15, 19]))
            for i in range(n + 1):
                d.line([x0, y0 + i * s / n, x0 + s, y0 + i * s / n], fill=col, width=1)
                d.line([x0 + i * s / n, y0, x0 + i * s / n, y0 + s], fill=col, width=1)
        elif kind < 0.55:  # checkerboard
            n = 8
            for i in range(n):
                for j in range(n):
                    if (i + j) % 2:
                        d.rectangle([x0 + i * s / n, y0 + j * s / n, x0 + (i + 1) * s / n, y0 + (j + 1) * s / n], fill=col)
        elif kind < 0.8:  # loose discs
            for _ in range(int(rng.integers(1, 6))):
                cx, cy, rr = int(rng.integers(0, w)), int(rng.integers(0, h)), int(rng.integers(6, 40))
                d.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], fill=styles.jitter_colour(rng, (200, 170, 120), 50))
        else:
            fnt = styles.font("noto-sans", int(rng.integers(10, 28)))
            d.text((x0, y0), "將軍 帥 車馬炮 1. 炮二平五 馬8進7", fill=col, font=fnt)


# ---------------------------------------------------------------- photometric

def degrade(rng, img, blur, noise, jpeg, light):
    if light > 0:
        w, h = img.size
        gx, gy = rng.normal(0, light, 2)
        cast = 1 + rng.normal(0, light * 0.4, 3)
        gain = float(rng.uniform(1 - light, 1 + light * 0.5))
        yy, xx = np.mgrid[0:17, 0:17].astype(np.float32) / 16
        field = (1 + gx * (xx - 0.5) + gy * (yy - 0.5))[..., None] * cast * gain
        small = Image.fromarray(np.clip(field * 128, 0, 255).astype(np.uint8)).resize((w, h), Image.BILINEAR)
        img = ImageChops.multiply(img, small)
        img = Image.eval(img, lambda v: min(255, v * 2))
    if blur > 0:
        img = img.filter(ImageFilter.GaussianBlur(blur))
    if noise > 0:
        a = np.asarray(img, dtype=np.int16) + rng.normal(0, noise, (img.height, img.width, 1)).astype(np.int16)
        img = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))
    if jpeg:
        buf = io.BytesIO()
        img.save(buf, "JPEG", quality=int(jpeg))
        buf.seek(0)
        img = Image.open(buf).convert("RGB")
    return img


# ---------------------------------------------------------------- scene

def params(rng, difficulty):
    """Geometry and degradation settings of one picture."""
    u = rng.uniform
    p = dict(rot=0.0, persp=0.0, blur=0.0, noise=0.0, jpeg=None, light=0.0, clutter=False, desk=False,
             fill=float(u(0.55, 0.95)))
    if difficulty == "clean":
        pass
    elif difficulty == "perspective":
        p.update(rot=float(u(-8, 8)), persp=float(u(0.03, 0.12)), desk=rng.random() < 0.6, light=float(u(0, 0.2)))
    elif difficulty == "blur_jpeg":
        p.update(rot=float(u(-3, 3)), persp=float(u(0, 0.03)), blur=float(u(0.6, 2.0)), noise=float(u(2, 8)),
                 jpeg=int(rng.integers(25, 71)), light=float(u(0, 0.15)))
    elif difficulty == "clutter":
        p.update(clutter=True, desk=rng.random() < 0.4, fill=float(u(0.35, 0.7)), rot=float(u(-3, 3)),
                 persp=float(u(0, 0.04)))
    else:  # training: everything, continuously
        photo = rng.random() < 0.5
        p.update(rot=float(u(-10, 10)) if photo else (float(u(-2, 2)) if rng.random() < 0.3 else 0.0),
                 persp=float(u(0, 0.14)) if photo else 0.0,
                 blur=float(u(0, 2.2)) if rng.random() < 0.45 else 0.0,
                 noise=float(u(0, 10)) if rng.random() < 0.45 else 0.0,
                 jpeg=int(rng.integers(20, 96)) if rng.random() < 0.5 else None,
                 light=float(u(0, 0.3)) if photo else 0.0,
                 clutter=rng.random() < 0.35, desk=photo and rng.random() < 0.8, fill=float(u(0.3, 0.98)))
    return p


def render_scene(seed, difficulty="train", held_out=False, board=True):
    rng = np.random.default_rng(seed)
    p = params(rng, difficulty if board else "train")
    W = int(rng.integers(420, 1601)) if rng.random() < 0.25 else int(rng.integers(360, 1000))
    H = int(np.clip(W * float(rng.uniform(0.55, 1.8)), 320, 1600))
    bg = (desk_background if p["desk"] else ui_background)(rng, W, H, p["clutter"] or not board)
    if not board:
        img = degrade(rng, bg, p["blur"], p["noise"], p["jpeg"], p["light"])
        return dict(image=np.asarray(img), corners=None, labels=None, style="none", difficulty="no_board")
    # Board size: its grid fills a share of the smaller side of the picture.
    grid_h_target = min(W / 8 * 9, H) * p["fill"] * 0.82
    grid_w = max(60.0, min(grid_h_target / 9 * 8 / 1.02, 900.0))
    canvas, bc, labels, style = compose_board(rng, held_out, grid_w)
    cw, ch = canvas.size
    # Destination: rectangle centred somewhere in the picture, rotated, with perspective jitter.
    scale = 1.0
    src = np.array([[0, 0], [cw, 0], [0, ch], [cw, ch]], dtype=np.float64)
    gc = np.array(bc.corners())
    for _ in range(20):
        ang = math.radians(p["rot"])
        rot = np.array([[math.cos(ang), -math.sin(ang)], [math.sin(ang), math.cos(ang)]])
        centre = np.array([cw / 2, ch / 2])
        dst = (src - centre) * scale @ rot.T
        dst = dst + rng.normal(0, p["persp"] * max(cw, ch) * scale * 0.5, dst.shape)
        g = apply_h(homography(src, dst), gc)
        lo, hi = g.min(axis=0), g.max(axis=0)
        span = hi - lo
        if span[0] < W - 8 and span[1] < H - 8:
            off = np.array([rng.uniform(4 - lo[0], W - 4 - hi[0]), rng.uniform(4 - lo[1], H - 4 - hi[1])])
            dst = dst + off
            break
        scale *= 0.9
    Hm = homography(src, dst)
    Hinv = np.linalg.inv(Hm)
    coeffs = (Hinv / Hinv[2, 2]).ravel()[:8]
    layer = canvas.transform((W, H), Image.PERSPECTIVE, tuple(coeffs), Image.BILINEAR)
    scene = bg.convert("RGBA")
    scene.alpha_composite(layer)
    if p["clutter"] and rng.random() < 0.5:  # overlays on top of the board edge: a toolbar or a cursor
        d = ImageDraw.Draw(scene)
        y = int(rng.integers(0, H))
        d.rectangle([0, y, W, y + int(rng.integers(6, 24))], fill=styles.jitter_colour(rng, (60, 60, 60), 50) + (255,))
    img = degrade(rng, scene.convert("RGB"), p["blur"], p["noise"], p["jpeg"], p["light"])
    corners = apply_h(Hm, gc)
    return dict(image=np.asarray(img), corners=corners, labels=labels, style=style, difficulty=difficulty)
