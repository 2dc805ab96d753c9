import { useTranslation } from 'react-i18next';
import { SegmentedControl } from './SegmentedControl';
import { ms } from './scale';
import { ASO } from './aso';
import { trackPreferenceChange } from './analytics';
import { useThemeStore, type ThemePreference } from './themePreferenceStore';
import { useLocaleStore } from './localeStore';
import { LOCALE_PREFERENCES, type LocalePreference } from './locale';

const THEMES: readonly ThemePreference[] = ['light', 'dark', 'system'];

export function ThemePreferenceControl({ embedded }: { embedded?: boolean }) {
  const { t } = useTranslation();
  const preference = useThemeStore((s) => s.preference);
  const setPreference = useThemeStore((s) => s.setPreference);
  return (
    <SegmentedControl
      embedded={embedded}
      labelSize={ms(12)}
      selected={preference}
      segments={THEMES.map((v) => ({ value: v, label: t(`theme.${v}`), testID: ASO.theme[v] }))}
      onSelect={(value) => {
        if (value !== preference) trackPreferenceChange('theme', value);
        setPreference(value);
      }}
    />
  );
}

export function LocalePreferenceControl({ embedded }: { embedded?: boolean }) {
  const { t } = useTranslation();
  const preference = useLocaleStore((s) => s.preference);
  const setPreference = useLocaleStore((s) => s.setPreference);
  return (
    <SegmentedControl<LocalePreference>
      embedded={embedded}
      wrap={embedded}
      labelSize={ms(11)}
      selected={preference}
      segments={LOCALE_PREFERENCES.map((v) => ({ value: v, label: t(`locale.${v}`), testID: `locale.${v}` }))}
      onSelect={(value) => {
        if (value !== preference) trackPreferenceChange('locale', value);
        setPreference(value);
      }}
    />
  );
}
