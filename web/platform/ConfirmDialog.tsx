import { useCallback, useEffect, useRef, useState } from 'react';
import { Modal, Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { ThemedText } from './ThemedText';
import { Fonts, Spacing } from './theme';
import { ms } from './scale';
import { usePlayAccent, useTheme } from './useTheme';

export type ConfirmRequest = { title: string; message: string; confirmLabel: string; cancelLabel: string };

type Pending = { request: ConfirmRequest; resolve: (answer: boolean) => void };

/** An in-page confirmation: render `dialog` and await `confirm(request)`. */
export function useConfirmDialog() {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const answer = useCallback((value: boolean) => {
    const p = pendingRef.current;
    if (!p) return;
    pendingRef.current = null;
    // close first, then deliver
    setPending(null);
    p.resolve(value);
  }, []);

  const confirm = useCallback((request: ConfirmRequest) => {
    return new Promise<boolean>((resolve) => {
      // A new request replaces the shown one, which is answered "no".
      const earlier = pendingRef.current;
      const next = { request, resolve };
      pendingRef.current = next;
      setPending(next);
      earlier?.resolve(false);
    });
  }, []);

  useEffect(() => () => pendingRef.current?.resolve(false), []);

  const dialog = pending ? <ConfirmDialogView request={pending.request} onAnswer={answer} /> : null;
  return { confirm, dialog };
}

function ConfirmDialogView({ request, onAnswer }: { request: ConfirmRequest; onAnswer: (v: boolean) => void }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  return (
    <Modal transparent animationType="fade" visible onRequestClose={() => onAnswer(false)}>
      <View style={styles.root}>
        <Pressable
          style={[StyleSheet.absoluteFill, styles.backdrop]}
          accessibilityRole="button"
          accessibilityLabel={request.cancelLabel || t('boardSetup.saveCancel')}
          onPress={() => onAnswer(false)}
        />
        <View style={[styles.card, { backgroundColor: theme.background }]} accessibilityRole="alert">
          <ThemedText style={styles.title}>{request.title}</ThemedText>
          <ThemedText themeColor="textSecondary" style={styles.message}>
            {request.message}
          </ThemedText>
          <View style={styles.row}>
            <Pressable
              accessibilityRole="button"
              onPress={() => onAnswer(false)}
              style={({ pressed }) => [
                styles.button,
                { backgroundColor: theme.backgroundElement, opacity: pressed ? 0.7 : 1 },
              ]}
            >
              <ThemedText style={styles.buttonLabel}>{request.cancelLabel}</ThemedText>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              onPress={() => onAnswer(true)}
              style={({ pressed }) => [
                styles.button,
                styles.confirm,
                { backgroundColor: pressed ? accent.primaryPressed : accent.primary },
              ]}
            >
              <ThemedText style={[styles.buttonLabel, { color: accent.primaryFg }]}>{request.confirmLabel}</ThemedText>
            </Pressable>
          </View>
        </View>
      </View>
    </Modal>
  );
}

const styles = StyleSheet.create({
  root: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  backdrop: { backgroundColor: 'rgba(0,0,0,0.45)' },
  card: { width: '100%', maxWidth: 360, borderRadius: 16, padding: Spacing.four, gap: Spacing.three },
  title: { fontSize: ms(18), fontWeight: 700, fontFamily: Fonts.rounded },
  message: { fontSize: ms(15), lineHeight: ms(22) },
  row: { flexDirection: 'row', gap: Spacing.two },
  button: { flex: 1, height: 46, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
  confirm: { flex: 1.2 },
  buttonLabel: { fontSize: ms(15), fontWeight: 600 },
});
