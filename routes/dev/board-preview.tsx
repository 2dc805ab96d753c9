import { useState } from 'react';
import { ScrollView, View } from 'react-native';
import { useLocalSearchParams } from 'expo-router';
import { boardFromFen } from '../../web/xiangqi/board';
import { XiangqiBoard, useBoardSkinStore, useBoardSketches, BoardSkinPicker, PieceTray } from '../../web/board';

// Temporary preview of the board view for screenshots.
export default function BoardPreview() {
  const q = useLocalSearchParams<Record<string, string>>();
  const [board] = useState(() => boardFromFen(q.fen ?? 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w'));
  const sk = useBoardSketches('x');
  if (q.skin) useBoardSkinStore.setState({ boardSkin: q.skin });
  if (q.pieces) useBoardSkinStore.setState({ pieceSkin: q.pieces });
  const size = Number(q.size ?? 450);
  const last = q.last ? { side: 'red' as const, notation: 'P2-5', piece: { type: 'P' as const, side: 'red' as const }, from: { col: 7, row: 2 }, to: { col: 4, row: 2 } } : null;
  return (
    <ScrollView>
      <View style={{ padding: 10, gap: 10 }}>
        <XiangqiBoard
          testID="preview-board"
          board={board}
          size={size}
          flipped={q.flipped === '1'}
          mirrored={q.mirrored === '1'}
          lastMove={last}
          checkKingSquare={q.check ? { col: 4, row: q.check === 'b' ? 9 : 0 } : null}
          victoryWinner={q.victory === 'red' ? 'red' : q.victory === 'black' ? 'black' : null}
          interactive
          onSquarePress={() => {}}
          selectedSquare={q.sel ? { col: 1, row: 0 } : null}
          legalTargetSquares={q.sel ? [{ col: 0, row: 2 }, { col: 2, row: 2 }, { col: 2, row: 6 }] : undefined}
          threatMarkedSquares={q.marks ? [{ col: 4, row: 4 }] : undefined}
          choiceArrows={q.choice ? [{ move: { from: { col: 7, row: 2 }, to: { col: 4, row: 2 } }, label: '1' }, { move: { from: { col: 7, row: 2 }, to: { col: 4, row: 2 } }, label: '2', studied: true }, { move: { from: { col: 1, row: 0 }, to: { col: 2, row: 2 } }, label: 'Cách 2', color: '#7c3aed' }] : undefined}
          onChoicePress={() => {}}
          moveComment={q.comment}
          onMoveCommentDismiss={() => {}}
          userSketches={q.sketch ? [{ from: { col: 0, row: 3 }, to: { col: 0, row: 5 } }, { from: { col: 0, row: 5 }, to: { col: 3, row: 5 } }] : sk.sketches}
          sketchPreview={sk.preview}
          onSketchPreview={q.draw ? sk.setPreview : undefined}
          onSketchCommit={q.draw ? sk.commitStroke : undefined}
          onSketchClearAll={sk.clearSketches}
          onSketchRemove={sk.removeSketchAt}
        />
        {q.picker ? <BoardSkinPicker /> : null}
        {q.tray ? <PieceTray side="red" remaining={{ S: 2, T: 0, M: 2, X: 1, P: 2, C: 5 }} selectedPiece="M" onPressPiece={() => {}} /> : null}
      </View>
    </ScrollView>
  );
}
