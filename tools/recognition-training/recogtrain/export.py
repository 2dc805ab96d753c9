"""ONNX export: one input, outputs in the order the host reads them."""

import os

import numpy as np
import onnx
import torch

from . import pipeline as P
from .common import LAYOUT_H, LAYOUT_W, POSE_SIZE
from .models import LayoutExport, PoseExport
from .networks import empty_share, load_net
from .ort import ORT_NODE_MODULES, ort_run
from .scene import render_scene

OPSET = 13


def export_one(wrapper, shape, names, path):
    x = torch.zeros(*shape)
    torch.onnx.export(wrapper, x, path, input_names=["image"], output_names=names, opset_version=OPSET, do_constant_folding=True)
    m = onnx.load(path)
    # The origin pads this field to the published size; keep it empty here.
    m.doc_string = ""
    m.producer_name = "corvessa-recognition-training"
    onnx.checker.check_model(m)
    outs = [o.name for o in m.graph.output]
    assert outs == names, outs
    onnx.save(m, path)
    return os.path.getsize(path)


def export(a):
    os.makedirs(a.out, exist_ok=True)
    pose = PoseExport(load_net("pose", a.pose)).eval()
    layout = LayoutExport(load_net("layout", a.layout), empty_share(a.layout)).eval()
    sp = export_one(pose, (1, 3, POSE_SIZE, POSE_SIZE), ["x_bins", "y_bins"], os.path.join(a.out, "pose.onnx"))
    sl = export_one(layout, (1, 3, LAYOUT_H, LAYOUT_W), ["cell_probs"], os.path.join(a.out, "layout.onnx"))
    print(f"pose.onnx {sp} bytes, layout.onnx {sl} bytes")
    check_against_torch(pose, layout, a.out)


def check_against_torch(pose, layout, out_dir, count=4):
    """ONNX Runtime must answer like torch on held-out pictures (both outputs of the pose model, the layout's)."""
    if not os.path.isdir(os.path.join(ORT_NODE_MODULES, "onnxruntime-node")):
        print(f"no onnxruntime-node in {ORT_NODE_MODULES}: ONNX Runtime check skipped (run setup.sh)")
        return
    pose_in, lay_in = [], []
    for k in range(count):
        s = render_scene(31337 + k, "photo", held_out=True)
        img = P.working_image(s["image"])
        pose_in.append(P.image_to_tensor(P.pose_input(img)[0]))
        lay_in.append(P.image_to_tensor(P.layout_input(img, s["corners"])))
    worst = {}
    for name, net, inputs in (("pose", pose, pose_in), ("layout", layout, lay_in)):
        got = ort_run(os.path.join(out_dir, f"{name}.onnx"), inputs, ORT_NODE_MODULES)
        with torch.no_grad():
            for x, outs in zip(inputs, got):
                want = net(torch.from_numpy(x))
                want = want if isinstance(want, tuple) else (want,)
                for w, o in zip(want, outs):
                    worst[name] = max(worst.get(name, 0.0), float(np.abs(w.numpy() - o).max()))
    print(
        f"ONNX Runtime vs torch on {count} held-out pictures: largest difference pose {worst['pose']:.2e}, "
        f"layout {worst['layout']:.2e}"
    )
