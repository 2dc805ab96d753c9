"""Board and piece looks: the project's own artwork plus looks drawn here.

Some artwork skins, piece sets, fonts and drawn colour families are held out
of training so the evaluation measures looks the models never saw.
"""

import functools
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

from .common import ASSETS

# Grid corners of every artwork board image (first and last grid point).
ART_GRID = (70.14, 71.82, 976.71, 1112.18)
ART_PIECE_CELL_RATIO = 1.12
PIECE_FILES = {"K": "king", "A": "shi", "B": "elephant", "N": "knight", "R": "rook", "C": "cannon", "P": "pawn"}

HELD_OUT_BOARDS = {"pc-board-4", "pc-board-13", "pc-board-27", "shark-dark-wood"}
HELD_OUT_PIECES = {"pc-piece-6", "pc-piece-17", "shark-light-wood"}

FONT_FILES = {
    "noto-serif-bold": ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 0),
    "noto-serif": ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 0),
    "noto-sans-bold": ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0),
    "noto-sans": ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0),
    "ukai": ("/usr/share/fonts/truetype/arphic/ukai.ttc", 0),
    "uming": ("/usr/share/fonts/truetype/arphic/uming.ttc", 0),
    "wqy-zenhei": ("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0),
    "wqy-microhei": ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0),
    "bkai": ("/usr/share/fonts/truetype/arphic-bkai00mp/bkai00mp.ttf", 0),
    "bsmi": ("/usr/share/fonts/truetype/arphic-bsmi00lp/bsmi00lp.ttf", 0),
    "gkai": ("/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf", 0),
    "gbsn": ("/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", 0),
    "cwtex-kai": ("/usr/share/fonts/truetype/cwtex/cwkai.ttf", 0),
    "cwtex-ming": ("/usr/share/fonts/truetype/cwtex/cwming.ttf", 0),
    "cwtex-heib": ("/usr/share/fonts/truetype/cwtex/cwheib.ttf", 0),
    "cwtex-yen": ("/usr/share/fonts/truetype/cwtex/cwyen.ttf", 0),
    "cwtex-fs": ("/usr/share/fonts/truetype/cwtex/cwfs.ttf", 0),
    "cns-kai": ("/usr/share/fonts/truetype/cns11643/TW-Kai-98_1.ttf", 0),
    "cns-sung": ("/usr/share/fonts/truetype/cns11643/TW-Sung-98_1.ttf", 0),
    "hanazono": ("/usr/share/fonts/truetype/hanazono/HanaMinA.ttf", 0),
    "ipa-mincho": ("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0),
    "ipa-gothic": ("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0),
    "lxgw-wenkai": ("/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", 0),
    "dejavu-sans": ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0),
    "dejavu-bold": ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0),
    "dejavu-serif-bold": ("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 0),
}
# Held out of training: whole fonts, so the evaluation reads glyph shapes the models never saw.
HELD_OUT_FONTS = {"uming", "wqy-zenhei", "cwtex-fs", "dejavu-serif-bold"}
CJK_FONT_NAMES = [
    "noto-serif-bold",
    "noto-serif",
    "noto-sans-bold",
    "noto-sans",
    "ukai",
    "uming",
    "wqy-zenhei",
    "wqy-microhei",
    "bkai",
    "bsmi",
    "gkai",
    "gbsn",
    "cwtex-kai",
    "cwtex-ming",
    "cwtex-heib",
    "cwtex-yen",
    "cwtex-fs",
    "cns-kai",
    "cns-sung",
    "hanazono",
    "ipa-mincho",
    "ipa-gothic",
    "lxgw-wenkai",
]
LETTER_FONTS = ["dejavu-bold", "dejavu-serif-bold"]

# Glyph choices per piece: traditional and simplified forms seen on real sets.
GLYPHS = {
    "K": ["帥", "帅"],
    "A": ["仕", "士"],
    "B": ["相"],
    "N": ["傌", "馬", "马"],
    "R": ["俥", "車", "车"],
    "C": ["炮", "砲"],
    "P": ["兵"],
    "k": ["將", "将"],
    "a": ["士"],
    "b": ["象"],
    "n": ["馬", "马"],
    "r": ["車", "车"],
    "c": ["砲", "炮", "包"],
    "p": ["卒"],
}
LETTERS = [dict(K="K", A="A", B="E", N="H", R="R", C="C", P="P"), dict(K="K", A="A", B="B", N="N", R="R", C="C", P="P")]

# Drawn board and piece designs; the held-out ones are drawn only for the evaluation.
BOARD_FAMILIES = ["wood", "paper", "grey", "dark", "green", "orange", "pale", "night", "saturated", "gradient", "blue", "slate"]
HELD_OUT_BOARD_FAMILIES = {"blue", "slate"}
PIECE_FAMILIES = ["classic", "filled", "flat", "letters", "outline-disc", "outline-char", "shaded", "dark-face", "hollow"]
HELD_OUT_PIECE_FAMILIES = {"dark-face", "hollow"}
# How often training draws each design: the outlined and see-through looks are the ones read as empty
# points most often, so they come up more.
PIECE_FAMILY_WEIGHTS = {
    "classic": 1.0,
    "filled": 1.5,
    "flat": 0.7,
    "letters": 0.7,
    "outline-disc": 2.0,
    "outline-char": 2.0,
    "shaded": 1.0,
}
# Side colours of drawn pieces: (red side, black side).
SIDE_COLOURS = [
    ((190, 30, 25), (25, 25, 25)),
    ((200, 30, 30), (20, 120, 40)),
    ((200, 35, 30), (30, 60, 170)),
    ((30, 30, 30), (245, 245, 240)),
    ((215, 70, 20), (40, 40, 60)),
]


def existing(path):
    return [p for p in path if os.path.exists(p)]


@functools.lru_cache(maxsize=None)
def art_boards():
    out = []
    root = os.path.join(ASSETS, "images", "board-skins")
    for dirpath, _, files in os.walk(root):
        for f in files:
            # The artwork folder also holds small thumbnails of each board for the
            # page's pickers; drawn at the full board's grid positions they would
            # put the labels far off the board.
            if f.endswith(".webp") and not f.endswith("-thumb.webp"):
                p = os.path.join(dirpath, f)
                sid = os.path.basename(dirpath) if f == "board.webp" else f[:-5]
                out.append((sid, p))
    return sorted(out)


@functools.lru_cache(maxsize=None)
def art_piece_sets():
    root = os.path.join(ASSETS, "images", "piece-skins")
    return sorted((d, os.path.join(root, d, "pieces")) for d in os.listdir(root))


def split_items(items, held, held_out):
    return [it for it in items if (it[0] in held) == held_out]


@functools.lru_cache(maxsize=1024)
def load_rgba(path):
    return Image.open(path).convert("RGBA")


@functools.lru_cache(maxsize=256)
def font(name, size):
    path, idx = FONT_FILES[name]
    return ImageFont.truetype(path, size, index=idx)


@functools.lru_cache(maxsize=None)
def missing_mask(name):
    """What the font draws for a code point it lacks (its .notdef box or nothing)."""
    return bytes(font(name, 48).getmask("\ue000"))


@functools.lru_cache(maxsize=None)
def has_glyph(name, ch):
    m = font(name, 48).getmask(ch)
    return m.size[0] > 0 and m.getbbox() is not None and bytes(m) != missing_mask(name)


@functools.lru_cache(maxsize=None)
def font_glyphs(name):
    """The glyph choices this font can draw, or None when a piece kind has none of its forms."""
    if not os.path.exists(FONT_FILES[name][0]):
        return None
    out = {k: [g for g in v if has_glyph(name, g)] for k, v in GLYPHS.items()}
    if any(not v for v in out.values()):
        return None
    return out


def fonts_for(held_out, letters=False):
    pool = LETTER_FONTS if letters else [f for f in CJK_FONT_NAMES if font_glyphs(f)]
    return [f for f in pool if (f in HELD_OUT_FONTS) == held_out]


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i : i + 2], 16) for i in (0, 2, 4))


def jitter_colour(rng, c, amount=18):
    return tuple(int(np.clip(v + rng.integers(-amount, amount + 1), 0, 255)) for v in c)


# ---------------------------------------------------------------- boards


class BoardCanvas:
    """An RGBA board picture with its grid: first point (gx, gy) and spacing (sx, sy)."""

    def __init__(self, image, gx, gy, sx, sy):
        self.image, self.gx, self.gy, self.sx, self.sy = image, gx, gy, sx, sy

    def point(self, r, c):
        return (self.gx + c * self.sx, self.gy + r * self.sy)

    def corners(self):
        return [self.point(0, 0), self.point(0, 8), self.point(9, 0), self.point(9, 8)]


def art_board(path, grid_w):
    img = load_rgba(path)
    x0, y0, x1, y1 = ART_GRID
    f = grid_w / (x1 - x0)
    size = (max(1, round(img.width * f)), max(1, round(img.height * f)))
    small = img.resize(size, Image.BILINEAR, reducing_gap=2.0)
    fx, fy = size[0] / img.width, size[1] / img.height
    return BoardCanvas(small, x0 * fx, y0 * fy, (x1 - x0) * fx / 8, (y1 - y0) * fy / 9)


def luminance(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def contrasting(c):
    """Light ink on a dark colour, dark ink on a light one."""
    return (250, 245, 235) if luminance(c) < 150 else (30, 30, 30)


def readable_on(c, backdrop, least=70):
    """c, or c moved towards white or black until it stands out from backdrop by at least `least` in luminance:
    a see-through piece's strokes lie on the bare board, and black strokes on a night board are no piece a
    player can read either, so their labels would only teach guessing."""
    if backdrop is None or abs(luminance(c) - luminance(backdrop)) >= least:
        return c
    target = 255 if luminance(backdrop) < 128 else 0
    for t in np.linspace(0.1, 1.0, 10):
        out = tuple(int(round(v + (target - v) * t)) for v in c)
        if abs(luminance(out) - luminance(backdrop)) >= least:
            return out
    return out


def hsv_colour(rng, h, s, v):
    """An RGB colour from hue (degrees), saturation and value ranges (each a pair)."""
    import colorsys

    r, g, b = colorsys.hsv_to_rgb(float(rng.uniform(*h)) % 360 / 360, float(rng.uniform(*s)), float(rng.uniform(*v)))
    return (int(r * 255), int(g * 255), int(b * 255))


def board_palette(rng, family):
    """Background, second background colour (gradients) and line colour of a drawn board."""
    if family == "wood":
        bg = (int(rng.integers(190, 245)), int(rng.integers(140, 200)), int(rng.integers(70, 140)))
    elif family == "paper":
        v = int(rng.integers(225, 256))
        bg = (v, v - int(rng.integers(0, 12)), v - int(rng.integers(0, 30)))
    elif family == "grey":
        v = int(rng.integers(150, 215))
        bg = (v, v, v)
    elif family == "dark":
        v = int(rng.integers(30, 80))
        bg = (v + int(rng.integers(0, 20)), v, v)
    elif family == "green":
        bg = (int(rng.integers(40, 110)), int(rng.integers(110, 170)), int(rng.integers(60, 110)))
    elif family == "orange":
        bg = hsv_colour(rng, (15, 45), (0.6, 1.0), (0.75, 1.0))
    elif family == "pale":
        bg = hsv_colour(rng, (0, 360), (0.03, 0.25), (0.88, 1.0))
    elif family == "night":
        bg = hsv_colour(rng, (0, 360), (0.0, 0.5), (0.04, 0.22))
    elif family == "saturated":
        bg = hsv_colour(rng, (-60, 90), (0.55, 1.0), (0.35, 0.95))  # reds, maroons, yellows, olives
    elif family == "gradient":
        bg = hsv_colour(rng, (0, 360), (0.1, 0.7), (0.3, 1.0))
    elif family == "slate":
        bg = hsv_colour(rng, (195, 235), (0.15, 0.45), (0.18, 0.4))
    else:  # blue
        bg = (int(rng.integers(120, 190)), int(rng.integers(160, 210)), int(rng.integers(200, 250)))
    bg2 = hsv_colour(rng, (0, 360), (0.1, 0.7), (0.3, 1.0)) if family == "gradient" else bg
    if family == "slate":
        line = hsv_colour(rng, (170, 200), (0.3, 0.8), (0.75, 1.0))
    elif family == "blue":
        line = jitter_colour(rng, (20, 30, 70), 25)
    elif rng.random() < 0.25:  # coloured lines: red, brown, blue, gold
        line = hsv_colour(rng, (0, 360), (0.5, 1.0), (0.3, 0.9) if luminance(bg) > 128 else (0.7, 1.0))
    elif luminance(bg) + luminance(bg2) > 256:
        line = jitter_colour(rng, (40, 30, 20), 35)
    else:
        line = jitter_colour(rng, (215, 205, 185), 40)
    return bg, bg2, line


@functools.lru_cache(maxsize=1)
def wood_image():
    return Image.open(os.path.join(ASSETS, "images", "wood-oak.jpg")).convert("RGB")


def wood_texture(rng, w, h, tint):
    wood = wood_image()
    if rng.random() < 0.5:
        wood = wood.transpose(Image.ROTATE_90)
    cw, ch = wood.size
    s = max(w / cw, h / ch) * float(rng.uniform(1.0, 2.0))
    wood = wood.resize((max(w, int(cw * s) + 1), max(h, int(ch * s) + 1)), Image.BILINEAR)
    x = int(rng.integers(0, wood.width - w + 1))
    y = int(rng.integers(0, wood.height - h + 1))
    wood = wood.crop((x, y, x + w, y + h))
    a = np.asarray(wood, dtype=np.float32)
    a = a / a.mean(axis=(0, 1)) * np.array(tint, dtype=np.float32)
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def gradient_image(rng, w, h, c0, c1):
    ang = float(rng.uniform(0, 2 * math.pi))
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    t = (xx / max(w, 1) - 0.5) * math.cos(ang) + (yy / max(h, 1) - 0.5) * math.sin(ang) + 0.5
    t = np.clip(t, 0, 1)[..., None]
    a = np.array(c0, np.float32) * (1 - t) + np.array(c1, np.float32) * t
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


CN_NUMERALS = "一二三四五六七八九"


def draw_mark(d, shape, x, y, g, length, lw, line, left, right):
    """One cannon or pawn point mark: corner brackets, a cross, a small circle or a dot."""
    if shape == "brackets":
        for dx in (-1, 1):
            if (not left and dx < 0) or (not right and dx > 0):
                continue
            for dy in (-1, 1):
                x0, y0 = x + dx * g, y + dy * g
                d.line([x0, y0, x0 + dx * length, y0], fill=line, width=lw)
                d.line([x0, y0, x0, y0 + dy * length], fill=line, width=lw)
    elif shape == "cross":
        for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            if (not left and dx < 0) or (not right and dx > 0):
                continue
            d.line([x + dx * g, y + dy * g, x + dx * (g + length), y + dy * (g + length)], fill=line, width=lw)
    elif shape == "circle":
        d.ellipse([x - length, y - length, x + length, y + length], outline=line, width=lw)
    else:
        r = max(1.5, length * 0.45)
        d.ellipse([x - r, y - r, x + r, y + r], fill=line)


def drawn_board(rng, grid_w, held_out):
    """A board drawn here: colours, line weight, frames, marks, river words and coordinates vary."""
    fams = [f for f in BOARD_FAMILIES if (f in HELD_OUT_BOARD_FAMILIES) == held_out]
    fam = fams[int(rng.integers(len(fams)))]
    bg, bg2, line = board_palette(rng, fam)
    sx = grid_w / 8
    sy = sx * float(rng.uniform(0.95, 1.12))
    coords = rng.random() < 0.35
    margin = sx * float(rng.uniform(0.75 if coords else 0.35, 1.2 if coords else 1.0))
    w = int(round(grid_w + 2 * margin))
    h = int(round(9 * sy + 2 * margin))
    if fam == "wood" and rng.random() < 0.6:
        img = wood_texture(rng, w, h, bg).convert("RGBA")
    elif fam == "gradient" or rng.random() < 0.15:
        img = gradient_image(rng, w, h, bg, bg2 if fam == "gradient" else jitter_colour(rng, bg, 40)).convert("RGBA")
    else:
        img = Image.new("RGBA", (w, h), bg + (255,))
    d = ImageDraw.Draw(img)
    weight = rng.random()
    if weight < 0.3:  # hair-thin
        lw = 1
    elif weight < 0.85:
        lw = max(1, int(round(sx * float(rng.uniform(0.015, 0.05)))))
    else:  # bold
        lw = max(2, int(round(sx * float(rng.uniform(0.05, 0.09)))))
    gx, gy = margin, margin
    X = lambda c: gx + c * sx
    Y = lambda r: gy + r * sy
    frame = rng.random()
    if frame < 0.65:  # outer frame, sometimes two
        off = sx * float(rng.uniform(0.1, 0.3))
        fw = max(lw, int(round(lw * float(rng.uniform(1.5, 3.5)))))
        d.rectangle([X(0) - off, Y(0) - off, X(8) + off, Y(9) + off], outline=line, width=fw)
        if frame < 0.3:
            off2 = off + sx * float(rng.uniform(0.06, 0.18))
            d.rectangle(
                [X(0) - off2, Y(0) - off2, X(8) + off2, Y(9) + off2],
                outline=line,
                width=max(1, int(round(lw * float(rng.uniform(0.8, 3))))),
            )
    for r in range(10):
        d.line([X(0), Y(r), X(8), Y(r)], fill=line, width=lw)
    for c in range(9):
        if c in (0, 8):
            d.line([X(c), Y(0), X(c), Y(9)], fill=line, width=lw)
        else:
            d.line([X(c), Y(0), X(c), Y(4)], fill=line, width=lw)
            d.line([X(c), Y(5), X(c), Y(9)], fill=line, width=lw)
    for r0 in (0, 7):
        d.line([X(3), Y(r0), X(5), Y(r0 + 2)], fill=line, width=lw)
        d.line([X(5), Y(r0), X(3), Y(r0 + 2)], fill=line, width=lw)
    if rng.random() < 0.7:  # cannon and pawn marks in one of several shapes
        shape = ["brackets", "brackets", "cross", "circle", "dot"][int(rng.integers(5))]
        g, length = sx * float(rng.uniform(0.05, 0.1)), sx * float(rng.uniform(0.1, 0.2))
        pts = [(2, 1), (2, 7), (7, 1), (7, 7)] + [(r, c) for r in (3, 6) for c in (0, 2, 4, 6, 8)]
        for r, c in pts:
            draw_mark(d, shape, X(c), Y(r), g, length, max(1, lw - 1), line, c > 0, c < 8)
    fnames = fonts_for(held_out)
    if rng.random() < 0.7:  # river text
        fname = fnames[int(rng.integers(len(fnames)))]
        forms = [("楚河", "漢界"), ("楚河", "汉界"), ("楚 河", "漢 界"), ("楚 河", "汉 界")]
        forms = [w for w in forms if all(has_glyph(fname, ch) for ch in "".join(w).replace(" ", ""))] or [("", "")]
        words = forms[int(rng.integers(len(forms)))]
        fs = max(8, int(sy * float(rng.uniform(0.4, 0.72))))
        f = font(fname, fs)
        cy = (Y(4) + Y(5)) / 2
        d.text(((X(1) + X(3)) / 2, cy), words[0], fill=line, font=f, anchor="mm")
        d.text(((X(5) + X(7)) / 2, cy), words[1], fill=line, font=f, anchor="mm")
    if coords:  # file numbers above and below: Arabic on one side, Chinese numerals on the other
        f = font(fnames[int(rng.integers(len(fnames)))], max(7, int(sx * float(rng.uniform(0.22, 0.36)))))
        top = [str(i + 1) for i in range(9)]
        bottom = list(reversed(CN_NUMERALS)) if rng.random() < 0.7 else [str(9 - i) for i in range(9)]
        dy = margin * float(rng.uniform(0.45, 0.7))
        for c in range(9):
            d.text((X(c), Y(0) - dy), top[c], fill=line, font=f, anchor="mm")
            d.text((X(c), Y(9) + dy), bottom[c], fill=line, font=f, anchor="mm")
    return BoardCanvas(img, gx, gy, sx, sy), fam


def make_board(rng, grid_w, held_out, art=None):
    """art: True for the artwork boards only, False for drawn ones only, None for either."""
    boards = split_items(art_boards(), HELD_OUT_BOARDS, held_out)
    if art or (art is None and rng.random() < 0.45):
        sid, path = boards[int(rng.integers(len(boards)))]
        return art_board(path, grid_w), sid
    board, fam = drawn_board(rng, grid_w, held_out)
    return board, f"drawn-{fam}"


# ---------------------------------------------------------------- pieces


def art_pieces(folder, size):
    out = {}
    for code, name in PIECE_FILES.items():
        for side, key in (("red", code), ("black", code.lower())):
            img = load_rgba(os.path.join(folder, f"{side}_{name}.webp"))
            out[key] = img.resize((size, size), Image.BILINEAR, reducing_gap=2.0)
    return out


def shaded_disc(S, m, colour, rng_light):
    """A disc lit from the upper left: a radial gradient from a highlight to a darker edge."""
    yy, xx = np.mgrid[0:S, 0:S].astype(np.float32)
    lx, ly = S * rng_light[0], S * rng_light[1]
    d = np.sqrt((xx - lx) ** 2 + (yy - ly) ** 2) / S
    shade = np.clip(1.35 - d * 1.1, 0.45, 1.35)[..., None]
    rgb = np.clip(np.array(colour, np.float32) * shade, 0, 255).astype(np.uint8)
    alpha = Image.new("L", (S, S), 0)
    ImageDraw.Draw(alpha).ellipse([m, m, S - m, S - m], fill=255)
    out = Image.fromarray(rgb).convert("RGBA")
    out.putalpha(alpha)
    return out


def draw_piece(size, sp):
    """One piece drawn at three times its size and reduced. sp: face (None: no fill), rim, rim_width,
    rings (list of (inset, width) as shares of the size), ring colour, ink, text, font, outline (the
    character drawn as an outline of this many pixels), shadow, shaded (3-D face lit from lx, ly)."""
    ss = 3
    S = size * ss
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    m = S * 0.04
    if sp["shadow"]:
        sh = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        ImageDraw.Draw(sh).ellipse([m + S * 0.03, m + S * 0.05, S - m + S * 0.03, S - m + S * 0.05], fill=(0, 0, 0, 110))
        img = Image.alpha_composite(img, sh.filter(ImageFilter.GaussianBlur(S * 0.03)))
    d = ImageDraw.Draw(img)
    if sp["face"] is not None:
        d.ellipse([m, m, S - m, S - m], fill=sp["rim"])
        rw = S * sp["rim_width"]
        if sp["shaded"]:
            img.alpha_composite(shaded_disc(S, m + rw, sp["face"], sp["shaded"]))
            d = ImageDraw.Draw(img)
        else:
            d.ellipse([m + rw, m + rw, S - m - rw, S - m - rw], fill=sp["face"])
    for inset, width in sp["rings"]:
        ri = S * inset
        d.ellipse([ri, ri, S - ri, S - ri], outline=sp["ring_colour"], width=max(1, int(S * width)))
    if sp["outline"]:
        # An outlined character: the strokes' edges in ink, their inside the face colour (or see-through).
        inside = sp["face"] if sp["face"] is not None else (0, 0, 0, 0)
        d.text(
            (S / 2, S / 2),
            sp["text"],
            fill=inside,
            font=sp["font"],
            anchor="mm",
            stroke_width=sp["outline"],
            stroke_fill=sp["ink"],
        )
        if sp["face"] is None:  # cut the inside of the strokes out again
            hole = Image.new("L", (S, S), 0)
            ImageDraw.Draw(hole).text((S / 2, S / 2), sp["text"], fill=255, font=sp["font"], anchor="mm")
            a = np.asarray(img).copy()
            a[..., 3] = np.where(np.asarray(hole) > 128, 0, a[..., 3])
            img = Image.fromarray(a)
    else:
        d.text((S / 2, S / 2), sp["text"], fill=sp["ink"], font=sp["font"], anchor="mm")
    return img.resize((size, size), Image.LANCZOS)


def drawn_pieces(rng, size, held_out, backdrop=None):
    """A piece set drawn here: one design, one font, one pair of side colours. backdrop: the board's mean
    colour, which the strokes of see-through pieces must stand out from."""
    fams = [f for f in PIECE_FAMILIES if (f in HELD_OUT_PIECE_FAMILIES) == held_out]
    if held_out:
        fam = fams[int(rng.integers(len(fams)))]
    else:
        w = np.array([PIECE_FAMILY_WEIGHTS[f] for f in fams])
        fam = fams[int(rng.choice(len(fams), p=w / w.sum()))]
    letters = fam == "letters"
    fnames = fonts_for(held_out, letters)
    fname = fnames[int(rng.integers(len(fnames)))]
    glyph_scale = float(rng.uniform(0.42, 0.62)) if not letters else float(rng.uniform(0.4, 0.55))
    fnt = font(fname, max(6, int(size * 3 * glyph_scale)))
    red_c, black_c = SIDE_COLOURS[0] if rng.random() < 0.5 else SIDE_COLOURS[int(rng.integers(len(SIDE_COLOURS)))]
    red_ink = jitter_colour(rng, red_c, 25)
    black_ink = jitter_colour(rng, black_c, 20)
    cream = jitter_colour(rng, (235, 215, 170), 20) if rng.random() < 0.7 else hsv_colour(rng, (0, 360), (0.0, 0.3), (0.8, 1.0))
    rim = jitter_colour(rng, (150, 110, 60), 30)
    letter_map = LETTERS[int(rng.integers(len(LETTERS)))]
    glyphs = GLYPHS if letters else font_glyphs(fname)
    choice = {k: v[int(rng.integers(len(v)))] for k, v in glyphs.items()}
    shadow = rng.random() < 0.5
    rings = [] if rng.random() < 0.4 else [(float(rng.uniform(0.12, 0.2)), float(rng.uniform(0.01, 0.03)))]
    rim_width = float(rng.uniform(0.03, 0.1))
    outline = max(1, int(size * 3 * float(rng.uniform(0.015, 0.035))))
    light = (float(rng.uniform(0.25, 0.45)), float(rng.uniform(0.2, 0.4)))
    if fam == "filled" and rng.random() < 0.4:  # discs filled in colours of no fixed pair
        red_ink = hsv_colour(rng, (-40, 40), (0.4, 1.0), (0.45, 1.0))
        black_ink = hsv_colour(rng, (60, 300), (0.0, 0.9), (0.05, 0.6))
    see_through = fam in ("outline-disc", "outline-char") and rng.random() < 0.5
    out = {}
    for key in "KABNRCPkabnrcp":
        red = key.isupper()
        side = red_ink if red else black_ink
        sp = dict(
            face=cream,
            rim=rim,
            rim_width=rim_width,
            rings=rings,
            ring_colour=side,
            ink=side,
            outline=0,
            text=letter_map[key.upper()] if letters else choice[key],
            font=fnt,
            shadow=shadow,
            shaded=None,
        )
        if fam == "filled":
            light_ink = contrasting(side)
            sp.update(face=side, rim=jitter_colour(rng, side, 10), ink=light_ink, ring_colour=light_ink)
        elif fam == "flat":
            sp.update(rim=cream)
        elif fam == "letters":
            if rng.random() < 0.5:
                sp.update(face=side, ink=(255, 255, 255))
        elif fam == "outline-disc":
            # A ring in the side's colour around a see-through or plain face.
            face = None if rng.random() < 0.5 else cream
            sp.update(face=face, rings=[(0.05, float(rng.uniform(0.02, 0.06)))] + rings, shadow=False)
            if face is None:  # the ring and the character lie on the bare board
                sp.update(ring_colour=readable_on(side, backdrop), ink=readable_on(side, backdrop))
            if see_through:  # the character outlined too
                sp.update(outline=outline)
        elif fam == "outline-char":
            face = cream if rng.random() < 0.6 else side
            ink = side if rng.random() < 0.6 else (30, 30, 30)
            if face is side:  # strokes in the face's own colour would leave a blank disc
                ink = contrasting(side)
            sp.update(outline=outline, face=face, ink=ink)
            if see_through:  # nothing filled: one rim line and the character's outline on the board
                ink = readable_on(side, backdrop)
                sp.update(face=None, ink=ink, ring_colour=ink, rings=[(0.05, float(rng.uniform(0.01, 0.04)))], shadow=False)
        elif fam == "shaded":
            face = side if rng.random() < 0.5 else cream
            ink = side if face is cream else contrasting(side)
            sp.update(face=face, ink=ink, ring_colour=ink, shaded=light, rim=jitter_colour(rng, face, 30))
        elif fam == "dark-face":
            sp.update(
                face=jitter_colour(rng, (90, 60, 35), 15),
                rim=jitter_colour(rng, (40, 25, 10), 10),
                ink=jitter_colour(rng, (240, 90, 70), 15) if red else jitter_colour(rng, (240, 230, 200), 10),
            )
            sp["ring_colour"] = sp["ink"]
        elif fam == "hollow":
            # Two thin rings and an outlined character, nothing filled.
            # A lower floor than the training looks': black strokes on brown wood stay black, so the sides still differ.
            ink = readable_on(side, backdrop, least=45)
            sp.update(face=None, rings=[(0.05, 0.012), (0.12, 0.012)], outline=outline, shadow=False, ink=ink, ring_colour=ink)
        out[key] = draw_piece(size, sp)
    return out, f"{fam}:{fname}"


def make_pieces(rng, spacing, held_out, art=None, backdrop=None):
    sets = split_items(art_piece_sets(), HELD_OUT_PIECES, held_out)
    if art or (art is None and rng.random() < 0.4):
        sid, folder = sets[int(rng.integers(len(sets)))]
        size = max(8, int(round(spacing * ART_PIECE_CELL_RATIO * float(rng.uniform(0.88, 1.04)))))
        return art_pieces(folder, size), sid
    size = max(8, int(round(spacing * float(rng.uniform(0.82, 1.0)))))
    pieces, fam = drawn_pieces(rng, size, held_out, backdrop)
    return pieces, f"drawn-{fam}"
