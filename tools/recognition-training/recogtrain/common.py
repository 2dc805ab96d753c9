"""Contracts the host pipeline holds the two models to."""

import os

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ASSETS = os.path.join(REPO, "assets")
TOOL_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MODELS_DIR = os.path.join(TOOL_DIR, "models")

# Output order of the layout model's 16 classes.
CELL_LABELS = [".", "x", "K", "A", "B", "N", "R", "C", "P", "k", "a", "b", "n", "r", "c", "p"]
LABEL_INDEX = {c: i for i, c in enumerate(CELL_LABELS)}

# Per-channel normalisation the host applies before either model.
MEAN = (123.675, 116.28, 103.53)
STD = (58.395, 57.12, 57.375)

POSE_SIZE = 256
POSE_BINS = 512  # two bins per pose-image pixel
LAYOUT_W, LAYOUT_H = 280, 315
NO_BOARD_CONFIDENCE = 0.05

# Names and byte sizes the page downloads and accepts.
POSE_FILENAME = "4_v6-0301.onnx"
LAYOUT_FILENAME = "nano_v3-0319.onnx"
POSE_PUBLISHED_SIZE = 10704184
LAYOUT_PUBLISHED_SIZE = 31101356

# Where the straightened board's corner intersections land (450 x 500 image).
STRAIGHT_CORNERS = [(50.0, 50.0), (400.0, 50.0), (50.0, 450.0), (400.0, 450.0)]
