"""ONNX export: one input, outputs in the order the host reads them."""
import os

import numpy as np
import onnx
import torch

from .common import LAYOUT_H, LAYOUT_W, POSE_SIZE
from .models import LayoutExport, LayoutNet, PoseExport, PoseNet

OPSET = 13


def load_net(kind, path):
    from .train import build
    ck = torch.load(path)
    net = build(ck.get("arch", kind))
    net.load_state_dict(ck["state"])
    net.eval()
    return net


def empty_share(path):
    ck = torch.load(path)
    return ck.get("empty_share", 0.06 if ck.get("arch") == "layout-patch" else 1.0)


def export_one(wrapper, shape, names, path):
    x = torch.zeros(*shape)
    torch.onnx.export(wrapper, x, path, input_names=["image"], output_names=names, opset_version=OPSET,
                      do_constant_folding=True)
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
