// The page's two host globals, installed before any page script runs:
//   __CORVESSA_IPC__  internal call and event primitives (used by web/platform/host/bridge.ts)
//   __CORVESSA__      the few platform functions the page uses
(function () {
  'use strict';
  if (window.__CORVESSA_IPC__ || typeof QWebChannel !== 'function' || !window.qt || !qt.webChannelTransport) return;

  var ANSWER_JSON = 0, ANSWER_BINARY = 1, ANSWER_ERROR = 2, ANSWER_BULK = 3;
  var BULK_READ_FAILED = 'the answer could not be read from the host';
  var nextCallId = 1;
  var pending = new Map();
  var nextListenerId = 1;
  var listeners = new Map(); // id -> {event, handler}
  var bridge = null;
  var waiting = [];

  // A call is one write of the bridge's request property: no reply message
  // comes back for it, only the answer.
  function send(id, command, argsJson, raw, bulkNames) {
    var request = JSON.stringify(bulkNames ? [id, command, argsJson, raw, bulkNames] : [id, command, argsJson, raw]);
    if (bridge) bridge.request = request;
    else waiting.push(request);
  }

  function base64ToArrayBuffer(text) {
    var bin = atob(text);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes.buffer;
  }

  // A large answer waits in the host under a one-time name: read it once from
  // the app's own origin as it is (no base64, no JSON around a text). Bytes
  // come as a Blob, which the engine moves in large pieces, far faster than
  // an ArrayBuffer answer; a text comes decoded by the engine itself, behind
  // a byte-order mark of the host's that the decoding takes off, so that a
  // text's own leading mark stays.
  function readBulk(answer, resolve, reject) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', '/.bulk/' + answer.name);
    xhr.responseType = answer.type === 'bytes' ? 'blob' : 'text';
    xhr.onload = function () {
      if (xhr.status !== 200) return reject(BULK_READ_FAILED);
      if (answer.type === 'bytes') {
        return xhr.response.arrayBuffer().then(resolve, function () { reject(BULK_READ_FAILED); });
      }
      if (answer.type === 'text') return resolve(xhr.response);
      var value;
      try { value = JSON.parse(xhr.response); } catch (e) { return reject(String(e)); }
      resolve(value);
    };
    xhr.onerror = xhr.onabort = function () { reject(BULK_READ_FAILED); };
    xhr.send();
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.answered.connect(function (id, kind, data) {
      var call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (kind === ANSWER_ERROR) call.reject(data);
      else if (kind === ANSWER_BINARY) call.resolve(base64ToArrayBuffer(data));
      else if (kind === ANSWER_BULK) {
        var answer;
        try { answer = JSON.parse(data); } catch (e) { call.reject(String(e)); return; }
        readBulk(answer, call.resolve, call.reject);
      }
      else {
        var value;
        try { value = JSON.parse(data); } catch (e) { call.reject(String(e)); return; }
        call.resolve(value);
      }
    });
    bridge.event.connect(function (name, payloadJson) {
      var payload;
      try { payload = JSON.parse(payloadJson); } catch (e) { return; }
      listeners.forEach(function (l, id) {
        if (l.event !== name) return;
        try { l.handler({ event: name, id: id, payload: payload }); } catch (e) { setTimeout(function () { throw e; }); }
      });
    });
    // Tells the host a new document is here before any of its calls, so
    // that what the previous document started is released first.
    bridge.document = String(location.href);
    var queued = waiting;
    waiting = null;
    queued.forEach(function (request) { bridge.request = request; });
  });

  function call(command, argsJson, raw, bulkNames) {
    return new Promise(function (resolve, reject) {
      var id = nextCallId++;
      pending.set(id, { resolve: resolve, reject: reject });
      send(id, command, argsJson, raw, bulkNames);
    });
  }

  // A string's UTF-8 bytes. Encoding into a buffer made ahead is many times
  // faster here than letting the encoder grow its own; most of what the
  // page stores is ASCII, so a buffer a little longer than the string
  // usually holds it, and the rare text that does not fit is encoded again
  // into one of the largest size UTF-8 can need.
  function utf8(text) {
    var encoder = new TextEncoder();
    var buffer = new Uint8Array(text.length + (text.length >> 3) + 16);
    var done = encoder.encodeInto(text, buffer);
    if (done.read < text.length) {
      // Grow once to the most the rest can need and carry on where it stopped,
      // rather than encoding the whole text again.
      var bigger = new Uint8Array(done.written + (text.length - done.read) * 3);
      bigger.set(buffer.subarray(0, done.written));
      var more = encoder.encodeInto(text.slice(done.read), bigger.subarray(done.written));
      return bigger.subarray(0, done.written + more.written);
    }
    return buffer.subarray(0, done.written);
  }

  // Posts one large argument to the host's loopback endpoint under a name the
  // host hands out for it; resolves with that name. A Blob body travels in
  // large pieces, and fetch sends it faster than XHR; a string or an array
  // as the body is sent many times slower.
  function upload(value) {
    var body = new Blob([typeof value === 'string' ? utf8(value) : value]);
    return call('bulk_upload', JSON.stringify({ size: body.size }), false).then(function (url) {
      url = String(url);
      return fetch(url, { method: 'POST', body: body }).then(
        function (response) {
          if (response.status !== 204) throw 'upload refused: ' + response.status;
          return url.slice(url.lastIndexOf('/') + 1);
        },
        function () { throw 'upload failed'; },
      );
    });
  }

  function bytesView(v) {
    return v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  }

  // The arguments with the large ones put back inline, as numbers for bytes.
  function inlineArgs(argsJson, bulk) {
    var args = JSON.parse(argsJson);
    Object.keys(bulk).forEach(function (key) {
      var v = bulk[key];
      args[key] = typeof v === 'string' ? v : Array.from(bytesView(v));
    });
    return JSON.stringify(args);
  }

  // argsJson: the argument object as JSON text, or null when the payload is a
  // raw binary body. bulk (optional): large arguments by key, strings or byte
  // arrays, that travel as bodies of their own. Resolves with the decoded
  // answer (an ArrayBuffer for a binary answer); rejects with the error text.
  function invoke(command, argsJson, bulk) {
    var raw = argsJson === null;
    var text = raw ? '' : String(argsJson === undefined ? '{}' : argsJson);
    var keys = bulk && !raw ? Object.keys(bulk) : [];
    if (keys.length === 0) return call(String(command), text, raw);
    return Promise.all(keys.map(function (key) { return upload(bulk[key]); })).then(
      function (names) {
        var bulkNames = {};
        keys.forEach(function (key, i) {
          bulkNames[key] = [names[i], typeof bulk[key] === 'string' ? 'text' : 'bytes'];
        });
        return call(String(command), text, false, bulkNames);
      },
      // No way to the endpoint: the slow way still delivers the call.
      function () { return call(String(command), inlineArgs(text, bulk), false); },
    );
  }

  function listen(event, handler) {
    var id = nextListenerId++;
    listeners.set(id, { event: String(event), handler: handler });
    return id;
  }

  function unlisten(id) {
    listeners.delete(id);
  }

  function define(name, value) {
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  }

  define('__CORVESSA_IPC__', { invoke: invoke, listen: listen, unlisten: unlisten });

  function plugin(command, args) {
    return invoke(command, JSON.stringify(args || {}));
  }

  define('__CORVESSA__', {
    app: Object.freeze({ getVersion: function () { return plugin('plugin:app|version'); } }),
    event: Object.freeze({
      // Resolves with a function that removes the listener.
      listen: function (event, handler) {
        var id = listen(event, handler);
        return Promise.resolve(function () { unlisten(id); });
      },
      unlisten: function (id) { unlisten(id); return Promise.resolve(); },
    }),
    dialog: Object.freeze({ open: function (options) { return plugin('plugin:dialog|open', options); } }),
    opener: Object.freeze({ openUrl: function (url) { return plugin('plugin:opener|open_url', { url: String(url) }); } }),
  });
})();
