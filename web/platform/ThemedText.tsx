import { Text, type TextProps, type TextStyle } from 'react-native';
import { Fonts, type ThemeColor } from './theme';
import { ms } from './scale';
import { useTheme } from './useTheme';
import { LINK_BLUE } from './colors';

export type ThemedTextType = 'default' | 'small' | 'smallBold' | 'title' | 'subtitle' | 'link' | 'linkPrimary' | 'code';

export const TYPE_STYLES: Record<ThemedTextType, TextStyle> = {
  default: { fontSize: ms(16), lineHeight: ms(24), fontWeight: 500 },
  small: { fontSize: ms(14), lineHeight: ms(20), fontWeight: 500 },
  smallBold: { fontSize: ms(14), lineHeight: ms(20), fontWeight: 700 },
  title: { fontSize: ms(48), lineHeight: ms(52), fontWeight: 600 },
  subtitle: { fontSize: ms(32), lineHeight: ms(44), fontWeight: 600 },
  link: { fontSize: ms(14), lineHeight: ms(30) },
  linkPrimary: { fontSize: ms(14), lineHeight: ms(30), color: LINK_BLUE },
  code: { fontSize: ms(12), fontWeight: 500, fontFamily: Fonts.mono },
};

export type ThemedTextProps = TextProps & { type?: ThemedTextType; themeColor?: ThemeColor };

export function ThemedText({ type = 'default', themeColor = 'text', style, ...rest }: ThemedTextProps) {
  const theme = useTheme();
  return <Text style={[{ color: theme[themeColor], fontFamily: Fonts.sans }, TYPE_STYLES[type], style]} {...rest} />;
}
