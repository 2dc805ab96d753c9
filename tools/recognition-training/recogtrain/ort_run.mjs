// Runs one ONNX model on raw float32 inputs with ONNX Runtime (CPU) and
// writes every output, in the model's declared order, as raw float32.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.env.NODE_PATH ?? '.', 'x.js'));
const ort = require('onnxruntime-node');
const spec = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const threads = Number(process.env.CORVESSA_ORT_THREADS ?? 0);
const session = await ort.InferenceSession.create(spec.model, threads ? { intraOpNumThreads: threads } : {});
const times = [];
const answers = [];
for (const [i, input] of spec.inputs.entries()) {
  const buf = fs.readFileSync(input.file);
  const data = new Float32Array(buf.buffer, buf.byteOffset, buf.byteLength / 4);
  const t0 = performance.now();
  const result = await session.run({ [session.inputNames[0]]: new ort.Tensor('float32', data, input.shape) });
  times.push(performance.now() - t0);
  answers.push(
    session.outputNames.map((name, k) => {
      const file = path.join(spec.out, `out${i}-${k}.bin`);
      const t = result[name];
      fs.writeFileSync(file, Buffer.from(t.data.buffer, t.data.byteOffset, t.data.byteLength));
      return { name, file, shape: t.dims };
    }),
  );
}
fs.writeFileSync(path.join(spec.out, 'out.json'), JSON.stringify(answers));
fs.writeFileSync(path.join(spec.out, 'times.json'), JSON.stringify(times));
