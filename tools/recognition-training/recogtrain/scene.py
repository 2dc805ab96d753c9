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
from .positions import START, played_position

# Evaluation difficulties: a flat screenshot of the board alone, a board inside a window or a web page,
# a photo-like picture (tilt, rotation, blur, JPEG, noise, uneven light), a flipped board in a screenshot
# (black at the bottom, positions from play); "own" is the application's own skins, flat.
DIFFICULTIES = ["clean", "window", "photo", "flipped"]


def placement(rng):
    """10 x 9 grid of piece letters ('.' empty) with red at the bottom."""
    mode = rng.random()
    if mode < 0.4:
        return played_position(rng)
    grid = [["."] * 9 for _ in range(10)]
    if mode < 0.55:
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
    elif mode >= 0.6:  # from 0.55 to 0.6 the board stays empty: a bare board is a board too
        # Pieces anywhere, so the layout model reads what it sees rather than where pieces usually stand.
        n = int(rng.integers(0, 33)) if mode < 0.9 else int(rng.integers(30, 70))
        cells = rng.permutation(90)[:n]
        letters = list("KABNRCPkabnrcp")
        for i in cells:
            grid[i // 9][i % 9] = letters[int(rng.integers(len(letters)))]
    return grid


# ---------------------------------------------------------------- board picture


def compose_board(rng, held_out, grid_w, art=None, flip=None):
    board, board_id = styles.make_board(rng, grid_w, held_out, art)
    backdrop = tuple(np.asarray(board.image.convert("RGB"), dtype=np.float64).reshape(-1, 3).mean(axis=0))
    pieces, piece_id = styles.make_pieces(rng, board.sx, held_out, art, backdrop)
    grid = played_position(rng) if flip else placement(rng)
    flipped = rng.random() < 0.4 if flip is None else flip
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

UI_THEMES = [
    ((245, 245, 245), (225, 228, 232), (40, 40, 40)),
    ((32, 33, 36), (48, 50, 54), (220, 220, 220)),
    ((250, 248, 240), (230, 220, 200), (60, 50, 40)),
    ((22, 30, 48), (36, 48, 72), (200, 210, 230)),
]
LATIN_WORDS = (
    "the game move board position analysis engine depth score open save settings file edit view help window "
    "chariot horse cannon elephant advisor general soldier red black draw win loss time player rating lesson "
    "chapter puzzle export import undo redo new review book study notes 1. 2. 3. 10 25 +0.35 -1.2"
).split()
CJK_TEXT = (
    "炮二平五馬８進７馬二進三車９平８車一平二卒７進１兵七進一馬２進３第一局中炮對屏風馬紅方先走黑方後手"
    "這是一個關於象棋開局的研究我們來看看雙方的走法以及變化局面評分和棋勝負時間設置文件編輯視圖幫助"
)


def text_font(rng, size, cjk=False):
    if cjk:  # only the training fonts, even around held-out boards
        names = styles.fonts_for(False)
        return styles.font(names[int(rng.integers(len(names)))], size)
    return styles.font("dejavu-bold" if rng.random() < 0.3 else "dejavu-sans", size)


def words(rng, n, cjk=False):
    if cjk:
        i = int(rng.integers(0, len(CJK_TEXT) - n))
        return CJK_TEXT[i : i + n]
    return " ".join(LATIN_WORDS[int(rng.integers(len(LATIN_WORDS)))] for _ in range(n))


def text_block(rng, d, box, ink, size, cjk=None, gap=1.5):
    """Lines of real text filling box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    cjk = rng.random() < 0.3 if cjk is None else cjk
    fnt = text_font(rng, max(7, int(size)), cjk)
    y = y0
    while y + size < y1:
        n = max(1, int((x1 - x0) / (size * (1.0 if cjk else 3.2)) * float(rng.uniform(0.5, 1.0))))
        d.text((x0, y), words(rng, min(n, 40), cjk), fill=ink, font=fnt)
        y += size * gap


def thumbnail(rng, w, h):
    """A small picture beside the board: a gradient, a texture, a small chess or go board, a photo-like blur."""
    kind = rng.random()
    if kind < 0.3:
        return styles.gradient_image(
            rng, w, h, styles.hsv_colour(rng, (0, 360), (0, 1), (0.2, 1)), styles.hsv_colour(rng, (0, 360), (0, 1), (0.2, 1))
        )
    if kind < 0.55:
        return styles.wood_texture(rng, w, h, styles.jitter_colour(rng, (150, 110, 75), 60))
    if kind < 0.8:
        img = Image.new("RGB", (w, h), styles.jitter_colour(rng, (220, 220, 220), 30))
        draw_chess(rng, ImageDraw.Draw(img), (0, 0, w, h), pieces=rng.random() < 0.5)
        return img
    a = rng.normal(128, 60, (4, 4, 3)).clip(0, 255).astype(np.uint8)
    return Image.fromarray(a).resize((w, h), Image.BICUBIC)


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
        if rng.random() < 0.5:
            d.rectangle([x0, y0, x0 + int(rng.integers(20, 200)), y0 + lh], fill=styles.jitter_colour(rng, ink, 30))
        else:
            d.text(
                (x0, y0),
                words(rng, int(rng.integers(1, 6)), rng.random() < 0.3),
                fill=styles.jitter_colour(rng, ink, 30),
                font=text_font(rng, int(rng.integers(9, 20)), False),
            )
    if clutter:
        add_distractors(rng, img, ink)
    return img


def window_background(rng, w, h, clutter, webpage=False):
    """An application window (title bar, toolbar, side panels with text, a move list, thumbnails) or, held out
    of training, a web page (header and links, headline, article text in columns, a sidebar of pictures)."""
    base, panel, ink = UI_THEMES[int(rng.integers(len(UI_THEMES)))]
    base, panel, ink = (styles.jitter_colour(rng, c, 12) for c in (base, panel, ink))
    img = Image.new("RGB", (w, h), base)
    d = ImageDraw.Draw(img)
    fs = int(rng.integers(9, 18))
    if webpage:
        head = int(rng.integers(40, 90))
        d.rectangle([0, 0, w, head], fill=styles.hsv_colour(rng, (0, 360), (0.3, 0.9), (0.3, 0.9)))
        d.text((16, head // 3), words(rng, 2), fill=(255, 255, 255), font=text_font(rng, head // 3))
        x = w // 3
        while x < w - 60:
            d.text((x, head // 2 - fs // 2), words(rng, 1), fill=(240, 240, 240), font=text_font(rng, fs))
            x += int(rng.integers(60, 120))
        d.text((24, head + 14), words(rng, int(rng.integers(3, 8))), fill=ink, font=text_font(rng, fs * 2))
        cols = int(rng.integers(1, 3))
        side = int(w * float(rng.uniform(0.2, 0.3)))
        cw = (w - side - 48) // cols
        for k in range(cols):
            text_block(rng, d, (24 + k * cw, head + 24 + fs * 3, 24 + (k + 1) * cw - 16, h - 40), ink, fs)
        y = head + 20
        while y < h - 60:
            th = int(rng.integers(40, 120))
            img.paste(thumbnail(rng, side - 24, th), (w - side, y))
            d.text((w - side, y + th + 4), words(rng, 3), fill=ink, font=text_font(rng, fs))
            y += th + fs * 3
        d.rectangle([0, h - 30, w, h], fill=panel)
    else:
        title = int(rng.integers(22, 34))
        d.rectangle([0, 0, w, title], fill=styles.jitter_colour(rng, panel, 20))
        for k in range(3):
            cx = w - 20 - k * 24 if rng.random() < 0.5 else 14 + k * 20
            d.ellipse([cx - 6, title // 2 - 6, cx + 6, title // 2 + 6], fill=styles.hsv_colour(rng, (0, 360), (0, 0.8), (0.4, 1)))
        d.text((w // 2 - 60, title // 4), words(rng, 3), fill=ink, font=text_font(rng, max(9, title // 2)))
        tool = int(rng.integers(28, 48))
        d.rectangle([0, title, w, title + tool], fill=styles.jitter_colour(rng, panel, 10))
        x = 8
        while x < w - tool:
            if rng.random() < 0.7:
                d.rounded_rectangle(
                    [x, title + 5, x + tool - 10, title + tool - 5],
                    radius=4,
                    fill=styles.hsv_colour(rng, (0, 360), (0, 0.7), (0.3, 0.95)),
                )
            else:
                d.text((x, title + tool // 3), words(rng, 1), fill=ink, font=text_font(rng, fs))
            x += tool + int(rng.integers(0, 30))
        top = title + tool
        side = int(w * float(rng.uniform(0.18, 0.32)))
        d.rectangle([w - side, top, w, h], fill=panel)
        text_block(rng, d, (w - side + 10, top + 10, w - 10, h - 10), ink, fs, cjk=rng.random() < 0.5)
        if rng.random() < 0.6:  # a strip of thumbnails along the bottom or the left
            th = int(rng.integers(40, 90))
            x = 10
            while x < w - side - th:
                img.paste(thumbnail(rng, th, th), (x, h - th - 10))
                x += th + 10
        for _ in range(int(rng.integers(0, 5))):  # buttons
            x0, y0 = int(rng.integers(0, w - 80)), int(rng.integers(top, h - 30))
            d.rounded_rectangle(
                [x0, y0, x0 + 80, y0 + 26], radius=6, fill=styles.hsv_colour(rng, (0, 360), (0.3, 0.9), (0.4, 0.9))
            )
            d.text((x0 + 8, y0 + 6), words(rng, 1), fill=(255, 255, 255), font=text_font(rng, 12))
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


# ---------------------------------------------------------------- pictures without a board

NEGATIVES = [
    "chess",
    "go",
    "sheet",
    "table",
    "text-cjk",
    "text-latin",
    "settings",
    "texture",
    "scene",
    "shogi",
    "calendar",
    "sudoku",
    "draughts",
    "reversi",
]
HELD_OUT_NEGATIVES = {"shogi", "calendar"}
# Grids of other games pass for a xiangqi board most often, so training draws them more.
NEGATIVE_WEIGHTS = {"go": 3.0, "chess": 1.5, "sheet": 1.5, "sudoku": 2.0, "draughts": 1.5, "reversi": 1.5}
SHOGI = "王玉飛角金銀桂香歩と龍馬"
CHESS = "♔♕♖♗♘♙♚♛♜♝♞♟"


def draw_chess(rng, d, box, pieces=True):
    x0, y0, x1, y1 = box
    n = 8
    sx, sy = (x1 - x0) / n, (y1 - y0) / n
    light = styles.hsv_colour(rng, (0, 360), (0, 0.3), (0.75, 1))
    dark = styles.hsv_colour(rng, (0, 360), (0.2, 0.7), (0.3, 0.7))
    for i in range(n):
        for j in range(n):
            d.rectangle([x0 + i * sx, y0 + j * sy, x0 + (i + 1) * sx, y0 + (j + 1) * sy], fill=dark if (i + j) % 2 else light)
    if pieces and sx > 6:
        f = styles.font("dejavu-sans", max(6, int(sx * 0.8)))
        for _ in range(int(rng.integers(4, 32))):
            i, j = int(rng.integers(n)), int(rng.integers(n))
            d.text(
                (x0 + (i + 0.5) * sx, y0 + (j + 0.5) * sy),
                CHESS[int(rng.integers(len(CHESS)))],
                fill=(0, 0, 0) if rng.random() < 0.5 else (250, 250, 250),
                font=f,
                anchor="mm",
            )


def draw_go(rng, img, box, side, ink):
    """A go board: 9, 13 or 19 lines on paper or on wood with star points, stones flat or lit."""
    d = ImageDraw.Draw(img)
    n = int(rng.choice([9, 13, 19]))
    if rng.random() < 0.6:  # a wooden go board
        x0, y0, x1, y1 = (int(v) for v in box)
        pad = int((x1 - x0) / (n - 1) * float(rng.uniform(0.4, 1.0)))
        wood = styles.wood_texture(rng, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad, styles.jitter_colour(rng, (220, 180, 110), 30))
        img.paste(wood, (x0 - pad, y0 - pad))
        ink = styles.jitter_colour(rng, (30, 25, 20), 20)
    lw = max(1, int(side / float(rng.uniform(250, 600))))
    lined_grid(d, box, n - 1, n - 1, ink, lw)
    cs, rs = (box[2] - box[0]) / (n - 1), (box[3] - box[1]) / (n - 1)
    stars = {9: (2, 4, 6), 13: (3, 6, 9), 19: (3, 9, 15)}[n]
    for i in stars:
        for j in stars:
            r = max(1.5, cs * 0.1)
            d.ellipse([box[0] + i * cs - r, box[1] + j * rs - r, box[0] + i * cs + r, box[1] + j * rs + r], fill=ink)
    lit = rng.random() < 0.4
    for _ in range(int(rng.integers(0, n * n // 3))):
        i, j = int(rng.integers(n)), int(rng.integers(n))
        cx, cy, r = box[0] + i * cs, box[1] + j * rs, cs * 0.47
        black = rng.random() < 0.5
        if lit and r > 3:
            size = max(4, int(2 * r))
            disc = styles.shaded_disc(size, 0, (60, 60, 60) if black else (235, 235, 230), (0.35, 0.3))
            img.alpha_composite(disc, (int(cx - size / 2), int(cy - size / 2)))
        else:
            d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(20, 20, 20) if black else (245, 245, 245), outline=(0, 0, 0))


def lined_grid(d, box, cols, rows, line, width=1):
    x0, y0, x1, y1 = box
    for i in range(cols + 1):
        x = x0 + (x1 - x0) * i / cols
        d.line([x, y0, x, y1], fill=line, width=width)
    for j in range(rows + 1):
        y = y0 + (y1 - y0) * j / rows
        d.line([x0, y, x1, y], fill=line, width=width)


def negative_canvas(rng, kind, side):
    """A board-free object about side pixels wide: other games' boards, grids, text, user interfaces, textures."""
    w = int(side)
    h = (
        int(side * float(rng.uniform(0.7, 1.4)))
        if kind not in ("chess", "go", "shogi", "sudoku", "draughts", "reversi")
        else int(side * float(rng.uniform(0.95, 1.12)))
    )
    bg = (
        styles.hsv_colour(rng, (0, 360), (0, 0.4), (0.6, 1.0))
        if rng.random() < 0.8
        else styles.hsv_colour(rng, (0, 360), (0, 0.5), (0.05, 0.3))
    )
    ink = (30, 30, 30) if styles.luminance(bg) > 128 else (220, 220, 220)
    if kind == "texture":
        img = (
            thumbnail(rng, w, h)
            if rng.random() < 0.5
            else styles.wood_texture(rng, w, h, styles.jitter_colour(rng, (150, 110, 75), 60))
        )
        return img.convert("RGBA")
    img = Image.new("RGBA", (w, h), bg + (255,))
    d = ImageDraw.Draw(img)
    m = side * float(rng.uniform(0.03, 0.1))
    box = (m, m, w - m, h - m)
    if kind == "chess":
        draw_chess(rng, d, box, rng.random() < 0.7)
    elif kind == "go":
        draw_go(rng, img, box, side, ink)
    elif kind == "shogi":
        lined_grid(d, box, 9, 9, ink, max(1, int(side / 300)))
        cs = (box[2] - box[0]) / 9
        f = styles.font(styles.fonts_for(False)[0], max(6, int(cs * 0.5)))
        for _ in range(int(rng.integers(8, 40))):
            i, j = int(rng.integers(9)), int(rng.integers(9))
            cx, cy = box[0] + (i + 0.5) * cs, box[1] + (j + 0.5) * (box[3] - box[1]) / 9
            a, b = cs * 0.4, cs * 0.45
            d.polygon(
                [(cx, cy - b), (cx + a * 0.8, cy - b * 0.6), (cx + a, cy + b), (cx - a, cy + b), (cx - a * 0.8, cy - b * 0.6)],
                fill=(235, 205, 150),
                outline=(60, 40, 20),
            )
            d.text((cx, cy + b * 0.15), SHOGI[int(rng.integers(len(SHOGI)))], fill=(20, 20, 20), font=f, anchor="mm")
    elif kind == "sudoku":
        lined_grid(d, box, 9, 9, styles.jitter_colour(rng, ink, 60), 1)
        lined_grid(d, box, 3, 3, ink, max(2, int(side / 150)))
        cs = (box[2] - box[0]) / 9
        f = text_font(rng, max(6, int(cs * 0.6)), rng.random() < 0.3)
        for j in range(9):
            for i in range(9):
                if rng.random() < 0.4:
                    d.text(
                        (box[0] + (i + 0.5) * cs, box[1] + (j + 0.5) * (box[3] - box[1]) / 9),
                        str(int(rng.integers(1, 10))),
                        fill=ink,
                        font=f,
                        anchor="mm",
                    )
    elif kind in ("draughts", "reversi"):
        n = 10 if kind == "draughts" and rng.random() < 0.6 else 8
        cs, rs = (box[2] - box[0]) / n, (box[3] - box[1]) / n
        if kind == "draughts":
            light, dark = styles.jitter_colour(rng, (235, 215, 180), 20), styles.jitter_colour(rng, (120, 80, 50), 40)
            for i in range(n):
                for j in range(n):
                    cell = [box[0] + i * cs, box[1] + j * rs, box[0] + (i + 1) * cs, box[1] + (j + 1) * rs]
                    d.rectangle(cell, fill=dark if (i + j) % 2 else light)
        else:
            d.rectangle(box, fill=styles.jitter_colour(rng, (30, 120, 60), 30))
            lined_grid(d, box, n, n, (10, 40, 20), max(1, int(side / 300)))
        colours = [(20, 20, 20), (245, 245, 240)] if rng.random() < 0.7 else [(200, 30, 30), (245, 245, 240)]
        for _ in range(int(rng.integers(4, n * n // 2))):
            i, j = int(rng.integers(n)), int(rng.integers(n))
            if kind == "draughts" and (i + j) % 2 == 0:
                continue
            cx, cy, r = box[0] + (i + 0.5) * cs, box[1] + (j + 0.5) * rs, cs * 0.4
            c = colours[int(rng.integers(2))]
            d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=c, outline=(0, 0, 0) if rng.random() < 0.7 else None)
            if kind == "draughts" and rng.random() < 0.3:
                d.ellipse(
                    [cx - r * 0.6, cy - r * 0.6, cx + r * 0.6, cy + r * 0.6], outline=(128, 128, 128), width=max(1, int(r / 8))
                )
    elif kind in ("sheet", "calendar", "table"):
        cols = int(rng.integers(4, 14)) if kind != "calendar" else 7
        rows = int(rng.integers(5, 30)) if kind != "calendar" else int(rng.integers(5, 7))
        top = box[1] + (side * 0.1 if kind == "calendar" else 0)
        if kind == "sheet":
            d.rectangle([box[0], top, box[2], top + (box[3] - top) / rows], fill=styles.jitter_colour(rng, (220, 220, 225), 15))
        if kind == "table":
            for j in range(rows + 1):
                y = top + (box[3] - top) * j / rows
                d.line([box[0], y, box[2], y], fill=ink, width=1)
        else:
            lined_grid(d, (box[0], top, box[2], box[3]), cols, rows, styles.jitter_colour(rng, ink, 60), 1)
        ch = (box[3] - top) / rows
        f = text_font(rng, max(6, int(ch * 0.5)), rng.random() < 0.3)
        for j in range(rows):
            for i in range(cols):
                if rng.random() < 0.7:
                    txt = (
                        str(int(rng.integers(1, 32)))
                        if kind == "calendar"
                        else (str(int(rng.integers(0, 9999))) if rng.random() < 0.6 else words(rng, 1))
                    )
                    d.text((box[0] + (box[2] - box[0]) * i / cols + 3, top + ch * j + ch * 0.2), txt, fill=ink, font=f)
        if kind == "calendar":
            d.text((box[0], box[1]), words(rng, 2), fill=ink, font=text_font(rng, int(side * 0.06)))
    elif kind in ("text-cjk", "text-latin"):
        text_block(rng, d, box, ink, max(8, side / float(rng.uniform(18, 50))), cjk=kind == "text-cjk")
    elif kind == "settings":
        y = box[1]
        fs = max(8, int(side / float(rng.uniform(20, 40))))
        while y < box[3] - fs * 2:
            d.text((box[0], y), words(rng, int(rng.integers(1, 5))), fill=ink, font=text_font(rng, fs))
            on = rng.random() < 0.5
            d.rounded_rectangle(
                [box[2] - fs * 3, y, box[2], y + fs * 1.3], radius=fs // 2, fill=(50, 120, 220) if on else (180, 180, 180)
            )
            y += fs * float(rng.uniform(2, 3.2))
            if rng.random() < 0.3:
                d.line([box[0], y - fs * 0.5, box[2], y - fs * 0.5], fill=styles.jitter_colour(rng, ink, 60))
    else:  # scene: a desk or screen with clutter only
        return (desk_background(rng, w, h, True) if rng.random() < 0.5 else ui_background(rng, w, h, True)).convert("RGBA")
    return img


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
    """Geometry, degradation and surroundings of one picture."""
    u = rng.uniform
    p = dict(
        rot=0.0,
        tilt=0.0,
        persp=0.0,
        blur=0.0,
        noise=0.0,
        jpeg=None,
        light=0.0,
        clutter=False,
        scene="ui",
        fill=float(u(0.6, 0.98)),
        flip=None,
        art=None,
    )
    if difficulty in ("clean", "own"):
        p.update(art=True if difficulty == "own" else None, flip=False if difficulty == "own" else None)
    elif difficulty == "flipped":
        p.update(flip=True)
    elif difficulty == "window":
        p.update(scene="window", fill=float(u(0.35, 0.75)))
    elif difficulty == "photo":
        p.update(
            rot=float(u(-10, 10)),
            tilt=float(u(5, 25)),
            persp=float(u(0, 0.03)),
            scene="desk" if rng.random() < 0.6 else "ui",
            blur=float(u(0.5, 2.0)),
            noise=float(u(2, 8)),
            jpeg=int(rng.integers(40, 71)),
            light=float(u(0.05, 0.3)),
        )
    else:  # training: everything, continuously
        photo = rng.random() < 0.45
        k = rng.random()
        p.update(
            rot=float(u(-12, 12)) if photo else (float(u(-2, 2)) if rng.random() < 0.3 else 0.0),
            tilt=float(u(0, 28)) if photo and rng.random() < 0.7 else 0.0,
            persp=float(u(0, 0.1)) if photo else 0.0,
            blur=float(u(0, 2.2)) if rng.random() < 0.45 else 0.0,
            noise=float(u(0, 10)) if rng.random() < 0.45 else 0.0,
            jpeg=int(rng.integers(20, 96)) if rng.random() < 0.5 else None,
            light=float(u(0, 0.35)) if photo else 0.0,
            clutter=rng.random() < 0.3,
            scene="desk" if photo and rng.random() < 0.7 else ("window" if k < 0.4 else "ui"),
            fill=float(u(0.3, 0.98)),
        )
    return p


def tilt_points(pts, angle, axis, focal):
    """Points of a flat picture centred at 0 seen turned by angle (degrees) about an in-plane axis."""
    ca, sa = math.cos(axis), math.sin(axis)
    u = pts[:, 0] * ca + pts[:, 1] * sa
    v = -pts[:, 0] * sa + pts[:, 1] * ca
    t = math.radians(angle)
    z = v * math.sin(t)
    v = v * math.cos(t)
    f = focal / (focal + z)
    u, v = u * f, v * f
    return np.stack([u * ca - v * sa, u * sa + v * ca], axis=1)


def background(rng, p, W, H, board, held_out):
    clutter = p["clutter"] or (not board and rng.random() < 0.5)
    if p["scene"] == "desk":
        return desk_background(rng, W, H, clutter)
    if p["scene"] == "window":
        # The web page is a held-out scene: drawn only around held-out boards.
        return window_background(rng, W, H, clutter, webpage=held_out)
    return ui_background(rng, W, H, clutter)


def render_scene(seed, difficulty="train", held_out=False, board=True, negative=None):
    """difficulty: "train", one of DIFFICULTIES or "own"; without a board, negative names the board-free kind."""
    rng = np.random.default_rng(seed)
    p = params(rng, difficulty)
    W = int(rng.integers(420, 1601)) if rng.random() < 0.25 else int(rng.integers(360, 1000))
    H = int(np.clip(W * float(rng.uniform(0.55, 1.8)), 320, 1600))
    bg = background(rng, p, W, H, board, held_out)
    if board:
        # Board size: its grid fills a share of the smaller side of the picture.
        grid_h_target = min(W / 8 * 9, H) * p["fill"] * 0.82
        grid_w = max(60.0, min(grid_h_target / 9 * 8 / 1.02, 900.0))
        canvas, bc, labels, style = compose_board(rng, held_out, grid_w, p["art"], p["flip"])
        gc = np.array(bc.corners())
    else:
        kinds = [k for k in NEGATIVES if (k in HELD_OUT_NEGATIVES) == held_out]
        if not negative:
            w = np.array([NEGATIVE_WEIGHTS.get(k, 1.0) for k in kinds])
            negative = kinds[int(rng.choice(len(kinds), p=w / w.sum()))]
        canvas = negative_canvas(rng, negative, min(W, H) * float(rng.uniform(0.4, 0.98)))
        labels, style = None, f"none-{negative}"
        cw, ch = canvas.size
        gc = np.array([[0, 0], [cw, 0], [0, ch], [cw, ch]], dtype=np.float64)
    cw, ch = canvas.size
    # Destination: rectangle centred somewhere in the picture, rotated, tilted, with perspective jitter.
    scale = 1.0
    src = np.array([[0, 0], [cw, 0], [0, ch], [cw, ch]], dtype=np.float64)
    axis = float(rng.uniform(0, 2 * math.pi))
    for _ in range(20):
        ang = math.radians(p["rot"])
        rot = np.array([[math.cos(ang), -math.sin(ang)], [math.sin(ang), math.cos(ang)]])
        centre = np.array([cw / 2, ch / 2])
        dst = (src - centre) * scale @ rot.T
        if p["tilt"]:
            dst = tilt_points(dst, p["tilt"], axis, 1.6 * max(cw, ch) * scale)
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
    if not board:
        return dict(image=np.asarray(img), corners=None, labels=None, style=style, difficulty="no_board")
    corners = apply_h(Hm, gc)
    return dict(image=np.asarray(img), corners=corners, labels=labels, style=style, difficulty=difficulty)
