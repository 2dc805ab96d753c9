// Feature tours are not shown on the desktop page: the provider passes its
// children through, a tour is never visible, and asking for one does nothing.
// The help button stays, so screens keep one layout on every platform.
import type { ReactNode } from 'react';
import { Pressable } from 'react-native';
import Ionicons from '@expo/vector-icons/Ionicons';
import { useTheme } from './useTheme';

export function FeatureTourProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function useFeatureTour(_name?: string) {
  return { visible: false, start: () => {}, stop: () => {} };
}

export function TourHelpButton({
  onPress,
  label,
}: {
  onPress: () => void;
  label: string;
  text?: string;
  order?: number;
  name?: string;
  active?: boolean;
}) {
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      hitSlop={8}
      onPress={onPress}
      style={({ pressed }) => ({ opacity: pressed ? 0.5 : 1 })}
    >
      <Ionicons name="help-circle-outline" size={22} color={theme.text} />
    </Pressable>
  );
}

/** The review prompt is never offered on this platform. */
export function ReviewPromptModal() {
  return null;
}
