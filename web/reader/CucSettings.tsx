// The reader's settings: comments on the board, their narration and its
// speed, and the board's look.
import { Modal, Pressable, ScrollView, StyleSheet, Switch, View, useWindowDimensions } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ASO, MaxContentWidth, Spacing, ThemedText, useTheme } from '../platform/themeKit';
import { trackPreferenceChange } from '../platform/analytics';
import { BoardSkinPicker } from '../board/BoardSkinPicker';
import { useCommentOverlayStore } from './commentOverlayStore';
import { useLocalePreference } from '../platform/localeStore';
import { COMMENT_TTS_RATES, formatCommentTtsRate } from './commentCard';
import { setLiveCommentTtsRate, stopCommentTts } from './narrationService';
import { GOLD_ACCENT, ON_COLOR_TEXT, SWITCH_OFF_TRACK } from '../platform/colors';

const ON_COLOR = GOLD_ACCENT;

export function CucSettingsButton({ onPress }: { onPress: () => void }) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={t('cuc.settings')}
      hitSlop={8}
      onPress={onPress}
      testID={ASO.cucControl.settings}
      style={({ pressed }) => ({ opacity: pressed ? 0.5 : 1 })}
    >
      <Ionicons name="settings-outline" size={22} color={theme.text} />
    </Pressable>
  );
}

function SwitchRow({
  title,
  hint,
  value,
  onChange,
  testID,
}: {
  title: string;
  hint: string;
  value: boolean;
  onChange: (v: boolean) => void;
  testID?: string;
}) {
  return (
    <View style={styles.switchRow}>
      <Pressable
        accessibilityRole="switch"
        aria-checked={value}
        accessibilityLabel={`${title}. ${hint}`}
        onPress={() => onChange(!value)}
        style={styles.switchText}
        testID={testID}
      >
        <ThemedText type="smallBold">{title}</ThemedText>
        <ThemedText type="small" themeColor="textSecondary">
          {hint}
        </ThemedText>
      </Pressable>
      <Switch
        value={value}
        onValueChange={onChange}
        trackColor={{ true: ON_COLOR, false: SWITCH_OFF_TRACK }}
        thumbColor={ON_COLOR_TEXT}
      />
    </View>
  );
}

export function CucSettingsModal({
  visible,
  onClose,
  showCommentAudio,
}: {
  visible: boolean;
  onClose: () => void;
  showCommentAudio: boolean;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const { height } = useWindowDimensions();
  const { resolvedLocale: locale } = useLocalePreference();
  const s = useCommentOverlayStore();
  const setShow = (on: boolean) => {
    s.setShowComments(on);
    trackPreferenceChange('comment_visible', on ? 'on' : 'off');
  };
  const setAudio = (on: boolean) => {
    s.setPlayCommentAudio(on);
    trackPreferenceChange('comment_audio', on ? 'on' : 'off');
    if (!on) stopCommentTts();
  };
  return (
    <Modal transparent animationType="fade" visible={visible} onRequestClose={onClose}>
      <View style={styles.root}>
        <Pressable
          style={[StyleSheet.absoluteFill, styles.backdrop]}
          accessibilityRole="button"
          accessibilityLabel={t('cuc.settingsClose')}
          onPress={onClose}
        />
        <View
          style={[
            styles.sheet,
            {
              backgroundColor: theme.background,
              maxWidth: Math.min(360, MaxContentWidth),
              maxHeight: Math.max(280, height - 2 * Spacing.four),
            },
          ]}
        >
          <ScrollView contentContainerStyle={styles.content}>
            <ThemedText type="subtitle">{t('cuc.settings')}</ThemedText>
            <SwitchRow
              title={t('cuc.showComments')}
              hint={t('cuc.showCommentsHint')}
              value={s.showComments}
              onChange={setShow}
              testID={ASO.cucControl.showComments}
            />
            {showCommentAudio ? (
              <>
                <View style={[styles.divider, { backgroundColor: theme.backgroundSelected }]} />
                <SwitchRow
                  title={t('cuc.playCommentAudio')}
                  hint={t('cuc.playCommentAudioHint')}
                  value={s.playCommentAudio}
                  onChange={setAudio}
                  testID={ASO.cucControl.playCommentAudio}
                />
                {/* The spoken comments are recorded in Vietnamese only: in the
                    other languages the switch would otherwise seem to do nothing. */}
                {locale !== 'vi' ? (
                  <ThemedText type="small" themeColor="textSecondary" testID="cuc.narrationLanguage">
                    {t('cuc.narrationVietnameseOnly')}
                  </ThemedText>
                ) : null}
                {s.playCommentAudio ? (
                  <View style={styles.rateBlock} testID={ASO.cucControl.commentAudioRate}>
                    <ThemedText type="smallBold">{t('cuc.commentAudioRate')}</ThemedText>
                    <ThemedText type="small" themeColor="textSecondary">
                      {t('cuc.commentAudioRateHint')}
                    </ThemedText>
                    <View style={styles.chips}>
                      {COMMENT_TTS_RATES.map((rate) => {
                        const selected = rate === s.commentAudioRate;
                        return (
                          <Pressable
                            key={rate}
                            accessibilityRole="button"
                            aria-selected={selected}
                            onPress={() => {
                              if (selected) return;
                              trackPreferenceChange('comment_audio_rate', String(rate));
                              s.setCommentAudioRate(rate);
                              setLiveCommentTtsRate(rate);
                            }}
                            style={[
                              styles.chip,
                              {
                                borderColor: selected ? ON_COLOR : theme.backgroundSelected,
                                backgroundColor: selected ? ON_COLOR : 'transparent',
                              },
                            ]}
                          >
                            <ThemedText type="smallBold" style={selected ? { color: ON_COLOR_TEXT } : null}>
                              {formatCommentTtsRate(rate)}
                            </ThemedText>
                          </Pressable>
                        );
                      })}
                    </View>
                  </View>
                ) : null}
              </>
            ) : null}
            <View style={[styles.divider, { backgroundColor: theme.backgroundSelected }]} />
            <ThemedText type="smallBold">{t('explore.boardStyle')}</ThemedText>
            <BoardSkinPicker />
          </ScrollView>
        </View>
      </View>
    </Modal>
  );
}

const styles = StyleSheet.create({
  root: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.three },
  backdrop: { backgroundColor: 'rgba(0,0,0,0.45)' },
  sheet: { width: '100%', borderRadius: 20, overflow: 'hidden' },
  content: { padding: Spacing.three, gap: Spacing.two },
  switchRow: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  switchText: { flex: 1, gap: 2 },
  divider: { height: StyleSheet.hairlineWidth },
  rateBlock: { gap: Spacing.one },
  chips: { flexDirection: 'row', flexWrap: 'wrap', gap: Spacing.one },
  chip: { borderWidth: 1, borderRadius: 14, paddingHorizontal: Spacing.two, paddingVertical: 4 },
});
