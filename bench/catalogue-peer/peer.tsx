// The peer of the catalogue scroll: a react-native-web FlatList of the same
// 1,376 rows (28 chapter headers, 1,348 items) with the catalogue's window
// settings and fixed row heights, and nothing else on the page. Built by
// build.sh into one static page.
import { memo, useCallback } from 'react';
import { createRoot } from 'react-dom/client';
import { FlatList, Pressable, StyleSheet, Text, View } from 'react-native';
import { ms } from '../../web/platform/scale';

const CHAPTERS = 28;
const ITEMS = 1348;
const GAP = ms(4);
const GROUP = ms(104);
const ITEM = ms(64);

type Row = { key: string; kind: 'group' | 'item'; n: number; title: string };
const rows: Row[] = [];
const offsets: number[] = [];
let at = 0;
for (let c = 0; c < CHAPTERS; c++) {
  const count = Math.floor(ITEMS / CHAPTERS) + (c < ITEMS % CHAPTERS ? 1 : 0);
  rows.push({ key: `g:${c + 1}`, kind: 'group', n: c + 1, title: `Chapter ${c + 1}` });
  for (let i = 1; i <= count; i++) rows.push({ key: `i:${c + 1}:${i}`, kind: 'item', n: i, title: `Problem ${i}` });
}
for (const row of rows) {
  offsets.push(at);
  at += (row.kind === 'group' ? GROUP : ITEM) + GAP;
}

const RowView = memo(function RowView({ row }: { row: Row }) {
  if (row.kind === 'group')
    return (
      <Pressable accessibilityRole="button" style={[styles.card, styles.group]} testID={`peer.group.${row.n}`}>
        <View style={styles.flex}>
          <Text style={styles.small}>{`CHAPTER ${row.n}`}</Text>
          <Text style={styles.groupTitle} numberOfLines={1}>
            {row.title}
          </Text>
          <Text style={styles.small} numberOfLines={1}>
            48 problems
          </Text>
        </View>
        <Text style={styles.small}>▼</Text>
      </Pressable>
    );
  return (
    <Pressable accessibilityRole="link" style={[styles.card, styles.item]}>
      <View style={styles.badge}>
        <Text style={styles.small}>{row.n}</Text>
      </View>
      <View style={styles.flex}>
        <Text style={styles.text} numberOfLines={1}>
          {row.title}
        </Text>
        <Text style={styles.small} numberOfLines={1}>
          No data yet
        </Text>
      </View>
      <Text style={styles.small}>›</Text>
    </Pressable>
  );
});

function App() {
  const renderItem = useCallback(({ item }: { item: Row }) => <RowView row={item} />, []);
  return (
    <FlatList
      style={styles.fill}
      data={rows}
      keyExtractor={(r) => r.key}
      getItemLayout={(_d, index) => ({
        length: offsets[index + 1] === undefined ? at - offsets[index] : offsets[index + 1] - offsets[index],
        offset: offsets[index],
        index,
      })}
      initialNumToRender={16}
      maxToRenderPerBatch={12}
      windowSize={7}
      contentContainerStyle={styles.list}
      testID="catalog.list"
      renderItem={renderItem}
    />
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  flex: { flex: 1, gap: 2 },
  list: { padding: ms(16), width: '100%', maxWidth: 760, alignSelf: 'center' },
  card: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: ms(8),
    padding: ms(16),
    borderRadius: 12,
    borderWidth: 1,
    borderColor: '#d9c7a5',
    backgroundColor: '#f6ecd9',
    marginBottom: GAP,
    overflow: 'hidden',
  },
  group: { height: GROUP },
  item: { height: ITEM, paddingVertical: ms(8) },
  badge: {
    width: 30,
    height: 30,
    borderRadius: 15,
    alignItems: 'center',
    justifyContent: 'center',
    backgroundColor: '#d9c7a5',
  },
  text: { fontSize: ms(16), lineHeight: ms(24), fontWeight: 500, color: '#2b1d0e' },
  small: { fontSize: ms(14), lineHeight: ms(20), fontWeight: 500, color: '#6b5a45' },
  groupTitle: { fontSize: ms(17), fontWeight: 700, color: '#2b1d0e' },
});

const root = document.getElementById('root');
if (root) createRoot(root).render(<App />);
