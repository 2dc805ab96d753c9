"""Checkpoints from exported models, so that training continues from the committed ONNX files.

The export folds each batch norm into the convolution before it. The weights
come back into the torch network with every batch norm set to add the folded
bias only (unit scale, zero mean, unit variance); those checkpoints keep their
batch norms frozen while they train further (`frozen_bn`).
"""

import onnx
import torch
from onnx import numpy_helper

from .models import LayoutExport, PoseExport
from .networks import arch_empty_share, build


def wrap(net, arch):
    """The network with the host's outputs, as export writes it."""
    if arch.startswith("pose"):
        return PoseExport(net).eval()
    return LayoutExport(net, arch_empty_share(arch)).eval()


def conv_order(wrapper, shape):
    """Convolutions of the network in the order a forward pass runs them (a shared one at each use)."""
    order = []
    hooks = [
        m.register_forward_hook(lambda mod, i, o: order.append(mod)) for m in wrapper.modules() if isinstance(m, torch.nn.Conv2d)
    ]
    with torch.no_grad():
        wrapper(torch.zeros(*shape))
    for h in hooks:
        h.remove()
    return order


def import_onnx(path, arch):
    """A network of architecture arch holding the weights of the exported model at path."""
    net = build(arch)
    wrapper = wrap(net, arch)
    shape = (1, 3, 256, 256) if arch.startswith("pose") else (1, 3, 315, 280)
    model = onnx.load(path)
    inits = {t.name: torch.from_numpy(numpy_helper.to_array(t).copy()) for t in model.graph.initializer}
    # A weight used twice (the corner refiner runs twice) reaches its second use through Identity nodes.
    for _ in range(3):
        for n in model.graph.node:
            if n.op_type == "Identity" and n.input[0] in inits:
                inits[n.output[0]] = inits[n.input[0]]
    names = {id(m): n for n, m in net.named_modules()}
    state = net.state_dict()
    nodes = [n for n in model.graph.node if n.op_type == "Conv"]
    convs = conv_order(wrapper, shape)
    if len(convs) != len(nodes):
        raise ValueError(f"{path}: {len(nodes)} convolutions in the file, {len(convs)} in {arch}")
    modules = dict(net.named_modules())
    for conv, node in zip(convs, nodes):
        wname = node.input[1]
        name = names[id(conv)]
        w = inits[wname]
        if w.shape != conv.weight.shape:
            raise ValueError(f"{path}: {wname} is {tuple(w.shape)}, {name} wants {tuple(conv.weight.shape)}")
        state[f"{name}.weight"] = w
        bias = inits[node.input[2]] if len(node.input) > 2 else torch.zeros(w.shape[0])
        if conv.bias is not None:
            state[f"{name}.bias"] = bias
            continue
        # The batch norm after this convolution: the next module in its Sequential.
        parent, _, idx = name.rpartition(".")
        bn_name = f"{parent}.{int(idx) + 1}" if parent else str(int(idx) + 1)
        bn = modules[bn_name]
        assert isinstance(bn, torch.nn.BatchNorm2d), bn_name
        state[f"{bn_name}.weight"] = torch.ones_like(bias)
        state[f"{bn_name}.bias"] = bias
        state[f"{bn_name}.running_mean"] = torch.zeros_like(bias)
        state[f"{bn_name}.running_var"] = torch.full_like(bias, 1 - bn.eps)
    for k, v in inits.items():
        if k.startswith("net.") and k[4:] in state and k[4:] != "index":
            state[k[4:]] = v.reshape(state[k[4:]].shape)
    net.load_state_dict(state)
    return net.eval()


def check_same(net, arch, path, ort_check=None):
    """Largest difference between the imported network and the file on a random input (torch only)."""
    import numpy as np

    from .ort import ORT_NODE_MODULES, ort_run

    wrapper = wrap(net, arch)
    shape = (1, 3, 256, 256) if arch.startswith("pose") else (1, 3, 315, 280)
    x = np.random.default_rng(0).normal(0, 1, shape).astype(np.float32)
    got = ort_run(path, [x], ORT_NODE_MODULES)[0]
    with torch.no_grad():
        want = wrapper(torch.from_numpy(x))
    want = want if isinstance(want, tuple) else (want,)
    return max(float(np.abs(w.numpy() - g).max()) for w, g in zip(want, got))
