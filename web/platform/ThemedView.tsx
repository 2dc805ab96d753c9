import { View, type ViewProps } from 'react-native';
import type { ThemeColor } from './theme';
import { useTheme } from './useTheme';

export type ThemedViewProps = ViewProps & { type?: ThemeColor };

export function ThemedView({ type, style, ...rest }: ThemedViewProps) {
  const theme = useTheme();
  return <View style={[{ backgroundColor: type ? theme[type] : 'transparent' }, style]} {...rest} />;
}
