"""Building networks by architecture name and loading checkpoints: shared by training, export and evaluation."""

import torch

from .models import BoardCheck, LayoutNet, LayoutPatchNet, PoseNet, RefinedPose

EMPTY_SHARE = 0.06  # share of empty points the patch network trains on


def build(arch):
    return {
        "pose": lambda: PoseNet(),
        "pose-fine": lambda: PoseNet(fine=True),
        "layout": lambda: LayoutNet(),
        "layout-patch": lambda: LayoutPatchNet(),
        "layout-patch-deep": lambda: LayoutPatchNet(deep=True),
        "pose-refined": lambda: RefinedPose(PoseNet()),
        "pose-fine-refined": lambda: RefinedPose(PoseNet(fine=True)),
        "pose-checked": lambda: PoseNet(checked=True),
        "pose-checked-refined": lambda: RefinedPose(PoseNet(checked=True)),
    }[arch]()


def with_board_check(net):
    """A trained pose network (refined or not) whose board-present logit comes from a board check;
    returns it, with the check newly made unless it has one, and its arch name."""
    base = net.base if isinstance(net, RefinedPose) else net
    if base.fine:
        raise ValueError("the board check reads the coarse heatmaps; a fine pose network has none")
    if base.check is None:
        base.check = BoardCheck()
    return net, "pose-checked" + ("-refined" if isinstance(net, RefinedPose) else "")


def pose_core(net):
    """The network that draws the heatmaps (inside a refined pose network or the network itself)."""
    return net.base if isinstance(net, RefinedPose) else net


def load_net(kind, path):
    ck = torch.load(path)
    net = build(ck.get("arch", kind))
    state = dict(ck["state"])
    state.pop("index", None)  # the patch layout is the code's, not the checkpoint's
    net.load_state_dict(state, strict=False)
    net.eval()
    return net


def arch_empty_share(arch):
    """Share of empty points an architecture trains on: the patch networks see only a few of them."""
    return EMPTY_SHARE if arch.startswith("layout-patch") else 1.0


def empty_share(path):
    ck = torch.load(path)
    return ck.get("empty_share", arch_empty_share(ck.get("arch", "")))


def freeze_batch_norms(net):
    """Batch norms keep their statistics (checkpoints taken from exported files have them folded away)."""
    for m in net.modules():
        if isinstance(m, torch.nn.BatchNorm2d):
            m.eval()
