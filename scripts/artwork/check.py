"""Checks the drawn artwork against what the page relies on, and prints a JSON
report: {"files": {path: [width, height]}, "problems": [text, ...]}.

- every board image is 1044 x 1181, its grid lines pass exactly through the
  registered grid points, and the river carries an inscription exactly when
  the skin says so;
- every piece image is 180 x 180, opaque inside its centred disc and fully
  transparent outside it;
- the wood texture, the sounds and the font subset are what the page loads.
"""
import json
import math
import os
import sys
import wave

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import skins  # noqa: E402

ASSETS = os.path.join(HERE, "..", "..", "assets")
GX0, GY0, GX1, GY1 = skins.GRID
CX = (GX1 - GX0) / 8
CY = (GY1 - GY0) / 9
# A line's centre may sit this far from the registered point (antialiasing
# and carved highlights shift the darkest pixel a little).
LINE_TOLERANCE = 1.5


def px(c):
    return GX0 + c * CX


def py(r):
    return GY0 + r * CY


def line_centre(lum, fixed, centre, horizontal, reach=7):
    """Position of the strongest line across a profile perpendicular to a
    line, sampled around `centre`."""
    lo, hi = math.floor(centre - reach), math.ceil(centre + reach)
    values = []
    for v in range(lo, hi + 1):
        values.append(lum.getpixel((fixed, v) if horizontal else (v, fixed)))
    ordered = sorted(values)
    median = ordered[len(ordered) // 2]
    dev = [abs(v - median) for v in values]
    peak = max(dev)
    if peak < 25:
        return None
    # Centre of mass of the strongest part, for sub-pixel accuracy.
    pts = [(lo + i, d) for i, d in enumerate(dev) if d >= peak * 0.6]
    total = sum(d for _, d in pts)
    return sum(p * d for p, d in pts) / total


def check_board(b, problems):
    path = os.path.join(ASSETS, b["path"])
    img = Image.open(path)
    if img.size != skins.BOARD_SIZE:
        problems.append(f"{b['path']}: size {img.size}, expected {skins.BOARD_SIZE}")
        return img.size
    lum = img.convert("L")
    misses = []
    # Horizontal lines, sampled halfway between points (clear of flower marks).
    for r in range(10):
        for c in range(8):
            x = round((px(c) + px(c + 1)) / 2)
            got = line_centre(lum, x, py(r), horizontal=True)
            if got is None or abs(got - py(r)) > LINE_TOLERANCE:
                misses.append(f"row {r} between cols {c}-{c + 1}: line at {got}, expected {py(r):.2f}")
    # Vertical lines, except across the river where inner files stop.
    for c in range(9):
        for r in range(9):
            if r == 4 and c not in (0, 8):
                continue
            y = round((py(r) + py(r + 1)) / 2)
            got = line_centre(lum, y, px(c), horizontal=False)
            if got is None or abs(got - px(c)) > LINE_TOLERANCE:
                misses.append(f"col {c} between rows {r}-{r + 1}: line at {got}, expected {px(c):.2f}")
    if misses:
        problems.append(f"{b['path']}: grid lines off their points: " + "; ".join(misses[:4]))
    # The river: ink in the inscription's place only when the skin has one.
    x0, x1 = round(px(1)), round(px(4))
    y0, y1 = round(py(4) + CY * 0.2), round(py(5) - CY * 0.2)
    band = lum.crop((x0, y0, x1, y1))
    hist = band.histogram()
    n = sum(hist)
    values = sorted(band.getdata())
    median = values[n // 2]
    ink = sum(1 for v in band.getdata() if abs(v - median) > 45) / n
    if b["riverText"] and ink < 0.02:
        problems.append(f"{b['path']}: no river inscription, but the skin says it has one")
    if not b["riverText"] and ink > 0.005:
        problems.append(f"{b['path']}: writing in the river, but the skin says it has none")
    return img.size


_MASKS = []


def disc_masks():
    """Pixels clearly outside the disc, and pixels clearly inside it."""
    if not _MASKS:
        size = skins.PIECE_SIZE
        c = size / 2
        r = size * skins.DISC_RATIO / 2
        outside = Image.new("L", (size, size), 0)
        inside = Image.new("L", (size, size), 0)
        for y in range(size):
            for x in range(size):
                d = math.hypot(x + 0.5 - c, y + 0.5 - c)
                if d > r + 1.0:
                    outside.putpixel((x, y), 255)
                elif d < r - 1.5:
                    inside.putpixel((x, y), 255)
        _MASKS.extend([outside, inside])
    return _MASKS


def check_piece(rel, problems):
    img = Image.open(os.path.join(ASSETS, rel))
    if img.size != (skins.PIECE_SIZE, skins.PIECE_SIZE):
        problems.append(f"{rel}: size {img.size}")
        return img.size
    alpha = img.convert("RGBA").getchannel("A")
    outside_mask, inside_mask = disc_masks()
    # Any alpha outside the disc, or any transparency inside it, is a fault.
    outside = ImageChops.multiply(alpha, outside_mask)
    inside = ImageChops.multiply(ImageChops.invert(alpha), inside_mask)
    if outside.getbbox():
        problems.append(f"{rel}: visible pixels outside the disc, around {outside.getbbox()}")
    if inside.getbbox():
        problems.append(f"{rel}: see-through pixels inside the disc, around {inside.getbbox()}")
    return img.size


def relative_luminance(rgb):
    def lin(c):
        v = c / 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

    return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2])


def texture_tones(img):
    """The darkest and the lightest pixel of a texture (by relative luminance),
    the colours that texts on it must stand out from."""
    pixels = list(img.convert("RGB").getdata())
    darkest = min(pixels, key=relative_luminance)
    lightest = max(pixels, key=relative_luminance)
    return {"darkest": list(darkest), "lightest": list(lightest)}


def main():
    problems = []
    files = {}
    for b in skins.BOARDS:
        if not os.path.exists(os.path.join(ASSETS, b["path"])):
            problems.append(f"{b['path']}: missing")
            continue
        files[b["path"]] = list(check_board(b, problems))
    for _, _, _, rel in skins.piece_files():
        if not os.path.exists(os.path.join(ASSETS, rel)):
            problems.append(f"{rel}: missing")
            continue
        files[rel] = list(check_piece(rel, problems))
    for _, rel, size in skins.thumb_files():
        if not os.path.exists(os.path.join(ASSETS, rel)):
            problems.append(f"{rel}: missing")
            continue
        files[rel] = list(Image.open(os.path.join(ASSETS, rel)).size)
    wood = skins.WOOD_OAK
    img = Image.open(os.path.join(ASSETS, wood["path"]))
    files[wood["path"]] = list(img.size)
    if img.format != "JPEG" or img.size != wood["size"]:
        problems.append(f"{wood['path']}: {img.format} {img.size}, expected JPEG {wood['size']}")
    wood_tones = texture_tones(img)
    for kind, rel in skins.SOUNDS.items():
        with wave.open(os.path.join(ASSETS, rel)) as w:
            seconds = w.getnframes() / w.getframerate()
            files[rel] = [w.getnchannels(), w.getframerate()]
            if not 0.05 <= seconds <= 1.5:
                problems.append(f"{rel}: {seconds:.2f} s long")
    from fontTools.ttLib import TTFont

    font = TTFont(os.path.join(ASSETS, skins.CJK_FONT["path"]))
    cmap = font.getBestCmap()
    missing = [ch for ch in "將軍勝死" if ord(ch) not in cmap]
    if missing:
        problems.append(f"{skins.CJK_FONT['path']}: no glyphs for {''.join(missing)}")
    files[skins.CJK_FONT["path"]] = [len(cmap), 0]
    json.dump(
        {
            "files": files,
            "problems": problems,
            "riverText": {b["id"]: b["riverText"] for b in skins.BOARDS},
            "woodTones": wood_tones,
        },
        sys.stdout,
    )


if __name__ == "__main__":
    main()
