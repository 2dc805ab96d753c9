// Reading guides: six slides and a start item for ten books. The slide texts
// are dictionary entries under "bookGuide.books.{guide key}".
export const BOOK_GUIDE_SLIDE_KEYS = ['intro', 'purpose', 'method', 'ideas', 'roadmap', 'rules'] as const;
export type BookGuideSlideKey = (typeof BOOK_GUIDE_SLIDE_KEYS)[number];

export interface BookGuideSlide {
  key: BookGuideSlideKey;
  icon: string;
}

export interface BookGuide {
  bookKey: string;
  slides: BookGuideSlide[];
  startItemId: number;
}

function guide(bookKey: string, methodIcon: string, ideasIcon: string, startItemId: number): BookGuide {
  const icons: Record<BookGuideSlideKey, string> = {
    intro: 'book-outline',
    purpose: 'bulb-outline',
    method: methodIcon,
    ideas: ideasIcon,
    roadmap: 'map-outline',
    rules: 'shield-checkmark-outline',
  };
  return { bookKey, slides: BOOK_GUIDE_SLIDE_KEYS.map((key) => ({ key, icon: icons[key] })), startItemId };
}

export const BOOK_GUIDES: readonly BookGuide[] = [
  guide('sat-pha:lien-tuong-sat', 'eye-outline', 'flash-outline', 1),
  guide('sat-pha:sha-zhao-da-quan', 'grid-outline', 'swap-horizontal-outline', 9),
  guide('sat-pha:qi-zi-gong-sha', 'help-circle-outline', 'git-branch-outline', 1),
  guide('zhong-ju-miao-shou-300', 'search-outline', 'color-wand-outline', 1),
  guide('wu-guan-jun-zhong-ju', 'shield-outline', 'swap-vertical-outline', 1),
  guide('jian-yi-sheng-shi', 'scale-outline', 'walk-outline', 1),
  guide('jing-qiao-shi-yong-100', 'apps-outline', 'pause-outline', 1),
  guide('shi-yong-can-ju-1', 'list-outline', 'flag-outline', 1),
  guide('shi-yong-can-ju-2', 'list-outline', 'flag-outline', 1),
  guide('shi-yong-can-ju-3', 'grid-outline', 'flag-outline', 1),
];

const GUIDES_BY_KEY = new Map(BOOK_GUIDES.map((g) => [g.bookKey, g]));

export function hasBookGuide(key: string): boolean {
  return GUIDES_BY_KEY.has(key);
}

export function getBookGuide(key: string): BookGuide | null {
  return GUIDES_BY_KEY.get(key) ?? null;
}

/** The dictionary key of a guide: the book key with every ":" replaced by "__". */
export function bookGuideI18nKey(key: string): string {
  return key.replace(/:/g, '__');
}
