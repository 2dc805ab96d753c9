// Outside links: web, mail and phone addresses open in the system's programs
// instead of replacing the app's page.
(function () {
  'use strict';
  var ipc = window.__CORVESSA_IPC__;
  if (!ipc) return;

  function open(url) {
    ipc.invoke('plugin:opener|open_url', JSON.stringify({ url: url })).catch(function () {});
  }

  function nearestLink(node) {
    while (node && node.nodeType === 1) {
      if (node.tagName === 'A' || node.tagName === 'AREA') return node;
      node = node.parentNode;
    }
    return null;
  }

  // Links that ask for a new window.
  function onBodyClick(e) {
    var link = nearestLink(e.target);
    if (!link || !link.href || link.target !== '_blank') return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(link.href)) return;
    e.preventDefault();
    open(link.href);
  }
  if (document.body) document.body.addEventListener('click', onBodyClick);
  else document.addEventListener('DOMContentLoaded', function () { document.body.addEventListener('click', onBodyClick); });

  // Primary-button clicks with Ctrl or Shift (or to a new window) that the
  // page did not handle itself.
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [e.target];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n && (n.tagName === 'A' || n.tagName === 'AREA') && n.href) { link = n; break; }
    }
    if (!link) return;
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var protocol;
    try { protocol = new URL(link.href).protocol; } catch (err) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(protocol) < 0) return;
    e.preventDefault();
    open(link.href);
  });
})();
