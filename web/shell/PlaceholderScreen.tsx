// Stands in for a screen that is not built yet, so every route already opens.
import { StyleSheet, View } from 'react-native';
import { Stack } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ThemedText } from '../platform/ThemedText';
import { WoodScreen } from '../platform/WoodSurfaces';
import { Spacing } from '../platform/theme';
import { stackOptions } from '../platform/navigation';

export function PlaceholderScreen({
  titleKey,
  testID,
  inStack = true,
}: {
  titleKey: string;
  testID?: string;
  inStack?: boolean;
}) {
  const { t } = useTranslation();
  const title = t(titleKey);
  const body = (
    <View style={styles.center}>
      <ThemedText type="subtitle">{title}</ThemedText>
    </View>
  );
  // The stack already lays every screen on wood; tab screens bring their own.
  if (inStack) {
    return (
      <View style={styles.fill} testID={testID}>
        <Stack.Screen options={stackOptions({ title }) as never} />
        {body}
      </View>
    );
  }
  return <WoodScreen testID={testID}>{body}</WoodScreen>;
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
});
