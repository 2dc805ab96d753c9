// Board image share: a copy of the board is rendered off screen into a PNG
// and handed to the system's share sheet, or downloaded where the web view
// cannot share files (the desktop shell saves downloads into the user's
// downloads folder).
import { useCallback, useEffect, useRef, useState, type ReactElement, type RefObject } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, Text, View, type ViewStyle } from 'react-native';
import Ionicons from '@expo/vector-icons/Ionicons';
import { useTranslation } from 'react-i18next';
import { Spacing, useTheme, usePlayAccent } from '../platform/themeKit';
import { trackShareBoardResult, trackShareBoardStart } from '../platform/analytics';
import { boardImageFileName } from './boardImageFileName';

export type ShareOutcome = 'shared' | 'saved' | 'cancelled' | 'error';
export type ShareSource = 'play' | 'game_review' | 'solve' | 'board_setup';

/** Laid out like the screen's board, but invisible and out of the way. */
export const OFFSCREEN_CARD_STYLE: ViewStyle = {
  position: 'absolute',
  left: 0,
  top: 0,
  opacity: 0,
  pointerEvents: 'none',
  zIndex: -1,
};

/** The card is ready once laid out, or after this long at the latest. */
export const CARD_READY_TIMEOUT_MS = 1500;

type CanvasLike = { toBlob: (cb: (blob: Blob | null) => void, type?: string) => void };

async function renderPng(node: HTMLElement): Promise<Blob | null> {
  const { default: html2canvas } = await import('html2canvas');
  const ratio = typeof window !== 'undefined' && window.devicePixelRatio ? window.devicePixelRatio : 1;
  const canvas = (await html2canvas(node, {
    scale: Math.max(2, ratio),
    backgroundColor: null,
    useCORS: true,
    allowTaint: false,
    logging: false,
    onclone: (_doc: Document, el: HTMLElement) => {
      el.style.opacity = '1';
    },
  })) as unknown as CanvasLike;
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

function download(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.rel = 'noopener';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  // Give the browser time to start reading the blob before it goes.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

export async function shareBoardImage(
  cardRef: RefObject<unknown>,
  { title }: { title?: string },
): Promise<ShareOutcome> {
  try {
    const node = cardRef.current as HTMLElement | null;
    if (!node || typeof document === 'undefined') return 'error';
    const blob = await renderPng(node);
    if (!blob) return 'error';
    const name = boardImageFileName(title);
    const nav = navigator as Navigator & { canShare?: (d: unknown) => boolean };
    const file = typeof File !== 'undefined' ? new File([blob], name, { type: 'image/png' }) : null;
    if (file && typeof nav.share === 'function' && nav.canShare?.({ files: [file] })) {
      try {
        await nav.share({ files: [file], title } as ShareData);
        return 'shared';
      } catch (error) {
        return (error as { name?: string })?.name === 'AbortError' ? 'cancelled' : 'error';
      }
    }
    download(blob, name);
    return 'saved';
  } catch {
    return 'error';
  }
}

/** The off-screen frame around a copy of the board; reports ready once. */
export function BoardShareCard({
  board,
  cardRef,
  style,
  onReady,
}: {
  board: ReactElement;
  cardRef: RefObject<View | null>;
  style?: ViewStyle;
  onReady: () => void;
}) {
  const theme = useTheme();
  const reported = useRef(false);
  const ready = useCallback(() => {
    if (reported.current) return;
    reported.current = true;
    onReady();
  }, [onReady]);
  useEffect(() => {
    const timer = setTimeout(ready, CARD_READY_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [ready]);
  return (
    <View
      ref={cardRef}
      collapsable={false}
      onLayout={ready}
      style={[OFFSCREEN_CARD_STYLE, { backgroundColor: theme.background, padding: Spacing.three }, style]}
    >
      {board}
    </View>
  );
}

type Pending = { board: ReactElement; title: string; resolve: (o: ShareOutcome) => void };

export function useBoardShare(source: ShareSource) {
  const [pending, setPending] = useState<Pending | null>(null);
  const cardRef = useRef<View | null>(null);

  const share = useCallback(
    (boardElement: ReactElement | null | undefined, title: string): Promise<ShareOutcome> => {
      if (!boardElement) {
        trackShareBoardResult(source, 'error');
        return Promise.resolve('error');
      }
      trackShareBoardStart(source);
      return new Promise<ShareOutcome>((resolve) => setPending({ board: boardElement, title, resolve }));
    },
    [source],
  );

  const onReady = useCallback(async () => {
    if (!pending) return;
    // One frame more, so that images inside the copy have been placed.
    await new Promise((r) => setTimeout(r, 50));
    const outcome = await shareBoardImage(cardRef, { title: pending.title });
    trackShareBoardResult(source, outcome);
    setPending(null);
    pending.resolve(outcome);
  }, [pending, source]);

  const card = pending ? <BoardShareCard board={pending.board} cardRef={cardRef} onReady={onReady} /> : null;
  return { card, share, busy: pending !== null };
}

/** How long the saved or failed state stays on the button. */
export const SHARE_NOTICE_MS = 2000;

export function ShareBoardButton({
  onShare,
  busy,
  testID,
}: {
  onShare: () => Promise<ShareOutcome>;
  busy: boolean;
  testID?: string;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const [notice, setNotice] = useState<'saved' | 'failed' | null>(null);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), SHARE_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  const press = async () => {
    if (busy) return;
    const outcome = await onShare();
    if (outcome === 'saved') setNotice('saved');
    else if (outcome === 'error') setNotice('failed');
  };
  const label =
    notice === 'saved' ? t('share.boardSaved') : notice === 'failed' ? t('share.boardFailed') : t('share.board');
  return (
    <Pressable
      testID={testID}
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={press}
      style={styles.button}
    >
      {busy ? (
        <ActivityIndicator size={22} color={theme.text} />
      ) : notice === 'saved' ? (
        <Ionicons name="checkmark-circle" size={22} color={accent.primary} />
      ) : notice === 'failed' ? (
        <Ionicons name="alert-circle-outline" size={22} color={theme.text} />
      ) : (
        <Ionicons name="share-outline" size={22} color={theme.text} />
      )}
      {notice ? (
        <Text style={[styles.notice, { color: notice === 'saved' ? accent.primary : theme.text }]}>{label}</Text>
      ) : null}
    </Pressable>
  );
}

const styles = StyleSheet.create({
  button: { flexDirection: 'row', alignItems: 'center', gap: 6, padding: 6 },
  notice: { fontSize: 13, fontWeight: '600' },
});
