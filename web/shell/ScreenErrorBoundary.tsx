// One screen's failure stays in that screen: the header with its back button,
// the tab bar and every other screen keep working, and the failed screen
// offers to try again. Without it, an error thrown while drawing any screen
// unmounts the whole page, navigation included.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { Spacing, ThemedText } from '../platform/themeKit';

function ScreenFailed({ onRetry }: { onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <View style={styles.center} testID="screen.error" accessibilityRole="alert">
      <ThemedText style={styles.message}>{t('common.screenError')}</ThemedText>
      <Pressable testID="screen.error.retry" accessibilityRole="button" onPress={onRetry} style={styles.retry}>
        <ThemedText type="smallBold">{t('common.retry')}</ThemedText>
      </Pressable>
    </View>
  );
}

type State = { failed: boolean };

export class ScreenErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('screen failed', error, info.componentStack);
  }

  render() {
    if (this.state.failed) return <ScreenFailed onRetry={() => this.setState({ failed: false })} />;
    return this.props.children;
  }
}

const styles = StyleSheet.create({
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four, gap: Spacing.three },
  message: { textAlign: 'center' },
  retry: {
    paddingHorizontal: Spacing.four,
    paddingVertical: Spacing.two,
    borderRadius: 12,
    minHeight: 44,
    justifyContent: 'center',
  },
});
