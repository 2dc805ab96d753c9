// The host's own file and folder choosers, driven on a virtual display of
// their own: for end-to-end tests and benchmarks that pick files.
import { execFileSync, spawn } from 'node:child_process';

/** A virtual display of its own (Xvfb picks a free number); the folder chooser is a real window there. */
export async function startDisplay() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((res, rej) => {
    let text = '';
    const timer = setTimeout(() => rej(new Error('Xvfb did not start')), 15000);
    proc.stdio[3].on('data', (d) => {
      text += d.toString();
      if (text.includes('\n')) {
        clearTimeout(timer);
        res(`:${text.trim()}`);
      }
    });
    proc.once('exit', () => rej(new Error('Xvfb exited')));
  });
  return { display, stop: () => proc.kill() };
}

export const xdotool = (display, ...args) =>
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } }).toString();

/** Waits for the host's file or folder chooser on the display, types the path into it and accepts. */
export async function answerDialog(display, path) {
  await waitForDialog(display);
  xdotool(display, 'type', '--delay', '10', path);
  xdotool(display, 'key', 'Return');
}

/** Waits until a window other than the program's own is shown on the display: the chooser. */
export async function waitForDialog(display) {
  const xdo = (...args) => xdotool(display, ...args);
  const end = Date.now() + 20000;
  for (;;) {
    try {
      const shown = xdo('search', '--onlyvisible', '--name', '.').trim().split('\n');
      if (shown.some((id) => !/^Corvessa/.test(xdo('getwindowname', id).trim()))) break;
    } catch {
      // no such window yet
    }
    if (Date.now() > end) throw new Error('the chooser did not open');
    await new Promise((r) => setTimeout(r, 200));
  }
  await new Promise((r) => setTimeout(r, 300));
}
