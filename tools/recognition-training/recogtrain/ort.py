"""Runs ONNX models with ONNX Runtime through node (onnxruntime-node), for
checking that the exported files answer like the training framework."""

import json
import os
import subprocess
import tempfile

import numpy as np

SCRIPT = os.path.join(os.path.dirname(__file__), "ort_run.mjs")
ORT_NODE_MODULES = os.environ.get("CORVESSA_ORT_NODE_MODULES", "/tmp/corvessa-ort/node_modules")


def ort_run(model, inputs, node_modules, times=None):
    """inputs: list of float32 arrays; answers a list (per input) of lists of output arrays."""
    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for i, x in enumerate(inputs):
            f = os.path.join(tmp, f"in{i}.bin")
            np.ascontiguousarray(x, dtype=np.float32).tofile(f)
            files.append(dict(file=f, shape=list(x.shape)))
        spec = os.path.join(tmp, "spec.json")
        json.dump(dict(model=model, inputs=files, out=tmp), open(spec, "w"))
        env = dict(os.environ, NODE_PATH=node_modules)
        subprocess.run(["node", SCRIPT, spec], check=True, env=env)
        meta = json.load(open(os.path.join(tmp, "out.json")))
        if times is not None:
            times.extend(json.load(open(os.path.join(tmp, "times.json"))))
        res = []
        for outs in meta:
            res.append([np.fromfile(o["file"], dtype=np.float32).reshape(o["shape"]) for o in outs])
        return res
