"""The skin tables: which files exist, their sizes and how each one looks.

The page's registry (web/board/skinCatalog.ts) lists the same ids and paths;
the artwork check compares the two.
"""

BOARD_SIZE = (1044, 1181)
# First and last grid point of every board image, in image pixels.
GRID = (70.14, 71.82, 976.71, 1112.18)
PIECE_SIZE = 180
DISC_RATIO = 0.7666666666666667

WOOD_OAK = {"path": "images/wood-oak.jpg", "size": (720, 1280)}
SOUNDS = {k: f"sounds/{k}.wav" for k in ("move", "capture", "check", "checkmate")}
# Words the page writes in CJK: the check banner, the victory badge and the
# piece glyphs some screens draw as text.
CJK_FONT = {"path": "fonts/cjk/corvessa-cjk-serif.otf",
            "text": "將軍勝死帥仕相傌俥炮兵士象馬車砲卒楚河漢界·"}

GLYPHS = {
    "red": {"Tg": "帥", "S": "仕", "T": "相", "M": "傌", "X": "俥", "P": "炮", "C": "兵"},
    "black": {"Tg": "將", "S": "士", "T": "象", "M": "馬", "X": "車", "P": "砲", "C": "卒"},
}
PIECE_FILES = {"Tg": "king", "S": "shi", "T": "elephant", "M": "knight", "X": "rook", "P": "cannon", "C": "pawn"}

# Wood tones: (light, dark).
W = {
    "maple": ("#f3dcaa", "#d6aa68"),
    "oak": ("#e8c68c", "#b48448"),
    "birch": ("#f7e9c8", "#dcc08a"),
    "cherry": ("#dc9e70", "#a45a34"),
    "walnut": ("#9a6a42", "#5a3520"),
    "teak": ("#cf9352", "#8e5a2a"),
    "mahogany": ("#b0583e", "#6e2a1c"),
    "ash": ("#dcd2bd", "#a8977a"),
    "bamboo": ("#efd684", "#c49e45"),
    "rosewood": ("#84402e", "#4a1e14"),
    "ebony": ("#57463a", "#2a1e16"),
    "pine": ("#f8e5b8", "#e3bb72"),
    "cedar": ("#e0966a", "#ad623a"),
    "olive": ("#d3cd9c", "#9a9566"),
    "ivory": ("#f6eedb", "#e2d2ae"),
    "honey": ("#f0c878", "#c88c3c"),
}

DARK_LINE = "#3a2410"
INK = "#1b1410"
RED_INK = "#8a1f14"
CREAM = "#f1dfb4"
GOLD = "#e8c36a"

# Hand-tuned looks; the index is the board number where it applies.
_LOOKS = [
    # 1..10
    dict(wood=W["maple"], line=DARK_LINE, line_width=2.6, frame="double", flowers="corner", border=("#6a3c18", 22)),
    dict(wood=W["pine"], line="#4a2c12", line_width=2.2, frame="none", flowers="corner", river_tint="#c9a060"),
    dict(wood=W["oak"], line=INK, line_width=2.8, frame="double", flowers="corner", border=("#5a3014", 18)),
    dict(wood=W["birch"], line="#5a3814", line_width=2.0, frame="triple", flowers="dot", river_tint="#b8d0d8", river_tint_opacity=0.3),
    dict(wood=W["cherry"], line="#2a1208", line_width=3.0, frame="double", flowers="corner", border=("#3a1808", 26), vertical=True),
    dict(wood=W["ivory"], line="#6a4a2a", line_width=1.8, frame="corners", flowers="tick", border=("#b08850", 14, 0.6)),
    dict(wood=W["teak"], line=INK, line_width=3.2, frame="double", flowers="corner", river_ink=RED_INK, river_font="serif-bold"),
    dict(wood=W["walnut"], line=CREAM, line_width=2.6, frame="double", flowers="corner", river_ink=GOLD, border=("#2a160a", 24)),
    dict(wood=W["bamboo"], line="#3c2a0c", line_width=2.4, frame="none", flowers="dot", vertical=True, planks=5, river_font="sans-bold"),
    dict(wood=W["mahogany"], line=GOLD, line_width=2.8, frame="triple", flowers="corner", border=("#3a140a", 20), river_ink=GOLD),
    # 11..20
    dict(wood=W["ash"], line="#2c2c2c", line_width=2.2, frame="double", flowers="corner", river_font="serif", river_tint="#9aa0a8", river_tint_opacity=0.25),
    dict(wood=W["honey"], line="#5a2a0a", line_width=3.4, frame="corners", flowers="corner", engraved="#fff0c8", border=("#8a5220", 16)),
    dict(wood=W["rosewood"], line="#f4e2bc", line_width=2.2, frame="double", flowers="dot", river_ink="#f4e2bc", glow="#2a0c04"),
    dict(wood=W["cedar"], line="#2a1206", line_width=2.6, frame="none", flowers="tick", planks=7, river_turned=True),
    dict(wood=W["olive"], line="#2c3418", line_width=2.4, frame="double", flowers="corner", river_font="sans-bold", river_ink="#2c3418"),
    dict(wood=W["ebony"], line=GOLD, line_width=2.4, frame="triple", flowers="corner", river_ink=GOLD, border=("#120a06", 28)),
    dict(wood=W["maple"], line=RED_INK, line_width=2.4, frame="double", flowers="corner", river_ink=RED_INK, vertical=True),
    dict(wood=W["oak"], line="#2a1a0a", line_width=4.0, outer_scale=1.4, frame="none", flowers="corner", planks=4, river_size=0.56),
    dict(wood=W["birch"], line="#1c3c5a", line_width=2.0, frame="double", flowers="dot", river_ink="#1c3c5a", river_font="serif"),
    dict(wood=W["teak"], line="#2a1808", line_width=2.8, frame="corners", flowers="tick", engraved="#f6d49a", river_turned=True),
    # 21..30
    dict(wood=W["pine"], line="#6a2a10", line_width=2.2, frame="triple", flowers="corner", river_tint="#d8b070", river_ink="#6a2a10"),
    dict(wood=W["cherry"], line="#f6e0c0", line_width=2.4, frame="double", flowers="corner", river_ink="#f6e0c0", glow="#4a1a08", border=("#4a1a08", 20)),
    dict(wood=W["walnut"], line="#1a0e06", line_width=3.0, frame="double", flowers="corner", engraved="#c89868", river_ink="#1a0e06"),
    dict(wood=W["honey"], line=INK, line_width=2.0, frame="none", flowers="dot", river_font="sans-bold", river_size=0.46),
    dict(wood=W["ash"], line="#4a2e14", line_width=2.8, frame="corners", flowers="corner", vertical=True, planks=6),
    dict(wood=W["bamboo"], line="#5a1a0a", line_width=2.6, frame="triple", flowers="tick", river_ink="#5a1a0a", river_turned=True),
    dict(wood=W["mahogany"], line="#f8e8c8", line_width=2.0, frame="corners", flowers="dot", river_ink="#f8e8c8", river_font="serif"),
    dict(wood=W["ivory"], line=INK, line_width=3.0, frame="double", flowers="corner", river_ink=RED_INK, field_tint="#f0d8a0"),
    dict(wood=W["cedar"], line="#f4e4c0", line_width=2.6, frame="double", flowers="corner", river_ink="#f4e4c0", border=("#5a240c", 22)),
    dict(wood=W["olive"], line="#3a2a10", line_width=2.2, frame="triple", flowers="corner", vertical=True, river_font="sans"),
    # 31..35
    dict(wood=W["rosewood"], line=GOLD, line_width=3.2, frame="double", flowers="corner", river_ink=GOLD, border=("#1e0804", 30)),
    dict(wood=W["maple"], line="#2a2a2a", line_width=1.8, frame="none", flowers="dot", river_font="serif", river_size=0.44, planks=8),
    dict(wood=W["oak"], line=RED_INK, line_width=2.8, frame="corners", flowers="corner", river_ink=RED_INK, engraved="#f8e0b0"),
    dict(wood=W["teak"], line="#fbe9c4", line_width=2.4, frame="triple", flowers="tick", river_ink="#fbe9c4", glow="#3a1c08"),
    dict(wood=W["birch"], line="#3a1e0a", line_width=3.6, outer_scale=1.3, frame="double", flowers="corner", border=("#7a4a22", 18), river_turned=True),
]


def _board_list():
    boards = []
    for n in range(1, 36):
        if n == 25:
            continue
        look = dict(_LOOKS[n - 1])
        look.update(id=f"pc-board-{n}", riverText=not (2 <= n <= 6),
                    path=f"images/board-skins/pc-skins-v1/pc-board-{n}.webp", seed=1000 + n)
        look.setdefault("rings", 3.5 + (n * 7 % 5))
        look.setdefault("streak", 0.35 + (n % 4) * 0.08)
        boards.append(look)
    boards.append(dict(id="engraved-wood", riverText=True, path="images/board-skins/engraved-wood/board.webp", seed=2001,
                       wood=("#c48a4e", "#7a4a22"), line="#3a1a08", line_width=3.4, engraved="#f2c890",
                       frame="double", flowers="corner", border=("#2e1406", 26), rings=7, streak=0.55,
                       river_ink="#3a1a08", river_size=0.58))
    boards.append(dict(id="shark-light-wood", riverText=True, path="images/board-skins/shark-v1/shark-light-wood/board.webp",
                       seed=2002, wood=("#f6e2b6", "#dcb274"), line="#6a4420", line_width=2.0, frame="none",
                       flowers="corner", rings=3, streak=0.6, river_font="sans-bold", river_ink="#8a6238",
                       river_opacity=0.6))
    boards.append(dict(id="shark-dark-wood", riverText=True, path="images/board-skins/shark-v1/shark-dark-wood/board.webp",
                       seed=2003, wood=("#7a5232", "#3e2412"), line="#e8d2a4", line_width=2.2, frame="none",
                       flowers="corner", rings=3, streak=0.6, river_font="sans-bold", river_ink="#e8d2a4",
                       river_opacity=0.55))
    return boards


BOARDS = _board_list()

# Piece looks: face (edge, highlight), rim, inks, font and ornaments.
_PIECES = [
    dict(face=("#e6c88e", "#fbf0d6"), rim="#b0844a", red="#b8241a", black="#1c1c1c", font="serif-bold", ring="single"),
    dict(face=("#d8b070", "#f4e2b6"), rim="#8a5a26", red="#c02a1e", black="#202020", font="sans-bold", ring="double", bevel=True),
    dict(face=("#efe2c4", "#fffaf0"), rim="#c4a878", red="#a8201a", black="#2a2a2a", font="serif-bold", ring="double"),
    dict(face=("#c8965a", "#ecc890"), rim="#6a3e18", red="#a01c12", black="#1a1208", font="serif-bold", ring="single", grain=4, seed=11),
    dict(face=("#f2e6cc", "#ffffff"), rim="#b8b0a0", red="#c8321e", black="#1e2a3a", font="sans-bold", ring="dashed"),
    dict(face=("#e0c090", "#f8e8c8"), rim="#9a6a32", red="#b02a20", black="#103a24", font="serif-bold", ring="double", bevel=True),
    dict(face=("#e8d4a8", "#fcf4e0"), rim="#a07a40", red="#c4352b", black="#1c1c1c", font="serif-bold", ring="single", glyph=1.08),
    dict(face=("#a87040", "#d8a466"), rim="#4a2810", red="#8e1a10", black="#120a04", font="serif-bold", ring="single", carved=True, grain=5, seed=13),
    dict(face=("#f0d8a8", "#fff4dc"), rim="#c49a5a", red="#c4352b", black="#1c1c1c", font="serif-bold", ring="none", seal=True),
    dict(face=("#e4c690", "#faebc8"), rim="#a87438", red="#c4352b", black="#1c1c1c", font="serif-bold", ring="double", bevel=True),
    dict(face=("#d6c4a0", "#f2e8d2"), rim="#8a7656", red="#9a2418", black="#2a2418", font="sans-bold", ring="single", glyph=0.94),
    dict(face=("#ead6b0", "#fff8ea"), rim="#b08a58", red="#d0402a", black="#243046", font="serif-bold", ring="dashed", bevel=True),
    dict(face=("#bfa27a", "#e6d2ac"), rim="#5a4226", red="#9c1e16", black="#161616", font="sans-bold", ring="double", carved=True),
    dict(face=("#f4e4c0", "#fffbee"), rim="#d2b27a", red="#b8241a", black="#1c1c1c", font="sans-bold", ring="none", seal=True),
    dict(face=("#dcb87c", "#f6deac"), rim="#7a4e1e", red="#b8301c", black="#28180a", font="serif-bold", ring="single", grain=3, seed=17, bevel=True),
    dict(face=("#e8dcc4", "#faf6ee"), rim="#9c9482", red="#c0281c", black="#0c3a3a", font="serif-bold", ring="double", glyph=1.08),
    dict(face=("#d2a468", "#f0cc92"), rim="#6e4218", red="#a4201a", black="#1c1c1c", font="sans-bold", ring="single", carved=True),
    dict(face=("#f6ecd6", "#ffffff"), rim="#c8b896", red="#d23a26", black="#2c2c2c", font="serif-bold", ring="single", rim_width=0.12),
    dict(face=("#c4905a", "#e8be86"), rim="#5a3010", red="#9a1a12", black="#1a0e04", font="serif-bold", ring="double", grain=6, seed=19),
    dict(face=("#e2ceaa", "#f8ecd6"), rim="#a8865a", red="#b42c20", black="#1c1c1c", font="sans-bold", ring="dashed"),
    dict(face=("#eedcb4", "#fff6e2"), rim="#b8945c", red="#c4352b", black="#1c1c1c", font="serif-bold", ring="single", rim_width=0.1, bevel=True),
]


def _piece_list():
    sets = []
    looks = iter(_PIECES)
    for n in range(1, 23):
        if n == 20:
            continue
        look = dict(next(looks))
        look.update(id=f"pc-piece-{n}", seed=look.get("seed", 100 + n))
        sets.append(look)
    sets.append(dict(id="engraved-wood", face=("#9a6434", "#c8915a"), rim="#3e200a", red="#7a140c", black="#140a04",
                     font="serif-bold", ring="single", carved=True, grain=6, seed=31, rim_width=0.1))
    sets.append(dict(id="shark-light-wood", face=("#e6c48a", "#fae6be"), rim="#a8783c", red="#c4352b", black="#2a1e14",
                     font="sans-bold", ring="single", grain=3, seed=32, bevel=True))
    sets.append(dict(id="shark-dark-wood", face=("#6a4226", "#9a6a40"), rim="#2a160a", red="#f05a40", black="#f2e2c0",
                     font="sans-bold", ring="single", grain=3, seed=33, ring_ink=True))
    return sets


PIECE_SETS = _piece_list()


def piece_files():
    out = []
    for ps in PIECE_SETS:
        for side in ("red", "black"):
            for piece, name in PIECE_FILES.items():
                out.append((ps, side, piece, f"images/piece-skins/{ps['id']}/pieces/{side}_{name}.webp"))
    return out


# Small copies for the skin pickers, so a picker never decodes 37 full boards.
# Twice the shown size, for high-density screens.
BOARD_THUMB_SIZE = (128, 145)
PIECE_THUMB_SIZE = (64, 64)


def thumb_path(path):
    """The picker copy of an image: "a/b.webp" -> "a/b-thumb.webp"."""
    return path[: -len(".webp")] + "-thumb.webp"


def thumb_files():
    """(source path, thumb path, size) of every picker copy: each board, and each set's two kings."""
    out = [(b["path"], thumb_path(b["path"]), BOARD_THUMB_SIZE) for b in BOARDS]
    for _, _, piece, rel in piece_files():
        if piece == "Tg":
            out.append((rel, thumb_path(rel), PIECE_THUMB_SIZE))
    return out
