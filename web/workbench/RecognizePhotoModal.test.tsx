import { fireEvent, screen } from '@testing-library/dom';
import { act } from 'react';
import i18n from '../platform/i18n';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import type { BoardRecognitionState } from '../recognition/useBoardRecognition';
import { RecognizePhotoModal } from './RecognizePhotoModal';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
// jsdom draws nothing: the crop component stands in as a plain box.
jest.mock('react-advanced-cropper', () => {
  const { forwardRef } = jest.requireActual('react');
  return {
    __esModule: true,
    RectangleStencil: () => null,
    Cropper: forwardRef((props: { src: string }, _ref: unknown) => (
      <div data-testid="cropper-image" data-src={props.src} />
    )),
  };
});

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
afterEach(cleanupWeb);

function rec(patch: Partial<BoardRecognitionState> = {}): BoardRecognitionState {
  return {
    open: true,
    phase: 'idle',
    progress: null,
    error: null,
    cropSrc: null,
    modelsCached: true,
    isDesktop: true,
    openModal: jest.fn(),
    closeModal: jest.fn(),
    pickLibrary: jest.fn(),
    pickCamera: jest.fn(),
    pasteClipboard: jest.fn(),
    cancelCrop: jest.fn(),
    confirmCrop: jest.fn(),
    ...patch,
  };
}

const text = () => document.body.textContent ?? '';
const CROP = 'blob:corvessa://app/1';

test('the start view in each phase', () => {
  const cases: {
    name: string;
    state: Partial<BoardRecognitionState>;
    shows: string[];
    hides: string[];
    buttons: boolean;
  }[] = [
    {
      name: 'idle, models not yet here',
      state: { modelsCached: false },
      shows: [
        'From photo',
        'Ctrl+V to paste. The first use downloads recognition models',
        'Paste image',
        'Photo library',
      ],
      hides: ['Opening photo…'],
      buttons: true,
    },
    {
      name: 'idle, models here',
      state: {},
      shows: ['Ctrl+V to paste.'],
      hides: ['The first use downloads'],
      buttons: true,
    },
    { name: 'picking', state: { phase: 'picking' }, shows: ['Opening photo…'], hides: ['Paste image'], buttons: false },
    {
      name: 'downloading at 0.99',
      state: { phase: 'downloading', progress: 0.99 },
      shows: ['Downloading recognition models… 99%'],
      hides: [],
      buttons: false,
    },
    {
      name: 'downloading, size unknown',
      state: { phase: 'downloading', progress: null },
      shows: ['Downloading recognition models… …%'],
      hides: [],
      buttons: false,
    },
    { name: 'recognizing', state: { phase: 'recognizing' }, shows: ['Reading the board…'], hides: [], buttons: false },
    {
      name: 'error',
      state: { phase: 'error', error: 'clipboard_empty' },
      shows: ['Paste image'],
      hides: [],
      buttons: true,
    },
  ];
  for (const c of cases) {
    renderWeb(<RecognizePhotoModal rec={rec(c.state)} />);
    for (const s of c.shows) expect([c.name, text()]).toEqual([c.name, expect.stringContaining(s)]);
    for (const s of c.hides) expect([c.name, text()]).toEqual([c.name, expect.not.stringContaining(s)]);
    expect([c.name, screen.queryByTestId('photo.paste') !== null]).toEqual([c.name, c.buttons]);
    expect([c.name, screen.queryByTestId('photo.busy') !== null]).toEqual([c.name, !c.buttons]);
    cleanupWeb();
  }
});

test('errors: two short codes get their own message, everything else one; the raw text never shows', () => {
  const cases: [string, string][] = [
    ['clipboard_empty', 'No image on the clipboard — copy a photo, then paste again.'],
    ['no_board', 'No board found in this photo — recapture the full board with all four corners.'],
    ['recognition failed: no_board (confidence 0.01)', 'No board found in this photo'],
    ['image_unreadable: Permission denied', 'Could not read this photo. Try a clearer, more overhead shot.'],
    ['model HTTP error: 404', 'Could not read this photo.'],
    ['layout must be 10×9', 'Could not read this photo.'],
    ['paste: clipboard_empty', 'Could not read this photo.'],
  ];
  for (const [error, message] of cases) {
    for (const cropSrc of [null, CROP]) {
      renderWeb(<RecognizePhotoModal rec={rec({ phase: 'error', error, cropSrc })} />);
      const box = screen.getByTestId('photo.error').textContent ?? '';
      expect([error, box]).toEqual([error, expect.stringContaining(message)]);
      expect([error, text()]).toEqual([error, expect.not.stringContaining(error)]);
      cleanupWeb();
    }
  }
  renderWeb(<RecognizePhotoModal rec={rec()} />);
  expect(screen.queryByTestId('photo.error')).toBeNull();
});

test('buttons run the flow; the backdrop and Cancel close the dialog', () => {
  const r = rec();
  renderWeb(<RecognizePhotoModal rec={r} />);
  act(() => void fireEvent.click(screen.getByTestId('photo.paste')));
  act(() => void fireEvent.click(screen.getByTestId('photo.library')));
  act(() => void fireEvent.click(screen.getByTestId('photo.cancel')));
  act(() => void fireEvent.click(screen.getAllByLabelText('Cancel')[0]));
  expect(r.pasteClipboard).toHaveBeenCalledTimes(1);
  expect(r.pickLibrary).toHaveBeenCalledTimes(1);
  expect(r.closeModal).toHaveBeenCalledTimes(2);
});

test('the crop view: the picture, the error above it, and the shade while the crop is read', () => {
  const cases: { phase: BoardRecognitionState['phase']; progress?: number; shade: boolean; line?: string }[] = [
    { phase: 'cropping', shade: false },
    { phase: 'error', shade: false },
    { phase: 'picking', shade: true },
    { phase: 'downloading', progress: 0.42, shade: true, line: 'Downloading recognition models… 42%' },
    { phase: 'recognizing', shade: true, line: 'Reading the board…' },
  ];
  for (const c of cases) {
    const r = rec({ phase: c.phase, cropSrc: CROP, progress: c.progress ?? null });
    renderWeb(<RecognizePhotoModal rec={r} />);
    expect(screen.getByTestId('cropper-image').getAttribute('data-src')).toBe(CROP);
    expect(text()).toContain('Crop the board');
    expect(screen.queryByTestId('photo.paste')).toBeNull();
    expect([c.phase, screen.queryByTestId('photo.cropper.busy') !== null]).toEqual([c.phase, c.shade]);
    const done = screen.getByTestId('photo.crop.done');
    expect([c.phase, done.getAttribute('aria-disabled') === 'true']).toEqual([c.phase, c.shade]);
    expect([c.phase, screen.getByTestId('photo.crop.rotate').getAttribute('aria-disabled') === 'true']).toEqual([
      c.phase,
      c.shade,
    ]);
    if (c.line) expect(screen.getByTestId('photo.cropper.busy').textContent).toContain(c.line);
    act(() => void fireEvent.click(screen.getAllByText('Cancel').at(-1)!));
    expect(r.cancelCrop).toHaveBeenCalledTimes(1);
    cleanupWeb();
  }
});

test('Ctrl+V pastes while the dialog is open and idle, never while a crop is being read', () => {
  const paste = () => {
    const e = new Event('paste', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  };
  const cases: { name: string; state: Partial<BoardRecognitionState>; pastes: boolean }[] = [
    { name: 'idle', state: {}, pastes: true },
    { name: 'after an error', state: { phase: 'error', error: 'no_board' }, pastes: true },
    { name: 'cropping (paste another picture)', state: { phase: 'cropping', cropSrc: CROP }, pastes: true },
    { name: 'reading the crop', state: { phase: 'recognizing', cropSrc: CROP }, pastes: false },
    { name: 'saving the crop', state: { phase: 'picking', cropSrc: CROP }, pastes: false },
    { name: 'opening a picture', state: { phase: 'picking' }, pastes: false },
    { name: 'closed', state: { open: false }, pastes: false },
  ];
  for (const c of cases) {
    const r = rec(c.state);
    renderWeb(<RecognizePhotoModal rec={r} />);
    expect([c.name, paste()]).toEqual([c.name, c.pastes]);
    expect([c.name, (r.pasteClipboard as jest.Mock).mock.calls.length]).toEqual([c.name, c.pastes ? 1 : 0]);
    cleanupWeb();
  }
  // Closing takes the listener away.
  const r = rec();
  renderWeb(<RecognizePhotoModal rec={r} />);
  cleanupWeb();
  expect(paste()).toBe(false);
});
