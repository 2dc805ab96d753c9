#!/usr/bin/python3
"""Board recognition models: render data, train, export, evaluate, publish.

Run with Debian's interpreter (/usr/bin/python3), which has python3-torch and
python3-onnx; setup.sh beside this file installs them and the fonts.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def cmd_render(a):
    from recogtrain.data import render_dataset

    render_dataset(
        a.out,
        a.count,
        a.seed,
        a.workers,
        held_out=a.held_out,
        first=a.first_shard,
        no_board_share=a.no_board_share,
        pose_model=a.pose_model,
    )


def cmd_train(a):
    from recogtrain.train import train

    train(a)


def cmd_import(a):
    import torch
    from recogtrain.networks import arch_empty_share
    from recogtrain.onnx_import import check_same, import_onnx

    net = import_onnx(a.onnx, a.arch)
    diff = check_same(net, a.arch, a.onnx)
    print(f"{a.onnx} -> {a.out} ({a.arch}); largest difference from ONNX Runtime on a random input: {diff:.2e}")
    if diff > 1e-3:
        raise SystemExit("the imported network does not answer like the file")
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    torch.save(
        dict(
            model=a.arch.split("-")[0],
            arch=a.arch,
            frozen_bn=True,
            empty_share=arch_empty_share(a.arch),
            state=net.state_dict(),
            steps=0,
            seen=0,
            minutes=0.0,
        ),
        a.out,
    )


def cmd_export(a):
    from recogtrain.export import export

    export(a)


def cmd_evaluate(a):
    from recogtrain.evaluate import evaluate

    evaluate(a)


def cmd_publish(a):
    from recogtrain.publish import publish

    publish(a.models, a.out)


def cmd_bench(a):
    from recogtrain.evaluate import bench

    bench(a)


def main(argv=None):
    from recogtrain.common import MODELS_DIR

    p = argparse.ArgumentParser(prog="recog.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)

    r = sub.add_parser("render", help="render training pictures into shards (deterministic under --seed)")
    r.add_argument("--out", required=True, help="folder for the shards")
    r.add_argument("--count", type=int, default=16000, help="number of pictures (rounded up to whole shards)")
    r.add_argument("--seed", type=int, default=1)
    r.add_argument("--workers", type=int, default=3, help="rendering processes")
    r.add_argument("--held-out", action="store_true", help="use only the held-out looks")
    r.add_argument("--first-shard", type=int, default=0, help="number of the first shard (to split a render across runs)")
    r.add_argument("--no-board-share", type=float, default=0.12, help="share of board-free pictures")
    r.add_argument(
        "--pose-model",
        metavar="POSE_PT",
        help="cut the layout pictures where this pose checkpoint finds the corners "
        "(when it is within 15 straightened-board pixels), so the layout model learns the pose model's misplacements",
    )
    r.set_defaults(func=cmd_render)

    t = sub.add_parser("train", help="train the pose or the layout model from rendered shards")
    t.add_argument("model", choices=["pose", "layout"])
    t.add_argument("--data", required=True, help="folder of shards from 'render' (several: comma-separated)")
    t.add_argument("--out", required=True, help="checkpoint file to write (.pt)")
    t.add_argument("--minutes", type=float, default=30, help="stop after this much training time")
    t.add_argument("--epochs", type=int, default=1000, help="stop after this many passes over the shards")
    t.add_argument("--batch", type=int, default=32)
    t.add_argument("--lr", type=float, default=2e-3)
    t.add_argument("--threads", type=int, default=3, help="torch threads")
    t.add_argument("--seed", type=int, default=1)
    t.add_argument("--resume", help="checkpoint to start from")
    t.add_argument("--fine", action="store_true", help="pose: heatmaps at a quarter of the input instead of an eighth")
    t.add_argument(
        "--refine",
        metavar="POSE_PT",
        help="pose: add a corner refiner to this trained pose checkpoint and train the refiner alone",
    )
    t.add_argument(
        "--check",
        metavar="POSE_PT",
        help="pose: give this trained pose checkpoint a board check (its board-present score from the board its "
        "corners outline) and train the check alone",
    )
    t.add_argument("--patch", action="store_true", help="layout: classify a full-resolution patch around each point")
    t.add_argument(
        "--deep",
        action="store_true",
        help="layout: a residual block after each scale of the patch network (grown on a plain checkpoint)",
    )
    t.add_argument(
        "--thaw",
        action="store_true",
        help="layout: train the batch norms of a checkpoint taken from an exported model again (they stay frozen otherwise)",
    )
    t.add_argument(
        "--hard", type=float, default=0.0, help="layout: extra loss weight of the points the network reads wrong (0: none)"
    )
    t.set_defaults(func=cmd_train)

    c = sub.add_parser(
        "calibrate",
        help="set the board check's bias: the smallest shift at which no board of a rendered set is called no_board",
    )
    c.add_argument("--pose", required=True, help="pose checkpoint with a board check (.pt)")
    c.add_argument("--data", required=True, help="shards rendered for this (another seed than training's and evaluate's)")
    c.add_argument("--out", required=True, help="checkpoint to write with the shifted bias")
    c.add_argument("--margin", type=float, default=0.0, help="keep the boards' logits this far above the threshold")
    c.add_argument("--threads", type=int, default=1)
    c.set_defaults(func=lambda a: __import__("recogtrain.train", fromlist=["calibrate"]).calibrate(a))

    i = sub.add_parser("import", help="a checkpoint from an exported ONNX model, to train further from it")
    i.add_argument("--onnx", required=True, help="models/pose.onnx or models/layout.onnx")
    i.add_argument(
        "--arch",
        required=True,
        choices=[
            "pose-checked-refined",
            "pose-refined",
            "pose-fine-refined",
            "pose",
            "layout-patch",
            "layout-patch-deep",
            "layout",
        ],
    )
    i.add_argument("--out", required=True, help="checkpoint file to write (.pt)")
    i.set_defaults(func=cmd_import)

    e = sub.add_parser("export", help="export checkpoints to ONNX (outputs in the host's order) and check them")
    e.add_argument("--pose", required=True, help="pose checkpoint (.pt)")
    e.add_argument("--layout", required=True, help="layout checkpoint (.pt)")
    e.add_argument("--out", default=MODELS_DIR, help="folder for pose.onnx and layout.onnx")
    e.set_defaults(func=cmd_export)

    v = sub.add_parser("evaluate", help="measure the models on held-out looks, per difficulty")
    v.add_argument("--models", default=MODELS_DIR, help="folder with pose.onnx and layout.onnx (or .pt checkpoints with --torch)")
    v.add_argument("--count", type=int, default=100, help="pictures per difficulty")
    v.add_argument("--seed", type=int, default=424242)
    v.add_argument("--threads", type=int, default=3)
    v.add_argument(
        "--host",
        help="the host's recognize-image program: run the first pictures of each set through it too "
        "and check it gives the same labels and corners",
    )
    v.add_argument("--save", help="folder to keep the rendered pictures and their truth in")
    v.add_argument("--cache", help="file to keep the rendered pictures in and read them back from (same --count and --seed)")
    v.set_defaults(func=cmd_evaluate)

    x = sub.add_parser("fixtures", help="keep a few small held-out pictures and their truth for the program's pipeline check")
    x.add_argument("--models", default=MODELS_DIR)
    x.add_argument("--out", required=True)
    x.add_argument("--per", type=int, default=1, help="pictures per difficulty")
    x.add_argument("--max-side", type=int, default=760, help="skip pictures larger than this")
    x.add_argument(
        "--drawn-pieces", action="store_true", help="only pictures whose pieces are drawn here (held-out designs and fonts)"
    )
    x.add_argument("--seed", type=int, default=515151)
    x.add_argument("--threads", type=int, default=1)
    x.set_defaults(func=lambda a: __import__("recogtrain.evaluate", fromlist=["fixtures"]).fixtures(a))

    b = sub.add_parser("bench", help="time the models per picture on 2 threads and on all cores")
    b.add_argument("--models", default=MODELS_DIR)
    b.add_argument("--runs", type=int, default=20)
    b.add_argument("--host", help="the host's recognize-image program: also time whole recognitions through it")
    b.set_defaults(func=cmd_bench)

    u = sub.add_parser("publish", help="lay the models out as the content origin serves them, padded to the exact sizes")
    u.add_argument("--models", default=MODELS_DIR)
    u.add_argument("--out", required=True, help="origin folder; files go to <out>/xiangqi-recognition/")
    u.set_defaults(func=cmd_publish)

    a = p.parse_args(argv)
    a.func(a)


if __name__ == "__main__":
    main()
