// Pieces that keep a screen still while status messages come and go: a slot
// of fixed height that banners appear in (a taller one overlays what lies
// below instead of pushing it down), and a scroll view that always keeps
// room for its scroll bar, so content does not shift sideways when the bar
// appears.
import { useEffect, useRef, type ReactNode } from 'react';
import { ScrollView, StyleSheet, View, type ScrollViewProps } from 'react-native';

export function BannerSlot({ height, children, testID }: { height: number; children?: ReactNode; testID?: string }) {
  return (
    <View style={[styles.slot, { height }]} testID={testID}>
      <View style={styles.content}>{children}</View>
    </View>
  );
}

/** A vertical scroll view whose content width does not change when its scroll bar comes or goes. */
export function SteadyScrollView(props: ScrollViewProps) {
  const ref = useRef<ScrollView>(null);
  useEffect(() => {
    // react-native-web has no style for the gutter; its scroll view is a DOM element.
    const node = (
      ref.current as unknown as { getScrollableNode?: () => HTMLElement | null } | null
    )?.getScrollableNode?.();
    node?.style?.setProperty('scrollbar-gutter', 'stable');
  }, []);
  return <ScrollView ref={ref} {...props} />;
}

const styles = StyleSheet.create({
  slot: { alignSelf: 'stretch', zIndex: 2 },
  content: { position: 'absolute', left: 0, right: 0, top: 0, gap: 4 },
});
