import { screen, waitFor } from '@testing-library/dom';
import { Text } from 'react-native';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import { useLocaleStore } from '../platform/localeStore';
import { setOverlayPieces } from './catalogOverlays';
import { useCatalogOverlay, useLibraryOverlay } from './useOverlays';

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function CatalogTitle({ bookKey }: { bookKey: string }) {
  const { text, ready, locale } = useCatalogOverlay(bookKey);
  return <Text testID="title">{`${locale}|${ready ? 'ready' : 'wait'}|${text('book.title', 'Tên gốc')}`}</Text>;
}

function EntryTitle() {
  const { entryTitle, ready } = useLibraryOverlay();
  return <Text testID="entry">{`${ready ? 'ready' : 'wait'}|${entryTitle('vkr', 'Vel Ka Ro')}`}</Text>;
}

const shown = (id: string) => screen.getByTestId(id).textContent;
const setLocale = (preference: 'vi' | 'en' | 'zh') => useLocaleStore.setState({ preference });
const settle = () => new Promise((r) => setTimeout(r, 50));

afterEach(() => {
  cleanupWeb();
  setOverlayPieces(null);
  useLocaleStore.setState({ preference: 'vi' });
});

test('Vietnamese is ready at once with the built-in text, nothing loaded', () => {
  const load = jest.fn(async () => ({ default: { 'book.title': 'X' } }));
  setOverlayPieces({ catalog: { 'vkr:en': load } });
  useLocaleStore.setState({ preference: 'vi' });
  renderWeb(<CatalogTitle bookKey="vkr" />);
  expect(shown('title')).toBe('vi|ready|Tên gốc');
  expect(load).not.toHaveBeenCalled();
});

test('another language waits for its overlay; a late result of a former language is dropped', async () => {
  const en = deferred<unknown>();
  const zh = deferred<unknown>();
  setOverlayPieces({ catalog: { 'vkr:en': () => en.promise, 'vkr:zh': () => zh.promise } });
  useLocaleStore.setState({ preference: 'en' });
  renderWeb(<CatalogTitle bookKey="vkr" />);
  expect(shown('title')).toBe('en|wait|Tên gốc');

  setLocale('zh');
  await waitFor(() => expect(shown('title')).toBe('zh|wait|Tên gốc'));
  en.resolve({ default: { 'book.title': 'English title' } });
  await settle();
  expect(shown('title')).toBe('zh|wait|Tên gốc');

  zh.resolve({ default: { 'book.title': '中文书名' } });
  await waitFor(() => expect(shown('title')).toBe('zh|ready|中文书名'));

  // Back to English: its overlay was cached by the load that arrived late.
  setLocale('en');
  await waitFor(() => expect(shown('title')).toBe('en|ready|English title'));
  setLocale('vi');
  await waitFor(() => expect(shown('title')).toBe('vi|ready|Tên gốc'));
});

test('library overlay: the entry title follows the language', async () => {
  setOverlayPieces({ library: { en: async () => ({ default: { 'entry.vkr.title': 'VKR (en)' } }) } });
  useLocaleStore.setState({ preference: 'en' });
  renderWeb(<EntryTitle />);
  await waitFor(() => expect(shown('entry')).toBe('ready|VKR (en)'));
});
