import { Redirect, useLocalSearchParams } from 'expo-router';
import { setTestClockOffset } from '../../web/training/trainingClock';

// Test builds only: "/dev/clock?days=N" moves the training clock N days ahead, then leads home.
export default function DevClock() {
  const { days } = useLocalSearchParams<{ days?: string }>();
  setTestClockOffset(Number(days ?? 0) * 86_400_000);
  return <Redirect href="/" />;
}
