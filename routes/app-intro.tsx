import { useRouter } from 'expo-router';
import { AppIntroScreen } from '../web/shell/OnboardingScreens';

export default function AppIntroReplay() {
  const router = useRouter();
  return <AppIntroScreen source="replay" onDone={() => (router.canGoBack() ? router.back() : router.replace('/'))} />;
}
