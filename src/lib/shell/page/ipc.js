// The page's two host globals, installed before any page script runs:
//   __CORVESSA_IPC__  internal call and event primitives (used by web/platform/host/bridge.ts)
//   __CORVESSA__      the few platform functions the page uses
(function () {
  'use strict';
  if (window.__CORVESSA_IPC__ || typeof QWebChannel !== 'function' || !window.qt || !qt.webChannelTransport) return;

  var ANSWER_JSON = 0, ANSWER_BINARY = 1, ANSWER_ERROR = 2;
  var nextCallId = 1;
  var pending = new Map();
  var nextListenerId = 1;
  var listeners = new Map(); // id -> {event, handler}
  var bridge = null;
  var waiting = [];

  // A call is one write of the bridge's request property: no reply message
  // comes back for it, only the answer.
  function send(id, command, argsJson, raw) {
    var request = JSON.stringify([id, command, argsJson, raw]);
    if (bridge) bridge.request = request;
    else waiting.push(request);
  }

  function base64ToArrayBuffer(text) {
    var bin = atob(text);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes.buffer;
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.answered.connect(function (id, kind, data) {
      var call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (kind === ANSWER_ERROR) call.reject(data);
      else if (kind === ANSWER_BINARY) call.resolve(base64ToArrayBuffer(data));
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

  // argsJson: the argument object as JSON text, or null when the payload is a
  // raw binary body. Resolves with the decoded answer (an ArrayBuffer for a
  // binary answer); rejects with the error text.
  function invoke(command, argsJson) {
    return new Promise(function (resolve, reject) {
      var id = nextCallId++;
      pending.set(id, { resolve: resolve, reject: reject });
      var raw = argsJson === null;
      send(id, String(command), raw ? '' : String(argsJson === undefined ? '{}' : argsJson), raw);
    });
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
