// Reads just enough of an ONNX file (a protobuf ModelProto) to tell its
// graph's inputs and outputs with their element types and shapes, and the
// length of its documentation string, without any ONNX library.

function reader(buf, start = 0, end = buf.length) {
  let pos = start;
  const varint = () => {
    let v = 0;
    let mul = 1;
    for (;;) {
      if (pos >= end) throw new Error('truncated varint');
      const b = buf[pos++];
      v += (b & 0x7f) * mul;
      if (!(b & 0x80)) return v;
      mul *= 128;
    }
  };
  return {
    done: () => pos >= end,
    /** Next field: {field, wire, value} where value is a number or [start, end) of bytes. */
    next() {
      const key = varint();
      const field = Math.floor(key / 8);
      const wire = key & 7;
      if (wire === 0) return { field, wire, value: varint() };
      if (wire === 1) {
        pos += 8;
        return { field, wire, value: null };
      }
      if (wire === 5) {
        pos += 4;
        return { field, wire, value: null };
      }
      if (wire === 2) {
        const len = varint();
        const s = pos;
        pos += len;
        if (pos > end) throw new Error('truncated field');
        return { field, wire, value: [s, pos] };
      }
      throw new Error(`unsupported wire type ${wire}`);
    },
  };
}

function fields(buf, [s, e]) {
  const r = reader(buf, s, e);
  const out = [];
  while (!r.done()) out.push(r.next());
  return out;
}

const text = (buf, [s, e]) => buf.toString('utf8', s, e);

function valueInfo(buf, range) {
  const info = { name: '', elemType: 0, dims: [] };
  for (const f of fields(buf, range)) {
    if (f.field === 1) info.name = text(buf, f.value);
    if (f.field !== 2) continue;
    for (const t of fields(buf, f.value)) {
      if (t.field !== 1) continue; // tensor_type
      for (const tt of fields(buf, t.value)) {
        if (tt.field === 1) info.elemType = tt.value;
        if (tt.field !== 2) continue; // shape
        for (const d of fields(buf, tt.value)) {
          if (d.field !== 1) continue;
          let dim = null;
          for (const dv of fields(buf, d.value)) {
            if (dv.field === 1) dim = dv.value;
            if (dv.field === 2) dim = text(buf, dv.value);
          }
          info.dims.push(dim);
        }
      }
    }
  }
  return info;
}

/** {inputs, outputs, docStringLength}; inputs that are initialisers are left out. */
export function readOnnxGraph(buf) {
  let graph = null;
  let docStringLength = 0;
  for (const f of fields(buf, [0, buf.length])) {
    if (f.field === 7) graph = f.value;
    if (f.field === 6) docStringLength = f.value[1] - f.value[0];
  }
  if (!graph) throw new Error('no graph in model');
  const inits = new Set();
  const inputs = [];
  const outputs = [];
  for (const f of fields(buf, graph)) {
    if (f.field === 5) {
      for (const t of fields(buf, f.value)) if (t.field === 8) inits.add(text(buf, t.value));
    }
    if (f.field === 11) inputs.push(valueInfo(buf, f.value));
    if (f.field === 12) outputs.push(valueInfo(buf, f.value));
  }
  return { inputs: inputs.filter((i) => !inits.has(i.name)), outputs, docStringLength };
}
