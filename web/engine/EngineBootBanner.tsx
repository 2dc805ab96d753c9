// The engine's start-up line over the board: download progress while it
// boots, or the reason it could not start.
import { ActivityIndicator, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';

import { ThemedText } from '../platform/ThemedText';
import { Spacing } from '../platform/theme';
import { useTheme } from '../platform/useTheme';
import { engineBootTexts, type BannerText } from './engineBootText';
import { usePikafishNnueStatus } from './usePikafishNnueStatus';

export interface EngineBootBannerProps {
  isBooting: boolean;
  errorMessage: string | null;
}

export function EngineBootBanner({ isBooting, errorMessage }: EngineBootBannerProps) {
  const { t } = useTranslation();
  const theme = useTheme();
  const status = usePikafishNnueStatus();
  const { progress, error } = engineBootTexts(status, isBooting, errorMessage);
  const render = (b: BannerText) => ('key' in b ? t(b.key, b.params) : b.text);
  if (!error && !progress) return null;
  return (
    <View
      accessibilityRole="alert"
      accessibilityLiveRegion="polite"
      aria-live="polite"
      testID="engine.bootBanner"
      style={[styles.banner, { backgroundColor: theme.backgroundElement }]}
    >
      {error ? (
        <ThemedText type="smallBold" testID="engine.bootBanner.error">
          {render(error)}
        </ThemedText>
      ) : (
        <>
          <ActivityIndicator size="small" color={theme.text} />
          <ThemedText type="small" testID="engine.bootBanner.progress">
            {render(progress!)}
          </ThemedText>
        </>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  banner: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.three,
    borderRadius: 10,
    alignSelf: 'stretch',
  },
});
