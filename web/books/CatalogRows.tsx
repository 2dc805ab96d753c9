// The rows of a book's catalogue. The longest book lists 1,348 items, and rows
// are drawn as they scroll into view, so a row is cheap: memoised on plain
// props (its data object, a few flags and texts, one style set made per theme
// and accent, callbacks that keep their identity) and reading no store,
// context or translation of its own. Only rows whose props change draw again.
import { memo } from 'react';
import { Pressable, StyleSheet, Text, View, type TextStyle, type ViewStyle } from 'react-native';
import { Fonts, Spacing, ms, type AppTheme } from '../platform/themeKit';
import { TYPE_STYLES } from '../platform/ThemedText';
import { ON_COLOR_TEXT } from '../platform/colors';
import { PROGRESS_MARKS, type CatalogRowItem, type CatalogSection, type ProgressMark } from './catalogModel';

export const LIST_PADDING = Spacing.three;
const ROW_GAP = Spacing.one;
const GROUP_CARD = ms(104);
const ITEM_CARD = ms(64);
/** Every row's height, gap included: the list places rows without measuring them. */
export const ROW_HEIGHTS = { group: GROUP_CARD + ROW_GAP, item: ITEM_CARD + ROW_GAP };

/**
 * The styles of every row state for one theme and accent. Each is one
 * compiled style (class names, no inline style to work out at each draw), made
 * once per theme and accent.
 */
export type CatalogRowLook = {
  group: ViewStyle;
  tag: TextStyle;
  handicap: TextStyle;
  groupTitle: TextStyle;
  secondary: TextStyle;
  chevron: TextStyle;
  /** By [last][available][pressed]. */
  item: ViewStyle[][][];
  badge: [ViewStyle, ViewStyle];
  badgeText: [TextStyle, TextStyle];
  title: TextStyle;
  marks: Record<ProgressMark, TextStyle>;
};

const looks = new WeakMap<AppTheme, Map<string, CatalogRowLook>>();

export function catalogRowLook(theme: AppTheme, accent: string): CatalogRowLook {
  let byAccent = looks.get(theme);
  if (!byAccent) looks.set(theme, (byAccent = new Map()));
  let look = byAccent.get(accent);
  if (!look) byAccent.set(accent, (look = makeLook(theme, accent)));
  return look;
}

function makeLook(theme: AppTheme, accent: string): CatalogRowLook {
  const text = (type: 'default' | 'small', color: string): TextStyle => ({
    color,
    fontFamily: Fonts.sans,
    ...TYPE_STYLES[type],
  });
  const surface = { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected };
  const itemStyle = (last: boolean, available: boolean, pressed: boolean): ViewStyle => ({
    ...shape.card,
    ...shape.itemCard,
    ...surface,
    ...(last ? { backgroundColor: `${accent}22`, borderLeftWidth: 3, borderLeftColor: accent } : null),
    opacity: !available ? 0.4 : pressed ? 0.7 : 1,
  });
  const small = text('small', theme.text);
  const secondary = text('small', theme.textSecondary);
  const s = StyleSheet.create({
    group: { ...shape.card, ...shape.groupCard, ...surface },
    tag: { ...secondary, ...shape.tag },
    handicap: { ...text('small', accent), ...shape.handicap, borderColor: accent },
    groupTitle: { ...text('default', theme.text), ...shape.groupTitle },
    secondary,
    chevron: text('default', theme.textSecondary),
    badge: { ...shape.badge, backgroundColor: theme.backgroundSelected },
    badgeLast: { ...shape.badge, backgroundColor: accent },
    badgeText: small,
    badgeTextLast: { ...small, ...shape.badgeLast },
    title: text('default', theme.text),
    due: text('default', PROGRESS_MARKS.due.color),
    mastered: text('default', PROGRESS_MARKS.mastered.color),
    solved: text('default', PROGRESS_MARKS.solved.color),
    item000: itemStyle(false, false, false),
    item001: itemStyle(false, false, true),
    item010: itemStyle(false, true, false),
    item011: itemStyle(false, true, true),
    item100: itemStyle(true, false, false),
    item101: itemStyle(true, false, true),
    item110: itemStyle(true, true, false),
    item111: itemStyle(true, true, true),
  });
  return {
    group: s.group,
    tag: s.tag,
    handicap: s.handicap,
    groupTitle: s.groupTitle,
    secondary: s.secondary,
    chevron: s.chevron,
    item: [
      [
        [s.item000, s.item001],
        [s.item010, s.item011],
      ],
      [
        [s.item100, s.item101],
        [s.item110, s.item111],
      ],
    ],
    badge: [s.badge, s.badgeLast],
    badgeText: [s.badgeText, s.badgeTextLast],
    title: s.title,
    marks: { due: s.due, mastered: s.mastered, solved: s.solved },
  };
}

export type CatalogGroupRowProps = {
  section: CatalogSection;
  expanded: boolean;
  /** The line under the title: the subtitle while closed, else the item count. */
  detail: string;
  look: CatalogRowLook;
  onToggle: (sectionKey: string) => void;
};

export const CatalogGroupRow = memo(function CatalogGroupRow({
  section,
  expanded,
  detail,
  look,
  onToggle,
}: CatalogGroupRowProps) {
  return (
    <Pressable
      accessibilityRole="button"
      aria-expanded={expanded}
      onPress={() => onToggle(section.key)}
      testID={`catalog.group.${section.key}`}
      style={look.group}
    >
      <View style={styles.flex}>
        <View style={styles.tagRow}>
          <Text style={look.tag}>{section.label}</Text>
          {section.handicap ? <Text style={look.handicap}>{`⚑ ${section.handicap}`}</Text> : null}
        </View>
        <Text style={look.groupTitle} numberOfLines={1}>
          {section.title}
        </Text>
        <Text style={look.secondary} numberOfLines={1}>
          {detail}
        </Text>
      </View>
      <Text style={look.chevron}>{expanded ? '▼' : '›'}</Text>
    </Pressable>
  );
});

export type CatalogItemRowProps = {
  item: CatalogRowItem;
  /** The catalogue's last visited item. */
  last: boolean;
  mark: ProgressMark | null;
  /** The translated "no data yet" text, shown under items without data. */
  noData: string;
  look: CatalogRowLook;
  onOpen: (item: CatalogRowItem) => void;
};

export const CatalogItemRow = memo(function CatalogItemRow({
  item,
  last,
  mark,
  noData,
  look,
  onOpen,
}: CatalogItemRowProps) {
  // One line under the title, so every row has the same height.
  const secondLine = [item.subtitle, item.available ? undefined : noData].filter(Boolean).join(' · ');
  const states = look.item[last ? 1 : 0][item.available ? 1 : 0];
  const at = last ? 1 : 0;
  return (
    <Pressable
      accessibilityRole="link"
      accessibilityState={{ disabled: !item.available }}
      aria-current={last ? 'location' : undefined}
      accessibilityLabel={[item.title, item.subtitle, mark ? PROGRESS_MARKS[mark].glyph : undefined]
        .filter(Boolean)
        .join('. ')}
      disabled={!item.available}
      onPress={() => onOpen(item)}
      testID={`catalog.item.${item.bookKey}:${item.id}`}
      style={({ pressed }) => states[pressed ? 1 : 0]}
    >
      <View style={look.badge[at]}>
        <Text style={look.badgeText[at]}>{item.displayIndex}</Text>
      </View>
      <View style={styles.flex}>
        <Text style={look.title} numberOfLines={1}>
          {item.title}
        </Text>
        {secondLine ? (
          <Text style={look.secondary} numberOfLines={1}>
            {secondLine}
          </Text>
        ) : null}
      </View>
      {mark ? (
        <Text style={look.marks[mark]} testID={`catalog.mark.${item.bookKey}:${item.id}`}>
          {PROGRESS_MARKS[mark].glyph}
        </Text>
      ) : null}
      <Text style={look.chevron}>›</Text>
    </Pressable>
  );
});

const styles = StyleSheet.create({
  flex: { flex: 1, gap: 2 },
  tagRow: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
});

/** The rows' shapes, merged into each theme's compiled styles. */
const shape = {
  card: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    padding: Spacing.three,
    borderRadius: 12,
    borderWidth: 1,
    marginBottom: ROW_GAP,
    overflow: 'hidden',
  },
  groupCard: { height: GROUP_CARD },
  itemCard: { height: ITEM_CARD, paddingVertical: Spacing.two },
  tag: { letterSpacing: 1.2 },
  handicap: { borderWidth: 1, borderRadius: 8, paddingHorizontal: 6 },
  groupTitle: { fontFamily: Fonts.serif, fontSize: ms(17), fontWeight: 700 },
  badge: { width: 30, height: 30, borderRadius: 15, alignItems: 'center', justifyContent: 'center' },
  badgeLast: { color: ON_COLOR_TEXT, fontWeight: 700 },
} satisfies Record<string, ViewStyle | TextStyle>;
