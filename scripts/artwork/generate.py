"""Deterministic generator of the page's artwork.

Everything is drawn from code with fixed seeds, Debian's Pillow and the Noto
CJK fonts, so two machines with the same packages produce the same files.
Outputs (all under assets/, none of them committed):
  images/board-skins/...      37 boards, 1044 x 1181 WebP
  images/piece-skins/<id>/pieces/<side>_<piece>.webp   24 sets x 14, 180 x 180
  images/**/*-thumb.webp      picker copies: 128 x 145 boards, 64 x 64 kings
  images/wood-oak.jpg         720 x 1280 table texture
  sounds/{move,capture,check,checkmate}.wav
  fonts/cjk/corvessa-cjk-serif.otf   subset for the page's CJK words
"""
import functools
import hashlib
import json
import math
import os
import random
import struct
import sys
import wave
from multiprocessing import Pool

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
STAMP = os.path.join(ASSETS, ".artwork-stamp")

sys.path.insert(0, HERE)
import skins  # noqa: E402  (the skin tables, shared with the checker)

NOTO = "/usr/share/fonts/opentype/noto"
FONT_FILES = {
    "serif-bold": (NOTO + "/NotoSerifCJK-Bold.ttc", 3),
    "serif": (NOTO + "/NotoSerifCJK-Regular.ttc", 3),
    "sans-bold": (NOTO + "/NotoSansCJK-Bold.ttc", 3),
    "sans": (NOTO + "/NotoSansCJK-Regular.ttc", 3),
}

SS = 4  # supersampling factor for anything with edges


@functools.lru_cache(maxsize=None)
def font(kind, size):
    path, index = FONT_FILES[kind]
    return ImageFont.truetype(path, size, index=index, layout_engine=ImageFont.Layout.BASIC)


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# ---------------------------------------------------------------- wood

def noise(rng, w, h):
    return Image.frombytes("L", (w, h), rng.randbytes(w * h))


def wood(w, h, light, dark, seed, vertical=False, rings=5.0, streak=0.45, planks=0, seam_depth=0.25):
    """A wood surface: soft growth rings bent by low-frequency noise, fine
    streaks along the grain, optional plank seams `seam_depth` of the way
    from the dark tone to black."""
    rng = random.Random(seed)
    if vertical:
        w, h = h, w
    # Grain runs along x: values change slowly along x, quickly along y.
    warp = noise(rng, 5, 9).resize((w, h), Image.BICUBIC)
    figure = noise(rng, 7, 40).resize((w, h), Image.BICUBIC)
    base = ImageChops.add(warp.point(lambda v: v // 2), figure.point(lambda v: v // 2))
    lut = [round(127.5 + 127.5 * math.sin(v / 255 * 2 * math.pi * rings)) for v in range(256)]
    ring = base.point(lut).filter(ImageFilter.GaussianBlur(1.2))
    fine = noise(rng, max(2, w // 90), h // 2).resize((w, h), Image.BICUBIC)
    fine = ImageOps.autocontrast(fine, cutoff=2)
    tone = Image.blend(ring, fine, streak)
    tone = ImageOps.autocontrast(tone, cutoff=1).point(lambda v: round(40 + v * 0.75))
    img = ImageOps.colorize(tone, black=dark, white=light, mid=mix(dark, light, 0.62))
    if planks:
        d = ImageDraw.Draw(img)
        seam = mix(dark, (0, 0, 0), seam_depth)
        step = h / planks
        for i in range(1, planks):
            y = round(i * step + rng.uniform(-step * 0.1, step * 0.1))
            d.line([(0, y), (w, y)], fill=seam, width=2)
            d.line([(0, y + 2), (w, y + 2)], fill=mix(light, dark, 0.3), width=1)
    if vertical:
        img = img.transpose(Image.ROTATE_90)
    return img


# ---------------------------------------------------------------- boards

GX0, GY0, GX1, GY1 = skins.GRID
BW, BH = skins.BOARD_SIZE
CX = (GX1 - GX0) / 8
CY = (GY1 - GY0) / 9


def px(c):
    return GX0 + c * CX


def py(r):
    return GY0 + r * CY


class Mask:
    """A supersampled coverage mask drawn with float coordinates."""

    def __init__(self):
        self.img = Image.new("L", (BW * SS, BH * SS), 0)
        self.d = ImageDraw.Draw(self.img)

    def seg(self, x1, y1, x2, y2, width):
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        # Square caps so that line ends meet at corners without notches.
        ex, ey = dx / length * width / 2, dy / length * width / 2
        pts = [(x1 - ex + nx, y1 - ey + ny), (x2 + ex + nx, y2 + ey + ny),
               (x2 + ex - nx, y2 + ey - ny), (x1 - ex - nx, y1 - ey - ny)]
        self.d.polygon([(x * SS, y * SS) for x, y in pts], fill=255)

    def rect(self, x1, y1, x2, y2, width):
        self.seg(x1, y1, x2, y1, width)
        self.seg(x1, y2, x2, y2, width)
        self.seg(x1, y1, x1, y2, width)
        self.seg(x2, y1, x2, y2, width)

    def dot(self, x, y, r):
        self.d.ellipse([(x - r) * SS, (y - r) * SS, (x + r) * SS, (y + r) * SS], fill=255)

    def text(self, x, y, s, fnt, angle=0):
        # Drawn on a small tile around the text, so turning it stays cheap.
        left, top, right, bottom = fnt.getbbox(s, anchor="mm")
        pad = 4
        w, h = right - left + 2 * pad, bottom - top + 2 * pad
        tile = Image.new("L", (w, h), 0)
        ImageDraw.Draw(tile).text((pad - left, pad - top), s, font=fnt, fill=255, anchor="mm")
        if angle == 180:
            tile = tile.transpose(Image.ROTATE_180)
            left, top = -right, -bottom
        ox, oy = round(x * SS + left - pad), round(y * SS + top - pad)
        region = self.img.crop((ox, oy, ox + w, oy + h))
        self.img.paste(ImageChops.lighter(region, tile), (ox, oy))

    def final(self):
        return self.img.reduce(SS)


def flower(m, c, r, arm, gap, width, style):
    """The small marks around cannon and pawn points."""
    x, y = px(c), py(r)
    for sx in (-1, 1):
        if (c == 0 and sx < 0) or (c == 8 and sx > 0):
            continue
        for sy in (-1, 1):
            cx, cy = x + sx * gap, y + sy * gap
            if style == "corner":
                m.seg(cx, cy, cx + sx * arm, cy, width)
                m.seg(cx, cy, cx, cy + sy * arm, width)
            elif style == "dot":
                m.dot(x + sx * gap * 1.6, y + sy * gap * 1.6, width * 1.3)
            elif style == "tick":
                m.seg(cx, cy, cx + sx * arm * 0.7, cy + sy * arm * 0.7, width)


def grid_mask(s):
    m = Mask()
    w = s["line_width"]
    outer = w * s.get("outer_scale", 1.6)
    for r in range(10):
        m.seg(px(0), py(r), px(8), py(r), outer if r in (0, 9) else w)
    for c in range(9):
        width = outer if c in (0, 8) else w
        if c in (0, 8):
            m.seg(px(c), py(0), px(c), py(9), width)
        else:
            m.seg(px(c), py(0), px(c), py(4), width)
            m.seg(px(c), py(5), px(c), py(9), width)
    for r0 in (0, 7):
        m.seg(px(3), py(r0), px(5), py(r0 + 2), w)
        m.seg(px(5), py(r0), px(3), py(r0 + 2), w)
    if s.get("flowers"):
        arm, gap = CX * 0.17, CX * 0.07
        for c, r in [(1, 2), (7, 2), (1, 7), (7, 7)] + [(c, r) for c in (0, 2, 4, 6, 8) for r in (3, 6)]:
            flower(m, c, r, arm, gap, w * 0.85, s["flowers"])
    return m


def frame_mask(s):
    m = Mask()
    style = s.get("frame", "none")
    w = s["line_width"]
    if style in ("double", "double-round"):
        off = 15 + w
        m.rect(px(0) - off, py(0) - off, px(8) + off, py(9) + off, w * 2.2)
    elif style == "triple":
        for off, ww in ((14, w), (22, w * 0.7)):
            m.rect(px(0) - off, py(0) - off, px(8) + off, py(9) + off, ww)
    elif style == "corners":
        off, arm = 16, CX * 0.6
        for x, sx in ((px(0) - off, 1), (px(8) + off, -1)):
            for y, sy in ((py(0) - off, 1), (py(9) + off, -1)):
                m.seg(x, y, x + sx * arm, y, w * 2)
                m.seg(x, y, x, y + sy * arm, w * 2)
    return m


def river_text_mask(s):
    m = Mask()
    fnt = font(s.get("river_font", "serif-bold"), round(CY * s.get("river_size", 0.5) * SS))
    y = (py(4) + py(5)) / 2
    left, right = s.get("river_words", ("楚 河", "漢 界"))
    m.text((px(1) + px(3)) / 2 + CX * 0.5, y, left, fnt)
    m.text((px(5) + px(7)) / 2 - CX * 0.5, y, right, fnt, angle=180 if s.get("river_turned") else 0)
    return m


def paint(img, mask, colour, opacity=1.0):
    if opacity < 1:
        mask = mask.point(lambda v: round(v * opacity))
    img.paste(Image.new("RGB", img.size, colour), (0, 0), mask)


def draw_board(s):
    light, dark = rgb(s["wood"][0]), rgb(s["wood"][1])
    img = wood(BW, BH, light, dark, s["seed"], vertical=s.get("vertical", False),
               rings=s.get("rings", 5.0), streak=s.get("streak", 0.45), planks=s.get("planks", 0))
    line = rgb(s["line"])
    d = ImageDraw.Draw(img)
    # A darker rim around the playing field, like a board edge.
    border = s.get("border")
    if border:
        bw = border[1]
        edge = Image.new("L", (BW, BH), 0)
        ImageDraw.Draw(edge).rectangle([0, 0, BW - 1, BH - 1], outline=255, width=bw)
        edge = edge.filter(ImageFilter.GaussianBlur(2))
        paint(img, edge, rgb(border[0]), border[2] if len(border) > 2 else 0.85)
    if s.get("river_tint"):
        band = Image.new("L", (BW, BH), 0)
        ImageDraw.Draw(band).rectangle([round(px(0)), round(py(4)), round(px(8)), round(py(5))], fill=255)
        paint(img, band, rgb(s["river_tint"]), s.get("river_tint_opacity", 0.35))
    if s.get("field_tint"):
        field = Image.new("L", (BW, BH), 0)
        ImageDraw.Draw(field).rectangle([round(px(0)), round(py(0)), round(px(8)), round(py(9))], fill=255)
        paint(img, field, rgb(s["field_tint"]), 0.18)
    del d
    frame = frame_mask(s).final()
    grid = grid_mask(s).final()
    lines = ImageChops.lighter(frame, grid)
    if s.get("engraved"):
        # Carved lines: a light lip below-right, the groove itself dark.
        lip = ImageChops.offset(lines, 1, 2)
        paint(img, lip, rgb(s["engraved"]), 0.55)
    if s.get("glow"):
        halo = lines.filter(ImageFilter.GaussianBlur(3))
        paint(img, halo, rgb(s["glow"]), 0.5)
    paint(img, lines, line, s.get("line_opacity", 1.0))
    if s["riverText"]:
        text = river_text_mask(s).final()
        paint(img, text, rgb(s.get("river_ink", s["line"])), s.get("river_opacity", 0.8))
    return img


def board_job(s):
    out = os.path.join(ASSETS, s["path"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    img = draw_board(s)
    img.save(out, "WEBP", quality=82, method=4)
    save_thumb(img, skins.thumb_path(s["path"]), skins.BOARD_THUMB_SIZE)
    return s["path"]


def save_thumb(img, rel, size):
    img.resize(size, Image.LANCZOS).save(os.path.join(ASSETS, rel), "WEBP", quality=85, method=4, exact=False)


# ---------------------------------------------------------------- pieces

PW = skins.PIECE_SIZE
DISC_R = PW * skins.DISC_RATIO / 2


def radial(size, centre, r, inner, outer, steps=24):
    img = Image.new("RGB", size, outer)
    d = ImageDraw.Draw(img)
    for i in range(steps):
        t = i / steps
        rr = r * (1 - t)
        d.ellipse([centre[0] - rr, centre[1] - rr, centre[0] + rr, centre[1] + rr],
                  fill=mix(outer, inner, t))
    return img.filter(ImageFilter.GaussianBlur(r / steps))


def draw_piece(ps, side, piece):
    S = PW * SS
    c = S / 2
    R = DISC_R * SS
    face_lo, face_hi = rgb(ps["face"][0]), rgb(ps["face"][1])
    ink = rgb(ps["red"] if side == "red" else ps["black"])
    # Face: radial shading from a highlight up-left to the edge colour.
    face = radial((S, S), (c - R * 0.25, c - R * 0.3), R * 1.35, face_hi, face_lo)
    if ps.get("grain"):
        g = wood(S, S, face_hi, face_lo, ps["seed"] + (0 if side == "red" else 7),
                 rings=ps["grain"], streak=0.5)
        face = Image.blend(face, g, 0.65)
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    disc = Image.new("L", (S, S), 0)
    ImageDraw.Draw(disc).ellipse([c - R, c - R, c + R, c + R], fill=255)
    img.paste(face, (0, 0), disc)
    # Every mark below is drawn opaque: ImageDraw replaces pixels, so a
    # translucent colour would punch see-through holes into the disc.
    d = ImageDraw.Draw(img)
    rim = rgb(ps.get("rim", ps["face"][0]))
    rim_w = ps.get("rim_width", 0.07) * R
    # Bevel: an outer band darker than the face.
    d.ellipse([c - R, c - R, c + R, c + R], outline=rim + (255,), width=round(rim_w))
    if ps.get("bevel"):
        d.ellipse([c - R + rim_w, c - R + rim_w, c + R - rim_w, c + R - rim_w],
                  outline=mix(face_hi, (255, 255, 255), 0.4) + (255,), width=round(R * 0.02))
    ring = ps.get("ring", "single")
    ring_colour = ink if ps.get("ring_ink", True) else rim
    if ring in ("single", "double"):
        rr = R * 0.8
        d.ellipse([c - rr, c - rr, c + rr, c + rr], outline=ring_colour + (255,), width=round(R * 0.035))
    if ring == "double":
        rr = R * 0.72
        d.ellipse([c - rr, c - rr, c + rr, c + rr], outline=ring_colour + (255,), width=round(R * 0.018))
    if ring == "dashed":
        rr = R * 0.8
        for k in range(36):
            a0 = k * 10
            d.arc([c - rr, c - rr, c + rr, c + rr], a0, a0 + 6, fill=ring_colour + (255,), width=round(R * 0.035))
    if ps.get("seal"):
        # Inverted style: the character sits on a filled disc of the side's colour.
        rr = R * 0.74
        d.ellipse([c - rr, c - rr, c + rr, c + rr], fill=ink + (255,))
        text_colour = face_hi
    else:
        text_colour = ink
    ch = skins.GLYPHS[side][piece]
    fnt = font(ps["font"], round(R * ps.get("glyph", 1.0)))
    if ps.get("carved"):
        d.text((c + R * 0.025, c + R * 0.03), ch, font=fnt, fill=mix(face_hi, (255, 255, 255), 0.55) + (255,), anchor="mm")
    d.text((c, c), ch, font=fnt, fill=text_colour + (255,), anchor="mm")
    # Everything outside the disc is transparent, whatever the style drew.
    alpha = ImageChops.multiply(img.getchannel("A"), disc)
    img.putalpha(alpha)
    small = img.convert("RGBa").reduce(SS).convert("RGBA")
    return small


def piece_job(args):
    ps, side, piece, rel = args
    out = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    img = draw_piece(ps, side, piece)
    img.save(out, "WEBP", quality=90, method=4, exact=False)
    if piece == "Tg":
        save_thumb(img, skins.thumb_path(rel), skins.PIECE_THUMB_SIZE)
    return rel


# ---------------------------------------------------------------- texture

def texture_job(_):
    out = os.path.join(ASSETS, skins.WOOD_OAK["path"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    w, h = skins.WOOD_OAK["size"]
    # Pale oak with shallow seams: body text stays readable over its darkest grain.
    img = wood(w, h, rgb("#f4e2bb"), rgb("#e0c28a"), 9001, vertical=True, rings=6.5, streak=0.5, planks=3,
               seam_depth=0.05)
    img.save(out, "JPEG", quality=86, optimize=True)
    return skins.WOOD_OAK["path"]


# ---------------------------------------------------------------- sounds

RATE = 22050


def synth(kind):
    rng = random.Random({"move": 1, "capture": 2, "check": 3, "checkmate": 4}[kind])
    dur = {"move": 0.12, "capture": 0.2, "check": 0.42, "checkmate": 0.9}[kind]
    n = int(RATE * dur)
    out = [0.0] * n

    def knock(at, gain, pitch):
        # A wooden knock: a filtered noise burst over a quickly decaying tone.
        start = int(at * RATE)
        lp = 0.0
        for i in range(min(n - start, int(RATE * 0.09))):
            t = i / RATE
            env = math.exp(-t * 60)
            lp += (rng.uniform(-1, 1) - lp) * 0.35
            tone = math.sin(2 * math.pi * pitch * t) * math.exp(-t * 45)
            out[start + i] += gain * (0.55 * lp * env + 0.6 * tone)

    def bell(at, gain, freqs, decay):
        start = int(at * RATE)
        for i in range(n - start):
            t = i / RATE
            env = math.exp(-t * decay) * min(1.0, t * 400)
            out[start + i] += gain * env * sum(math.sin(2 * math.pi * f * t) / (k + 1) for k, f in enumerate(freqs))

    if kind == "move":
        knock(0, 0.9, 420)
    elif kind == "capture":
        knock(0, 0.9, 360)
        knock(0.055, 1.0, 300)
    elif kind == "check":
        knock(0, 0.8, 420)
        bell(0.04, 0.35, [880, 1320], 9)
    else:
        knock(0, 0.8, 330)
        bell(0.05, 0.3, [523.25, 659.25, 783.99], 4.5)
        bell(0.25, 0.25, [1046.5], 5)
    peak = max(abs(v) for v in out) or 1
    frames = b"".join(struct.pack("<h", round(v / peak * 0.85 * 32767)) for v in out)
    return frames


def sound_job(kind):
    rel = skins.SOUNDS[kind]
    out = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(synth(kind))
    return rel


# ---------------------------------------------------------------- font

def font_job(_):
    from fontTools import subset
    from fontTools.ttLib import TTCollection

    rel = skins.CJK_FONT["path"]
    out = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    path, index = FONT_FILES["serif-bold"]
    tt = TTCollection(path).fonts[index]
    opts = subset.Options()
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    opts.layout_features = ["*"]
    sub = subset.Subsetter(opts)
    sub.populate(text=skins.CJK_FONT["text"])
    sub.subset(tt)
    # Fixed timestamps so the file is the same on every build.
    tt["head"].created = tt["head"].modified = 0
    tt.recalcTimestamp = False
    tt.save(out)
    return rel


# ---------------------------------------------------------------- driver

def sources_hash():
    h = hashlib.sha256()
    for name in sorted(os.listdir(HERE)):
        if name.endswith(".py"):
            with open(os.path.join(HERE, name), "rb") as f:
                h.update(name.encode() + b"\0" + f.read())
    import PIL
    h.update(PIL.__version__.encode())
    for path, _ in FONT_FILES.values():
        st = os.stat(path)
        h.update(f"{path}:{st.st_size}".encode())
    return h.hexdigest()


def all_outputs():
    return [s["path"] for s in skins.BOARDS] + [p[3] for p in skins.piece_files()] + [t[1] for t in skins.thumb_files()] + [
        skins.WOOD_OAK["path"], skins.CJK_FONT["path"]] + list(skins.SOUNDS.values())


def main():
    force = "--force" in sys.argv
    digest = sources_hash()
    if not force and os.path.exists(STAMP):
        with open(STAMP) as f:
            if f.read().strip() == digest and all(os.path.exists(os.path.join(ASSETS, p)) for p in all_outputs()):
                print("artwork: up to date")
                return
    jobs = [(board_job, s) for s in skins.BOARDS] + [(piece_job, p) for p in skins.piece_files()] + [
        (texture_job, None), (font_job, None)] + [(sound_job, k) for k in skins.SOUNDS]
    # Boards are the slow jobs: start them first so the pool finishes evenly.
    with Pool(os.cpu_count() or 2) as pool:
        results = [pool.apply_async(fn, (arg,)) for fn, arg in jobs]
        done = [r.get() for r in results]
    with open(STAMP, "w") as f:
        f.write(digest + "\n")
    print(f"artwork: drew {len(done)} files")


if __name__ == "__main__":
    main()
