// What a required image or sound becomes once bundled, and how to turn it into
// an address the page can load.

/** The bundler gives web builds an object with a uri (images) or a plain path (other files). */
export type ImageModule = number | string | { uri: string; width?: number; height?: number };

export type ImageRegistration = { uri: string; width: number; height: number };

export function moduleUri(mod: ImageModule | null | undefined): string {
  if (typeof mod === 'string') return mod;
  if (mod && typeof mod === 'object' && typeof mod.uri === 'string') return mod.uri;
  return '';
}

export function registerImage(mod: ImageModule, width: number, height: number): ImageRegistration {
  return { uri: moduleUri(mod), width, height };
}

/**
 * A packaged file's address for things that do not resolve paths against the
 * page themselves (canvas rendering, CSS backgrounds): root paths are joined
 * to the page's own origin. Absolute and data addresses pass unchanged, and so
 * does everything outside a browser.
 */
export function bundledWebImageSource<T extends { uri: string }>(source: T, origin?: string): T {
  const base = origin ?? (typeof window !== 'undefined' && window.location ? window.location.origin : undefined);
  if (!base || base === 'null') return source;
  const uri = source.uri;
  if (/^[a-z][a-z0-9+.-]*:/i.test(uri)) return source;
  const path = uri.replace(/^\.?\/+/, '');
  return { ...source, uri: `${base.replace(/\/+$/, '')}/${path}` };
}
