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
    "dejavu-bold": ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0),
    "dejavu-serif-bold": ("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 0),
}
HELD_OUT_FONTS = {"uming", "wqy-zenhei", "dejavu-serif-bold"}
CJK_FONTS = ["noto-serif-bold", "noto-serif", "noto-sans-bold", "noto-sans", "ukai", "uming", "wqy-zenhei", "wqy-microhei"]
LETTER_FONTS = ["dejavu-bold", "dejavu-serif-bold"]

# Glyph choices per piece: traditional and simplified forms seen on real sets.
GLYPHS = {
    "K": ["帥", "帅"], "A": ["仕", "士"], "B": ["相"], "N": ["傌", "馬", "马"], "R": ["俥", "車", "车"],
    "C": ["炮", "砲"], "P": ["兵"],
    "k": ["將", "将"], "a": ["士"], "b": ["象"], "n": ["馬", "马"], "r": ["車", "车"], "c": ["砲", "炮", "包"], "p": ["卒"],
}
LETTERS = [dict(K="K", A="A", B="E", N="H", R="R", C="C", P="P"), dict(K="K", A="A", B="B", N="N", R="R", C="C", P="P")]

# Drawn colour families; the last ones are held out.
BOARD_FAMILIES = ["wood", "paper", "grey", "dark", "green", "blue"]
HELD_OUT_BOARD_FAMILIES = {"blue"}
PIECE_FAMILIES = ["classic", "filled", "flat", "letters", "dark-face"]
HELD_OUT_PIECE_FAMILIES = {"dark-face"}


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


def fonts_for(held_out, letters=False):
    pool = LETTER_FONTS if letters else CJK_FONTS
    return [f for f in pool if (f in HELD_OUT_FONTS) == held_out]


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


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


def board_palette(rng, family):
    if family == "wood":
        bg = (int(rng.integers(190, 245)), int(rng.integers(140, 200)), int(rng.integers(70, 140)))
        line = jitter_colour(rng, (50, 30, 10), 30)
    elif family == "paper":
        v = int(rng.integers(225, 256))
        bg = (v, v - int(rng.integers(0, 12)), v - int(rng.integers(0, 30)))
        line = jitter_colour(rng, (30, 30, 30), 30)
    elif family == "grey":
        v = int(rng.integers(150, 215))
        bg = (v, v, v)
        line = jitter_colour(rng, (40, 40, 40), 30)
    elif family == "dark":
        v = int(rng.integers(30, 80))
        bg = (v + int(rng.integers(0, 20)), v, v)
        line = jitter_colour(rng, (200, 190, 170), 40)
    elif family == "green":
        bg = (int(rng.integers(40, 110)), int(rng.integers(110, 170)), int(rng.integers(60, 110)))
        line = jitter_colour(rng, (20, 40, 20), 20) if rng.random() < 0.5 else jitter_colour(rng, (230, 230, 210), 20)
    else:  # blue
        bg = (int(rng.integers(120, 190)), int(rng.integers(160, 210)), int(rng.integers(200, 250)))
        line = jitter_colour(rng, (20, 30, 70), 25)
    return bg, line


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
    x = int(rng.integers(0, wood.width - w + 1)); y = int(rng.integers(0, wood.height - h + 1))
    wood = wood.crop((x, y, x + w, y + h))
    a = np.asarray(wood, dtype=np.float32)
    a = a / a.mean(axis=(0, 1)) * np.array(tint, dtype=np.float32)
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def drawn_board(rng, grid_w, held_out):
    fams = [f for f in BOARD_FAMILIES if (f in HELD_OUT_BOARD_FAMILIES) == held_out]
    fam = fams[int(rng.integers(len(fams)))]
    bg, line = board_palette(rng, fam)
    sx = grid_w / 8
    sy = sx * float(rng.uniform(0.95, 1.12))
    margin = sx * float(rng.uniform(0.35, 1.0))
    w = int(round(grid_w + 2 * margin)); h = int(round(9 * sy + 2 * margin))
    if fam in ("wood",) and rng.random() < 0.6:
        img = wood_texture(rng, w, h, bg).convert("RGBA")
    else:
        img = Image.new("RGBA", (w, h), bg + (255,))
    d = ImageDraw.Draw(img)
    lw = max(1, int(round(sx * float(rng.uniform(0.015, 0.05)))))
    gx, gy = margin, margin
    X = lambda c: gx + c * sx
    Y = lambda r: gy + r * sy
    if rng.random() < 0.6:  # outer frame
        off = sx * float(rng.uniform(0.12, 0.3))
        fw = max(lw, int(round(lw * float(rng.uniform(1.5, 3.5)))))
        d.rectangle([X(0) - off, Y(0) - off, X(8) + off, Y(9) + off], outline=line, width=fw)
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
    if rng.random() < 0.6:  # cannon and pawn marks
        g, l = sx * 0.08, sx * 0.18
        pts = [(2, 1), (2, 7), (7, 1), (7, 7)] + [(r, c) for r in (3, 6) for c in (0, 2, 4, 6, 8)]
        for r, c in pts:
            for dx in (-1, 1):
                if (c == 0 and dx < 0) or (c == 8 and dx > 0):
                    continue
                for dy in (-1, 1):
                    x0, y0 = X(c) + dx * g, Y(r) + dy * g
                    d.line([x0, y0, x0 + dx * l, y0], fill=line, width=max(1, lw - 1))
                    d.line([x0, y0, x0, y0 + dy * l], fill=line, width=max(1, lw - 1))
    if rng.random() < 0.7:  # river text
        fname = fonts_for(held_out)[int(rng.integers(len(fonts_for(held_out))))]
        words = [("楚河", "漢界"), ("楚河", "汉界"), ("楚 河", "漢 界")][int(rng.integers(3))]
        fs = max(8, int(sy * float(rng.uniform(0.45, 0.7))))
        f = font(fname, fs)
        cy = (Y(4) + Y(5)) / 2
        d.text(((X(1) + X(3)) / 2, cy), words[0], fill=line, font=f, anchor="mm")
        d.text(((X(5) + X(7)) / 2, cy), words[1], fill=line, font=f, anchor="mm")
    return BoardCanvas(img, gx, gy, sx, sy)


def make_board(rng, grid_w, held_out):
    boards = split_items(art_boards(), HELD_OUT_BOARDS, held_out)
    if rng.random() < 0.6:
        sid, path = boards[int(rng.integers(len(boards)))]
        return art_board(path, grid_w), sid
    return drawn_board(rng, grid_w, held_out), "drawn"


# ---------------------------------------------------------------- pieces

def art_pieces(folder, size):
    out = {}
    for code, name in PIECE_FILES.items():
        for side, key in (("red", code), ("black", code.lower())):
            img = load_rgba(os.path.join(folder, f"{side}_{name}.webp"))
            out[key] = img.resize((size, size), Image.BILINEAR, reducing_gap=2.0)
    return out


def draw_piece(size, face, rim, ink, text, fnt, ring, ring_colour, shadow, rim_width):
    ss = 3
    S = size * ss
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = S * 0.04
    if shadow:
        sh = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        ImageDraw.Draw(sh).ellipse([m + S * 0.03, m + S * 0.05, S - m + S * 0.03, S - m + S * 0.05], fill=(0, 0, 0, 110))
        img = Image.alpha_composite(img, sh.filter(ImageFilter.GaussianBlur(S * 0.03)))
        d = ImageDraw.Draw(img)
    d.ellipse([m, m, S - m, S - m], fill=rim)
    rw = S * rim_width
    d.ellipse([m + rw, m + rw, S - m - rw, S - m - rw], fill=face)
    if ring:
        ri = S * 0.17
        d.ellipse([ri, ri, S - ri, S - ri], outline=ring_colour, width=max(1, int(S * 0.02)))
    d.text((S / 2, S / 2), text, fill=ink, font=fnt, anchor="mm")
    return img.resize((size, size), Image.LANCZOS)


def drawn_pieces(rng, size, held_out):
    fams = [f for f in PIECE_FAMILIES if (f in HELD_OUT_PIECE_FAMILIES) == held_out]
    fam = fams[int(rng.integers(len(fams)))]
    letters = fam == "letters"
    fnames = fonts_for(held_out, letters)
    fname = fnames[int(rng.integers(len(fnames)))]
    glyph_scale = float(rng.uniform(0.42, 0.6)) if not letters else float(rng.uniform(0.4, 0.55))
    fnt = font(fname, max(6, int(size * 3 * glyph_scale)))
    red_ink = jitter_colour(rng, (190, 30, 25), 25)
    black_ink = jitter_colour(rng, (25, 25, 25), 20)
    cream = jitter_colour(rng, (235, 215, 170), 20)
    rim = jitter_colour(rng, (150, 110, 60), 30)
    letter_map = LETTERS[int(rng.integers(len(LETTERS)))]
    choice = {k: v[int(rng.integers(len(v)))] for k, v in GLYPHS.items()}
    shadow = rng.random() < 0.5
    ring = rng.random() < 0.6
    rim_width = float(rng.uniform(0.03, 0.1))
    out = {}
    for key in "KABNRCPkabnrcp":
        red = key.isupper()
        text = letter_map[key.upper()] if letters else choice[key]
        if fam == "filled":
            face = red_ink if red else black_ink
            ink, rimc, ringc = (250, 245, 235), jitter_colour(rng, face, 10), (250, 245, 235)
        elif fam == "flat":
            face, rimc, ink = cream, cream, red_ink if red else black_ink
            ringc = ink
        elif fam == "letters":
            if rng.random() < 0.5:
                face, ink = (red_ink, (255, 255, 255)) if red else (black_ink, (255, 255, 255))
            else:
                face, ink = cream, red_ink if red else black_ink
            rimc, ringc = rim, ink
        elif fam == "dark-face":
            face = jitter_colour(rng, (90, 60, 35), 15)
            ink = jitter_colour(rng, (240, 90, 70), 15) if red else jitter_colour(rng, (240, 230, 200), 10)
            rimc, ringc = jitter_colour(rng, (40, 25, 10), 10), ink
        else:  # classic
            face, rimc, ink = cream, rim, red_ink if red else black_ink
            ringc = ink
        out[key] = draw_piece(size, face, rimc, ink, text, fnt, ring, ringc, shadow, rim_width)
    return out


def make_pieces(rng, spacing, held_out):
    sets = split_items(art_piece_sets(), HELD_OUT_PIECES, held_out)
    if rng.random() < 0.55:
        sid, folder = sets[int(rng.integers(len(sets)))]
        size = max(8, int(round(spacing * ART_PIECE_CELL_RATIO * float(rng.uniform(0.88, 1.04)))))
        return art_pieces(folder, size), sid
    size = max(8, int(round(spacing * float(rng.uniform(0.82, 1.0)))))
    return drawn_pieces(rng, size, held_out), "drawn"
