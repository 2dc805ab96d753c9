// The reader step's peer: the least a web page can do for one step in the same
// web engine and window. A plain DOM board of the same size with the same
// piece images, where a key press moves one piece image and writes a status
// attribute, with no framework at all. Installed into the running page over
// the DevTools protocol (which the page's script policy does not cover) and
// shown only while its own steps are measured.

/** Puts the peer board into the page, hidden; the pieces are those the reader draws now. */
export function installStepPeer() {
  const source = document.querySelector('[data-testid="aso.board"]');
  const box = source.getBoundingClientRect();
  const peer = document.createElement('div');
  peer.id = 'bench-peer';
  peer.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;background:#e8c48a;z-index:99999;display:none`;
  const status = document.createElement('div');
  status.id = 'bench-peer-status';
  status.setAttribute('aria-label', '0');
  peer.appendChild(status);
  const cell = box.width / 9;
  const srcs = [...source.querySelectorAll('[data-testid="board-piece"] img')].map((img) => img.src);
  const pieces = srcs.slice(0, 32).map((src, i) => {
    const img = document.createElement('img');
    img.src = src;
    const col = i % 9;
    const row = Math.floor(i / 9) * 2;
    img.style.cssText = `position:absolute;width:${0.9 * cell}px;height:${0.9 * cell}px;left:${col * cell}px;top:${row * cell}px`;
    peer.appendChild(img);
    return { img, col, row };
  });
  document.body.appendChild(peer);
  let n = 0;
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'F20') return;
    // One piece one row down or back up, a different piece each time.
    const p = pieces[n % pieces.length];
    p.row = p.row % 2 === 0 ? p.row + 1 : p.row - 1;
    p.img.style.top = `${p.row * cell}px`;
    n++;
    status.setAttribute('aria-label', String(n));
  });
}

export function showStepPeer(shown) {
  document.getElementById('bench-peer').style.display = shown ? 'block' : 'none';
}
