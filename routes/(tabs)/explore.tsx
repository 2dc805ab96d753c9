import { ExploreScreen } from '../../web/frame/ExploreScreen';

export default function Explore() {
  return <ExploreScreen />;
}
