import { ExploreScreen } from '../../web/frame/ExploreScreen';
import { BoardSkinPicker } from '../../web/board/BoardSkinPicker';

export default function Explore() {
  return <ExploreScreen boardSkinPicker={<BoardSkinPicker />} />;
}
