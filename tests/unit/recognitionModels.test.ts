// The committed recognition models against the contract the host reads them
// by, and the origin's copies of them: exact published names and sizes, and
// padding that leaves the graph as it was.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  RECOGNITION_MODELS,
  layOutRecognitionModels,
  padOnnx,
} from '../../tools/content-origin/recognition-models.mjs';
import { readOnnxGraph } from '../../tools/recognition-training/onnx-graph.mjs';

const FLOAT = 1;
const [POSE, LAYOUT] = RECOGNITION_MODELS;

test('committed models take one float image and answer in the order the host reads', () => {
  const cases = [
    {
      model: POSE,
      input: [1, 3, 256, 256],
      outputs: [
        ['x_bins', [1, 4, 512]],
        ['y_bins', [1, 4, 512]],
      ],
    },
    { model: LAYOUT, input: [1, 3, 315, 280], outputs: [['cell_probs', [1, 10, 9, 16]]] },
  ];
  for (const c of cases) {
    const g = readOnnxGraph(fs.readFileSync(c.model.source));
    assert.equal(g.inputs.length, 1, c.model.source);
    assert.deepEqual(g.inputs[0].dims, c.input);
    assert.equal(g.inputs[0].elemType, FLOAT);
    assert.deepEqual(
      g.outputs.map((o) => [o.name, o.dims]),
      c.outputs,
    );
    for (const o of g.outputs) assert.equal(o.elemType, FLOAT);
    // Small enough to commit, and small enough to pad to the published size.
    assert.ok(fs.statSync(c.model.source).size < c.model.size / 2);
  }
});

test('published names and sizes are the ones the page downloads', () => {
  assert.deepEqual(
    RECOGNITION_MODELS.map((m) => [m.urlPath, m.size]),
    [
      ['/xiangqi-recognition/4_v6-0301.onnx', 10704184],
      ['/xiangqi-recognition/nano_v3-0319.onnx', 31101356],
    ],
  );
});

test('padding reaches the exact size, keeps the model bytes and its graph, and is read as the documentation string', () => {
  const model = fs.readFileSync(POSE.source);
  const before = readOnnxGraph(model);
  // Sizes around the points where the length prefix needs one more byte.
  const noteRoom = 100;
  for (const extra of [noteRoom, 1 + 1 + 127, 1 + 1 + 128, 1 + 2 + 16383, 1 + 2 + 16384, POSE.size - model.length]) {
    const padded = padOnnx(model, model.length + extra);
    assert.equal(padded.length, model.length + extra, `extra ${extra}`);
    assert.ok(padded.subarray(0, model.length).equals(model));
    const after = readOnnxGraph(padded);
    assert.deepEqual(after.outputs, before.outputs);
    assert.deepEqual(after.inputs, before.inputs);
    assert.ok(after.docStringLength > extra - 7, `extra ${extra}`);
  }
  assert.throws(() => padOnnx(model, model.length + 3), /cannot be padded/);
  assert.throws(() => padOnnx(model, model.length - 1), /cannot be padded/);
});

test('the origin tree gets both models under their published names, and laying out again keeps them', () => {
  const tree = fs.mkdtempSync(path.join(os.tmpdir(), 'origin-tree-'));
  try {
    assert.equal(layOutRecognitionModels(tree).length, 2);
    for (const m of RECOGNITION_MODELS) {
      const file = path.join(tree, m.urlPath);
      assert.equal(fs.statSync(file).size, m.size);
      assert.deepEqual(readOnnxGraph(fs.readFileSync(file)).outputs, readOnnxGraph(fs.readFileSync(m.source)).outputs);
    }
    assert.deepEqual(layOutRecognitionModels(tree), []);
  } finally {
    fs.rmSync(tree, { recursive: true, force: true });
  }
});
