// The header's bookmark toggle of the reader and the trainer.
import { Pressable } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { usePlayAccent, useTheme } from '../platform/themeKit';
import { trackBookmarkToggle } from '../platform/analytics';
import { useBookmarkStore } from './bookmarkStore';

export function BookmarkButton({ recordKey }: { recordKey?: string }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const bookmarked = useBookmarkStore((s) => (recordKey ? recordKey in s.bookmarks : false));
  const toggle = useBookmarkStore((s) => s.toggleBookmark);
  if (!recordKey) return null;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={t(bookmarked ? 'bookmark.remove' : 'bookmark.add')}
      aria-pressed={bookmarked}
      hitSlop={8}
      testID="reader.bookmark"
      onPress={() => {
        trackBookmarkToggle(recordKey, !bookmarked);
        toggle(recordKey, Date.now());
      }}
      style={({ pressed }) => ({ opacity: pressed ? 0.5 : 1 })}
    >
      <Ionicons
        name={bookmarked ? 'bookmark' : 'bookmark-outline'}
        size={22}
        color={bookmarked ? accent.primary : theme.text}
      />
    </Pressable>
  );
}
