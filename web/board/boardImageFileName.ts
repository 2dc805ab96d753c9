// The file name a shared or downloaded board picture gets.

const FALLBACK_NAME = 'the-co';
// Characters no file system accepts in a name, plus the path separators.
const FORBIDDEN = /[\\/:*?"<>|]/g;
// Control characters (C0, DEL and C1) could hide or break the name on screen.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;

export function boardImageFileName(title?: string | null): string {
  let name = String(title ?? '')
    .replace(FORBIDDEN, ' ')
    .replace(CONTROL, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  name = Array.from(name).slice(0, 60).join('');
  name = name.replace(/\.+$/, '').trim();
  return `${name || FALLBACK_NAME}.png`;
}
