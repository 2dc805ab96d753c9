"""Positions as they arise in play: random games from the start position.

Moves follow the pieces' own rules (palace, river, the horse's leg, the
elephant's eye, the cannon's screen, the facing kings are not checked); games
that prefer captures thin out into endgames. Boards are 10 rows of 9 letters,
red (upper case) at the bottom.
"""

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


def inside(r, c):
    return 0 <= r < 10 and 0 <= c < 9


def in_palace(red, r, c):
    return 3 <= c <= 5 and (7 <= r <= 9 if red else 0 <= r <= 2)


def own_half(red, r):
    return r >= 5 if red else r <= 4


def moves_of(grid, r, c):
    ch = grid[r][c]
    red = ch.isupper()
    kind = ch.upper()
    mine = lambda x: x != "." and x.isupper() == red
    out = []

    def add(r1, c1):
        if inside(r1, c1) and not mine(grid[r1][c1]):
            out.append((r1, c1))

    if kind in "RC":
        for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            r1, c1, screen = r + dr, c + dc, False
            while inside(r1, c1):
                x = grid[r1][c1]
                if not screen:
                    if x == ".":
                        out.append((r1, c1))
                    elif kind == "R":
                        add(r1, c1)
                        break
                    else:
                        screen = True
                elif x != ".":
                    add(r1, c1)
                    break
                r1, c1 = r1 + dr, c1 + dc
    elif kind == "N":
        for dr, dc in ((2, 1), (2, -1), (-2, 1), (-2, -1), (1, 2), (-1, 2), (1, -2), (-1, -2)):
            leg = (r + dr // 2, c) if abs(dr) == 2 else (r, c + dc // 2)
            if inside(r + dr, c + dc) and grid[leg[0]][leg[1]] == ".":
                add(r + dr, c + dc)
    elif kind == "B":
        for dr, dc in ((2, 2), (2, -2), (-2, 2), (-2, -2)):
            r1, c1 = r + dr, c + dc
            if inside(r1, c1) and own_half(red, r1) and grid[r + dr // 2][c + dc // 2] == ".":
                add(r1, c1)
    elif kind == "A":
        for dr, dc in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
            if in_palace(red, r + dr, c + dc):
                add(r + dr, c + dc)
    elif kind == "K":
        for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if in_palace(red, r + dr, c + dc):
                add(r + dr, c + dc)
    else:  # pawn: forward, and sideways once across the river
        fwd = -1 if red else 1
        add(r + fwd, c)
        if not own_half(red, r):
            add(r, c - 1)
            add(r, c + 1)
    return out


def played_position(rng, plies=None, greed=None):
    """A position after a random game of `plies` half-moves; greed is the chance to take when a capture exists."""
    grid = [list(row) for row in START]
    if plies is None:  # openings, middlegames and endgames alike
        lo, hi = [(2, 24), (24, 70), (70, 220)][int(rng.integers(3))]
        plies = int(rng.integers(lo, hi))
    greed = float(rng.uniform(0.15, 0.8)) if greed is None else greed
    red = True
    for _ in range(plies):
        moves = [
            ((r, c), m)
            for r in range(10)
            for c in range(9)
            if grid[r][c] != "." and grid[r][c].isupper() == red
            for m in moves_of(grid, r, c)
        ]
        # Kings are never taken: a game ends with both on the board.
        moves = [mv for mv in moves if grid[mv[1][0]][mv[1][1]] not in "Kk"]
        if not moves:
            break
        takes = [mv for mv in moves if grid[mv[1][0]][mv[1][1]] != "."]
        pool = takes if takes and rng.random() < greed else moves
        (r0, c0), (r1, c1) = pool[int(rng.integers(len(pool)))]
        grid[r1][c1], grid[r0][c0] = grid[r0][c0], "."
        red = not red
    return grid
