// The branch tree beside the board: where the current line lies, which
// branches are studied, and a row per branch to jump to it.
import { memo, useCallback, useEffect, useMemo, useRef } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Fonts, Spacing, ThemedText, useTheme } from '../platform/themeKit';
import { SELECTED_BRANCH_BLUE, choiceBadgeColor, selectedBranchColor } from '../platform/readableColors';
import { useLocalizedNotation } from '../platform/localeStore';
import { cucRound, type Cuc } from '../xiangqi/cuc';
import type { StackFrame } from '../xiangqi/lineTree';
import { formatVariantLabel, localizeMethodLabel } from '../board/choiceLabels';
import { choiceArrowColor } from '../platform/colors';
import { branchProgressKey } from './studyKeys';
import { useStudyProgressStore } from './studyProgressStore';
import {
  buildVariantTree,
  flattenVariantTree,
  framesEqual,
  itemKey,
  methodHasVariants,
  stackStartsWith,
  type VariantTreeNode,
  type VariantTreeRow,
} from './variantTree';
import { BRANCH_GREEN, ON_COLOR_TEXT } from '../platform/colors';

const SELECTED = SELECTED_BRANCH_BLUE;
const RESTUDY = BRANCH_GREEN;

type Props = {
  cuc: Cuc;
  cuocIdx: number;
  currentStack: StackFrame[];
  onJump: (frames: StackFrame[], step: number) => void;
  recordKey?: string;
};

// Drawn again only when the line on show, the studied marks or the tree
// change; then only the rows whose look changed (the old and the new current
// row, their paths and the badges under them) are drawn again.
export const MoveList = memo(function MoveList({ cuc, cuocIdx, currentStack, onJump, recordKey }: Props) {
  const { t } = useTranslation();
  const { format } = useLocalizedNotation();
  const studied = useStudyProgressStore((s) => s.studied);
  const clearStudied = useStudyProgressStore((s) => s.clearStudied);

  const { mainRows, methodRows } = useMemo(() => {
    // The entry at the index itself, not clamped: an index past the list shows no tree.
    const rounds = Array.isArray(cuc.cuoc) && cuc.cuoc.length > 0 ? cuc.cuoc : null;
    const round = rounds ? rounds[cuocIdx] : cucRound(cuc);
    const mainline = round?.mainline;
    const methods = round?.methods ?? [];
    const label = (l: string) => formatVariantLabel(t, l);
    const mainRoot: VariantTreeNode = {
      frames: [{ type: 'main' }],
      halfStep: 1,
      label: t('cuc.mainline'),
      firstMove: null,
      children: [],
    };
    return {
      mainRows: mainline ? flattenVariantTree(buildVariantTree(cuc, cuocIdx, mainRoot, label)) : [],
      methodRows: methods.filter(methodHasVariants).map((m) =>
        flattenVariantTree(
          buildVariantTree(
            cuc,
            cuocIdx,
            {
              frames: [{ type: 'method', methodId: m.id }],
              halfStep: 1,
              label: localizeMethodLabel(t, m.label),
              firstMove: { text: m.firstMove, side: 'red' },
              children: [],
            },
            label,
          ),
        ),
      ),
    };
  }, [cuc, cuocIdx, t]);

  const onRestudy = useCallback(
    (key: string, frames: StackFrame[]) => {
      clearStudied(key);
      onJump(frames, 0);
    },
    [clearStudied, onJump],
  );

  const row = (r: VariantTreeRow) => {
    const { node, depth, parent } = r;
    const selected = framesEqual(currentStack, node.frames);
    const key = recordKey ? branchProgressKey(recordKey, cuocIdx, node.frames) : null;
    return (
      <MoveListRow
        key={itemKey(node)}
        row={r}
        title={depth === 0 || !node.firstMove ? node.label : format(node.firstMove.text)}
        selected={selected}
        inPath={!selected && stackStartsWith(currentStack, node.frames)}
        parentSelected={parent ? framesEqual(currentStack, parent.frames) : false}
        studiedKey={key && key in studied ? key : null}
        onJump={onJump}
        onRestudy={onRestudy}
      />
    );
  };

  return (
    <View style={styles.list} testID="aso.move-list">
      <ThemedText type="small" themeColor="textSecondary" style={styles.hint}>
        {t('cuc.variantHint')}
      </ThemedText>
      {mainRows.map(row)}
      {methodRows.length > 0 ? (
        <>
          <ThemedText type="smallBold" style={styles.section}>
            {t('cuc.methods')}
          </ThemedText>
          {methodRows.map((rows) => rows.map(row))}
        </>
      ) : null}
    </View>
  );
});

type RowProps = {
  row: VariantTreeRow;
  title: string;
  selected: boolean;
  inPath: boolean;
  parentSelected: boolean;
  /** The row's branch key when it is studied. */
  studiedKey: string | null;
  onJump: (frames: StackFrame[], step: number) => void;
  onRestudy: (key: string, frames: StackFrame[]) => void;
};

/** Brings a row into its list's view when it becomes the current one, scrolling no further than needed. */
function revealRow(el: unknown) {
  const node = el as { scrollIntoView?: (options: object) => void } | null;
  if (typeof node?.scrollIntoView === 'function') node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

const MoveListRow = memo(function MoveListRow({
  row: { node, depth, index },
  title,
  selected,
  inPath,
  parentSelected,
  studiedKey,
  onJump,
  onRestudy,
}: RowProps) {
  const { t } = useTranslation();
  const theme = useTheme();
  const ref = useRef<View>(null);
  useEffect(() => {
    if (selected) revealRow(ref.current);
  }, [selected]);
  const root = depth === 0;
  // Each badge colour darkened as far as its white number needs.
  const badge = choiceBadgeColor(
    parentSelected ? choiceArrowColor(index) : selected || inPath ? SELECTED : theme.backgroundSelected,
  );
  const isMainRoot = root && node.frames[0].type === 'main';
  return (
    <Pressable
      ref={ref}
      accessibilityRole="button"
      accessibilityLabel={title}
      onPress={() => onJump(node.frames, isMainRoot ? 0 : node.halfStep)}
      testID={`reader.tree.${itemKey(node)}`}
      style={({ pressed }) => [
        styles.row,
        { paddingLeft: Spacing.two + depth * Spacing.three, opacity: pressed ? 0.65 : 1 },
        selected ? { backgroundColor: SELECTED + '18' } : inPath ? { backgroundColor: SELECTED + '0c' } : null,
      ]}
    >
      {!root ? (
        <View style={[styles.badge, { backgroundColor: badge }]}>
          <ThemedText style={styles.badgeText}>{index + 1}</ThemedText>
        </View>
      ) : null}
      <ThemedText
        numberOfLines={1}
        style={[
          styles.title,
          {
            color: selected || inPath ? selectedBranchColor(theme) : theme.text,
            fontWeight: selected ? '700' : '600',
          },
          root ? null : { fontFamily: Fonts.mono },
        ]}
      >
        {title}
      </ThemedText>
      {studiedKey ? (
        <ThemedText accessibilityLabel={t('cuc.branchStudied')} style={{ color: RESTUDY }} testID="reader.tree.studied">
          ✓
        </ThemedText>
      ) : null}
      {studiedKey ? (
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={t('cuc.resetBranch')}
          hitSlop={6}
          onPress={() => onRestudy(studiedKey, node.frames)}
        >
          <Ionicons name="refresh" size={16} color={RESTUDY} />
        </Pressable>
      ) : null}
    </Pressable>
  );
});

const styles = StyleSheet.create({
  list: { paddingVertical: Spacing.one },
  hint: { paddingHorizontal: Spacing.two, paddingBottom: Spacing.one },
  section: { paddingHorizontal: Spacing.two, paddingTop: Spacing.two },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.one,
    paddingVertical: Spacing.one,
    paddingRight: Spacing.two,
    borderRadius: 6,
  },
  badge: {
    minWidth: 20,
    height: 20,
    borderRadius: 10,
    alignItems: 'center',
    justifyContent: 'center',
    paddingHorizontal: 4,
  },
  badgeText: { color: ON_COLOR_TEXT, fontSize: 12, lineHeight: 16, fontWeight: '700' },
  title: { flexShrink: 1, fontSize: 14 },
});
