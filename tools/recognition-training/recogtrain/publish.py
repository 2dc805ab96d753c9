"""Lays the models out as the content origin serves them (the origin's own code does it)."""

import os
import subprocess

from .common import REPO


def publish(models, out):
    script = os.path.join(REPO, "tools", "content-origin", "recognition-models.mjs")
    subprocess.run(["node", script, "--out", out, "--models", os.path.abspath(models)], check=True)
