import { useTranslation } from 'react-i18next';
import { SegmentedControl } from '../platform/SegmentedControl';
import { ms } from '../platform/scale';
import { ASO } from '../platform/aso';
import { trackPreferenceChange } from '../platform/analytics';
import { useThemeStore, type ThemePreference } from '../platform/themePreferenceStore';
import { useLocaleStore } from '../platform/localeStore';
import { LANGUAGE_NAMES, LOCALE_PREFERENCES, type LocalePreference } from '../platform/locale';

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
      segments={LOCALE_PREFERENCES.map((v) => ({ value: v, testID: `locale.${v}`, ...localeSegmentLabels(v, t) }))}
      onSelect={(value) => {
        if (value !== preference) trackPreferenceChange('locale', value);
        setPreference(value);
      }}
    />
  );
}

/**
 * A language segment shows the language's own name, the same one the first-run
 * choice shows. A screen reader voice of the page's language may mangle a
 * foreign name, so the name in the page's language follows it when it differs.
 */
function localeSegmentLabels(value: LocalePreference, t: (key: string) => string) {
  if (value === 'system') return { label: t('locale.system') };
  const label = LANGUAGE_NAMES[value].native;
  const translated = t(`locale.${value}`);
  return { label, accessibilityLabel: translated === label ? label : `${label}, ${translated}` };
}
