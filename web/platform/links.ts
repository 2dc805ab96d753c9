// External addresses: the legal pages, the support messenger, sharing the app.
import { MESSENGER_SHORT_HOST, MESSENGER_WEB_HOST, SITE_URL, SOCIAL_NETWORK_HOSTS } from './endpoints';
import { shellOpenUrl } from './host/shell';
import { trackMessengerContactTap } from './analytics';

/** Opens an address in the user's browser or mail program. */
export async function openExternalUrl(url: string): Promise<void> {
  const u = url.trim();
  if (u === '') return;
  if (await shellOpenUrl(u)) return;
  if (typeof window !== 'undefined' && typeof window.open === 'function') {
    // Outside the shell: the browser's own opener, without giving the new page a handle on us.
    window.open(u, '_blank', 'noopener,noreferrer');
  }
}

export type LegalLocale = 'vi' | 'en';

export function legalLocaleFromLanguage(language: string): LegalLocale {
  return language.toLowerCase().startsWith('vi') ? 'vi' : 'en';
}

const legal =
  (path: string) =>
  (locale: string = 'en') =>
    `${SITE_URL}${locale === 'vi' ? '' : '/en'}${path}`;
export const privacyPolicyUrl = legal('/privacy-policy');
export const termsOfUseUrl = legal('/terms-of-use');
export const licensesUrl = legal('/licenses');

function safeDecode(part: string): string | null {
  try {
    return decodeURIComponent(part);
  } catch {
    // a malformed escape is not an id we can trust
    return null;
  }
}

/** Turns a messenger or social-network conversation address into its short link. */
export function normalizeMessengerMeUrl(url: string): string {
  const trimmed = url.trim();
  if (trimmed === '') return '';
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(trimmed) ? trimmed : `https://${trimmed}`;
  let parsed: URL;
  try {
    parsed = new URL(withScheme);
  } catch {
    return withScheme;
  }
  const host = parsed.hostname.toLowerCase().replace(/^www\./, '');
  const parts = parsed.pathname.split('/').filter(Boolean);
  let raw: string | undefined;
  if (host === MESSENGER_SHORT_HOST.toLowerCase()) {
    raw = parts[0];
  } else if (host === MESSENGER_WEB_HOST.toLowerCase()) {
    if (parts[0] === 't') raw = parts[1];
  } else if (SOCIAL_NETWORK_HOSTS.includes(host)) {
    if (parts[0] === 'messages' && parts[1] === 't') raw = parts[2];
    else if (parts[0] !== 'messages') raw = parts[0];
  }
  const id = raw === undefined ? null : safeDecode(raw);
  if (!id) return withScheme;
  return `https://${MESSENGER_SHORT_HOST}/${encodeURIComponent(id)}${parsed.search}`;
}

export function openMessengerSupport(url: string, source: string): void {
  const trimmed = url.trim();
  if (trimmed === '') return;
  trackMessengerContactTap(source);
  const target = normalizeMessengerMeUrl(trimmed);
  setTimeout(() => {
    openExternalUrl(target).catch(() => {});
  }, 50);
}

export type ShareResult = 'shared' | 'cancelled' | 'copied' | 'error';

export function appShareMessage(text: string, url: string): string {
  return `${text}\n${url}`;
}

export async function shareApp(text: string, url: string): Promise<ShareResult> {
  const nav = (globalThis as { navigator?: Navigator }).navigator;
  if (nav && typeof nav.share === 'function') {
    try {
      await nav.share({ text, url });
      return 'shared';
    } catch (e) {
      return (e as { name?: string })?.name === 'AbortError' ? 'cancelled' : 'error';
    }
  }
  try {
    await nav!.clipboard.writeText(appShareMessage(text, url));
    return 'copied';
  } catch {
    return 'error';
  }
}
