"""Held-out evaluation and timing.

Pictures are rendered with the held-out looks only, per difficulty, and go
through the host's steps (pipeline.py) with the exported models run by ONNX
Runtime (or the checkpoints run by torch). Optionally the same picture files go
through the host's own recognition command, whose answers must agree.
"""

import json
import os
import pickle
import subprocess
import tempfile
import time

import numpy as np
from PIL import Image

from . import pipeline as P
from .common import CELL_LABELS, STRAIGHT_CORNERS
from .ort import ORT_NODE_MODULES, ort_run
from .scene import DIFFICULTIES, HELD_OUT_NEGATIVES, NEGATIVES, render_scene


class Runner:
    """Runs both models on batches of host-normalised tensors."""

    def __init__(self, models, threads=3):
        self.models = models
        pt = os.path.join(models, "pose.pt")
        self.torch = os.path.exists(pt)
        if self.torch:
            import torch

            from .models import LayoutExport, PoseExport
            from .networks import empty_share, load_net

            torch.set_num_threads(threads)
            self.pose = PoseExport(load_net("pose", pt)).eval()
            lp = os.path.join(models, "layout.pt")
            self.layout = LayoutExport(load_net("layout", lp), empty_share(lp)).eval()

    def run(self, kind, tensors):
        if not tensors:
            return []
        if self.torch:
            import torch

            net = self.pose if kind == "pose" else self.layout
            out = []
            with torch.no_grad():
                for t in tensors:
                    r = net(torch.from_numpy(t))
                    r = r if isinstance(r, tuple) else (r,)
                    out.append([v.numpy() for v in r])
            return out
        name = "pose.onnx" if kind == "pose" else "layout.onnx"
        return ort_run(os.path.join(self.models, name), tensors, ORT_NODE_MODULES)


def recognise_all(runner, images):
    """The host's steps on working images: corners, confidence and seen labels (None for no_board)."""
    frames, pose_t = [], []
    for img in images:
        pi, fr = P.pose_input(img)
        frames.append(fr)
        pose_t.append(P.image_to_tensor(pi))
    pose_out = runner.run("pose", pose_t)
    results, lay_t, lay_i = [], [], []
    for i, (img, fr, outs) in enumerate(zip(images, frames, pose_out)):
        corners, conf, ok = P.decode_pose(outs[0], outs[1], fr)
        results.append(dict(corners=corners, confidence=conf, board=ok, labels=None))
        if ok:
            try:
                lay_t.append(P.image_to_tensor(P.layout_input(img, corners)))
                lay_i.append(i)
            except np.linalg.LinAlgError:
                results[i]["board"] = False
    for i, outs in zip(lay_i, runner.run("layout", lay_t)):
        labels, scores = P.decode_layout(outs[0])
        results[i]["raw"] = labels
        results[i]["labels"] = P.seen_labels(labels, scores)
    return results


def truth_labels(s):
    return [[CELL_LABELS[int(v)] for v in row] for row in s["labels"]]


def corner_error(s, corners):
    """Largest distance, in straightened-board pixels, between found and true corners."""
    if len({(round(x, 6), round(y, 6)) for x, y in corners}) < 4:
        return np.inf
    H = P.board_homography(s["corners"])
    found = P.apply_h(H, corners)
    return float(np.max(np.linalg.norm(found - np.array(STRAIGHT_CORNERS), axis=1)))


EVAL_SETS = DIFFICULTIES + ["own"]


def render_set(count, seed, only=None):
    """count held-out pictures per difficulty, count of the application's own skins (flat screenshots),
    and board-free pictures: count of each held-out kind, a quarter of that of each trained kind (other pictures).
    only: the names of the sets to render (all when None)."""
    sets = {}
    for i, d in enumerate(EVAL_SETS):
        if only is None or d in only:
            sets[d] = [render_scene(seed + 1000 * k + i * 100_000, d, held_out=d != "own") for k in range(count)]
    for i, kind in enumerate(NEGATIVES):
        if only is not None and f"none-{kind}" not in only:
            continue
        held = kind in HELD_OUT_NEGATIVES
        n = count if held else max(1, count // 4)
        sets[f"none-{kind}"] = [
            render_scene(seed + 1000 * k + 900_000 + i * 7, "train", held_out=held, board=False, negative=kind) for k in range(n)
        ]
    return sets


def families(style):
    """Held-out families a picture's look belongs to, from its style "board/pieces[:font]"."""
    board, pieces = style.split("/")
    out = ["boards: " + (board[len("drawn-") :] if board.startswith("drawn-") else "artwork")]
    if pieces.startswith("drawn-"):
        design, font_name = pieces[len("drawn-") :].split(":")
        out += ["pieces: " + design, "font: " + font_name]
    else:
        out.append("pieces: artwork")
    return out


def score(scenes, res):
    """Measures of a set of board pictures."""
    whole, points, errs, nob = [], [], [], []
    for s, r in zip(scenes, res):
        truth = truth_labels(s)
        errs.append(corner_error(s, r["corners"]))
        nob.append(not r["board"])
        if r["labels"] is None:
            whole.append(False)
            points.append(0.0)
            continue
        right = sum(r["labels"][i][j] == truth[i][j] for i in range(10) for j in range(9))
        whole.append(right == 90)
        points.append(right / 90)
    e = np.array(errs)
    fin = e[np.isfinite(e)]  # four corners on one point give no homography
    return dict(
        n=len(scenes),
        whole=float(np.mean(whole)),
        points=float(np.mean(points)),
        corner=f"{fin.mean():.2f}/{np.percentile(fin, 95):.2f}/{fin.max():.2f}" if len(fin) else "-",
        within5=float(np.mean(e <= 5)),
        no_board=float(np.mean(nob)),
    )


def print_scores(title, rows):
    print(
        f"\n{title:<24} {'n':>4} {'boards all 90 right':>20} {'points right':>13} {'corner err px (mean/p95/max)':>30} "
        f"{'corners <=5px':>14} {'wrong no_board':>15}"
    )
    for name, m in rows:
        print(
            f"{name:<24} {m['n']:>4} {m['whole']:>20.1%} {m['points']:>13.2%} {m['corner']:>30} {m['within5']:>14.1%} "
            f"{m['no_board']:>15.1%}"
        )


def cached_set(count, seed, cache):
    """The rendered pictures, kept in cache (a file) so that several models are measured on the same ones."""
    if cache and os.path.exists(cache):
        with open(cache, "rb") as f:
            kept = pickle.load(f)
        if kept["count"] == count and kept["seed"] == seed:
            sets = kept["sets"]
            # Kinds added since the file was written are rendered and kept too; the others stay as they were.
            missing = [n for n in EVAL_SETS + [f"none-{k}" for k in NEGATIVES] if n not in sets]
            if not missing:
                return sets
            sets.update(render_set(count, seed, missing))
        else:
            sets = render_set(count, seed)
    else:
        sets = render_set(count, seed)
    if cache:
        with open(cache + ".tmp", "wb") as f:
            pickle.dump(dict(count=count, seed=seed, sets=sets), f)
        os.replace(cache + ".tmp", cache)
    return sets


def evaluate(a):
    os.environ.setdefault("CORVESSA_ORT_THREADS", str(a.threads))
    t0 = time.time()
    sets = cached_set(a.count, a.seed, a.cache)
    t1 = time.time()
    runner = Runner(a.models, a.threads)
    print(
        f"held-out pictures: {a.count} per difficulty, rendered in {t1 - t0:.0f} s; models: {a.models} "
        f"({'torch checkpoints' if runner.torch else 'ONNX Runtime'})"
    )
    all_results = {}
    for name, scenes in sets.items():
        images = [P.working_image(s["image"]) for s in scenes]
        all_results[name] = (scenes, recognise_all(runner, images))
    print_scores("difficulty", [(d, score(*all_results[d])) for d in EVAL_SETS])
    by_family = {}
    for d in DIFFICULTIES:
        for s, r in zip(*all_results[d]):
            for f in families(s["style"]):
                by_family.setdefault(f, ([], []))
                by_family[f][0].append(s)
                by_family[f][1].append(r)
    print_scores("held-out family", [(f, score(*v)) for f, v in sorted(by_family.items())])
    print(f"\n{'board-free pictures':<24} {'n':>4} {'no_board':>9}")
    for kind in NEGATIVES:
        scenes, res = all_results[f"none-{kind}"]
        mark = " (held out)" if kind in HELD_OUT_NEGATIVES else ""
        print(f"{kind + mark:<24} {len(res):>4} {np.mean([not r['board'] for r in res]):>9.1%}")
    held = [r for k in HELD_OUT_NEGATIVES for r in all_results[f"none-{k}"][1]]
    other = [r for k in NEGATIVES if k not in HELD_OUT_NEGATIVES for r in all_results[f"none-{k}"][1]]
    print(f"{'all held-out kinds':<24} {len(held):>4} {np.mean([not r['board'] for r in held]):>9.1%}")
    print(f"{'all trained kinds':<24} {len(other):>4} {np.mean([not r['board'] for r in other]):>9.1%}")
    if a.save:
        save_set(a.save, all_results)
    if a.host:
        host_check(a, all_results)


def save_set(folder, all_results):
    os.makedirs(folder, exist_ok=True)
    index = []
    for name, (scenes, _) in all_results.items():
        for k, s in enumerate(scenes):
            f = f"{name}-{k:03d}.png"
            Image.fromarray(s["image"]).save(os.path.join(folder, f))
            index.append(
                dict(
                    file=f,
                    difficulty=name,
                    style=s["style"],
                    layout=truth_labels(s) if s["labels"] is not None else None,
                    corners=None if s["corners"] is None else np.asarray(s["corners"]).tolist(),
                )
            )
    json.dump(index, open(os.path.join(folder, "truth.json"), "w"), indent=0)


def host_check(a, all_results):
    """The host's recognition on the same pictures must give the same labels and corners."""
    pose = os.path.join(a.models, "pose.onnx")
    layout = os.path.join(a.models, "layout.onnx")
    same = total = 0
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for name, (scenes, res) in all_results.items():
            for k, (s, r) in enumerate(zip(scenes[:10], res[:10])):
                f = os.path.join(tmp, f"{name}-{k}.png")
                Image.fromarray(s["image"]).save(f)
                p = subprocess.run([a.host, "--threads", "2", pose, layout, f], capture_output=True, text=True)
                total += 1
                if not r["board"]:
                    same += "no_board" in (p.stdout + p.stderr)
                    continue
                try:
                    ans = json.loads(p.stdout)
                except json.JSONDecodeError:
                    continue
                if ans.get("layout") == r["raw"]:
                    same += 1
                    d = max(abs(c["x"] - x) + abs(c["y"] - y) for c, (x, y) in zip(ans["corners"], r["corners"]))
                    worst = max(worst, d)
    print(
        f"host pipeline (ONNX Runtime in the program's own code) agrees on {same}/{total} pictures "
        f"(largest corner difference {worst:.3f} px)"
    )


def bench(a):
    """Model sizes, then time per picture with ONNX Runtime on 2 threads and on all cores."""
    for kind in ("pose", "layout"):
        path = os.path.join(a.models, f"{kind}.onnx")
        print(f"{kind}.onnx: {os.path.getsize(path):,} bytes (as committed, before the origin pads it)")
    if a.host:
        host_bench(a)
    rng = np.random.default_rng(0)
    pose_x = rng.normal(0, 1, (1, 3, 256, 256)).astype(np.float32)
    lay_x = rng.normal(0, 1, (1, 3, 315, 280)).astype(np.float32)
    for threads in (2, os.cpu_count()):
        os.environ["CORVESSA_ORT_THREADS"] = str(threads)
        ms = {}
        for kind, x in (("pose", pose_x), ("layout", lay_x)):
            times = []
            ort_run(os.path.join(a.models, f"{kind}.onnx"), [x] * a.runs, ORT_NODE_MODULES, times)
            ms[kind] = float(np.median(times[1:]))
        print(
            f"ONNX Runtime, {threads} threads: pose {ms['pose']:.1f} ms, layout {ms['layout']:.1f} ms, "
            f"both {ms['pose'] + ms['layout']:.1f} ms per picture (median of {a.runs - 1} runs after the first)"
        )


def host_bench(a):
    """Whole recognitions through the host's command-line tool: one fresh process per picture."""

    pose = os.path.join(a.models, "pose.onnx")
    layout = os.path.join(a.models, "layout.onnx")
    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for k in range(a.runs):
            s = render_scene(5000 + k, DIFFICULTIES[k % 4], held_out=True)
            f = os.path.join(tmp, f"{k}.png")
            Image.fromarray(s["image"]).save(f)
            files.append(f)
        for threads in (2, os.cpu_count()):
            total, stages = [], {}
            for f in files:
                p = subprocess.run(
                    [a.host, "--threads", str(threads), "--times", pose, layout, f], capture_output=True, text=True
                )
                lines = p.stdout.strip().splitlines()
                if p.returncode != 0 or len(lines) < 2:
                    continue
                total.append(json.loads(lines[0])["processingTimeMs"])
                for k, v in json.loads(lines[1]).items():
                    stages.setdefault(k, []).append(v)
            if total:
                st = ", ".join(f"{k} {np.median(v):.1f}" for k, v in stages.items())
                print(
                    f"host pipeline, {threads} threads: {np.median(total):.1f} ms per picture (median of {len(total)}; "
                    f"first recognition of a fresh process, sessions included; stages ms: {st})"
                )


def fixtures(a):
    """A few small held-out pictures with their truth, for the check through the program's pipeline.

    Pictures are taken in seed order, skipping large ones; each is kept only
    when the models read it right from the saved file, so the check is exact.
    The share of all held-out pictures read right is what `evaluate` prints.
    """
    runner = Runner(a.models, a.threads)
    os.makedirs(a.out, exist_ok=True)
    index = []
    plan = [(d, a.per) for d in DIFFICULTIES] + [("no_board", 1)]
    for name, want in plan:
        got, k = 0, 0
        while got < want and k < 200:
            seed = a.seed + 1000 * k + (900_000 if name == "no_board" else DIFFICULTIES.index(name) * 100_000)
            k += 1
            s = render_scene(seed, "train" if name == "no_board" else name, held_out=True, board=name != "no_board")
            h, w = s["image"].shape[:2]
            if max(h, w) > a.max_side or (a.drawn_pieces and name != "no_board" and "/drawn-" not in s["style"]):
                continue
            ext = "png" if name == "clean" else "jpg"
            f = f"{name}-{got}.{ext}"
            path = os.path.join(a.out, f)
            Image.fromarray(s["image"]).save(path, **({"quality": 88} if ext == "jpg" else {"optimize": True}))
            img = np.asarray(Image.open(path).convert("RGB"))
            r = recognise_all(runner, [img])[0]
            if name == "no_board":
                ok = not r["board"]
            else:
                ok = r["labels"] == truth_labels(s) and corner_error(s, r["corners"]) <= 5
            if not ok:
                os.remove(path)
                continue
            got += 1
            index.append(
                dict(
                    file=f,
                    difficulty=name,
                    style=s["style"],
                    seed=seed,
                    layout=None if name == "no_board" else truth_labels(s),
                    corners=None if name == "no_board" else np.asarray(s["corners"]).round(3).tolist(),
                )
            )
            print(f"kept {f} ({s['style']}, {w}x{h}, seed {seed}, {os.path.getsize(path)} bytes)")
    with open(os.path.join(a.out, "truth.json"), "w") as fh:
        json.dump(index, fh, indent=1)
