import { BoardSkinPicker } from '../../web/board/BoardSkinPicker';
import { ExploreScreen } from '../../web/frame/ExploreScreen';

export default function Explore() {
  return <ExploreScreen boardSkinPicker={<BoardSkinPicker />} />;
}
