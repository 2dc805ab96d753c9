import { useLocalSearchParams } from 'expo-router';
import { BoardSetupScreen } from '../web/workbench/BoardSetupScreen';

const first = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);

export default function Screen() {
  const params = useLocalSearchParams<{ id?: string }>();
  return <BoardSetupScreen id={first(params.id)} />;
}
