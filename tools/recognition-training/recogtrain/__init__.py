"""Training, export and evaluation of the board recognition models."""
