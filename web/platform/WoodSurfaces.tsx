import { useEffect, useRef, type ReactNode } from 'react';
import { StyleSheet, View, type ViewProps } from 'react-native';
import { Asset } from 'expo-asset';
import { useBoardPalette, useThemeMode } from './useTheme';
import { WOOD_DARK_OVERLAY } from './theme';

const WOOD_IMAGE = require('../../assets/images/wood-oak.jpg');

function woodImageUri(): string | null {
  try {
    return Asset.fromModule(WOOD_IMAGE).uri;
  } catch {
    return null;
  }
}

/** Wood behind a screen: the table colour under the oak photograph, fixed while content scrolls. */
export function WoodTableFill({ layout = 'absolute' }: { layout?: 'absolute' | 'flex' }) {
  const palette = useBoardPalette();
  const mode = useThemeMode();
  const ref = useRef<View>(null);
  useEffect(() => {
    // react-native-web has no style for CSS backgrounds; its views are DOM elements.
    const node = ref.current as unknown as HTMLElement | null;
    const uri = woodImageUri();
    if (!node?.style || !uri) return;
    node.style.backgroundImage = `url("${uri}")`;
    node.style.backgroundSize = 'cover';
    node.style.backgroundPosition = 'center top';
    node.style.backgroundAttachment = 'fixed';
    node.style.backgroundRepeat = 'no-repeat';
  }, []);
  return (
    <View
      ref={ref}
      pointerEvents="none"
      style={[
        layout === 'absolute' ? StyleSheet.absoluteFill : styles.flexFill,
        styles.clip,
        { backgroundColor: palette.table },
      ]}
    >
      {mode === 'dark' ? <View style={[StyleSheet.absoluteFill, styles.darkOverlay]} /> : null}
    </View>
  );
}

export function WoodHeaderFill() {
  return <WoodTableFill layout="flex" />;
}

export function WoodAppShell({ children }: { children: ReactNode }) {
  const palette = useBoardPalette();
  return (
    <View style={[styles.shell, { backgroundColor: palette.table }]}>
      <WoodTableFill />
      <View style={styles.foreground}>{children}</View>
    </View>
  );
}

export function WoodScreen({ style, children, ...rest }: ViewProps) {
  return (
    <View style={[styles.screen, style]} {...rest}>
      <WoodTableFill />
      {children}
    </View>
  );
}

const styles = StyleSheet.create({
  flexFill: { flex: 1, width: '100%', height: '100%' },
  clip: { overflow: 'hidden' },
  darkOverlay: { backgroundColor: WOOD_DARK_OVERLAY.color, opacity: WOOD_DARK_OVERLAY.opacity },
  shell: { flex: 1, minHeight: 0 },
  foreground: { flex: 1, minHeight: 0, zIndex: 1 },
  screen: { flex: 1, minHeight: 0 },
});
