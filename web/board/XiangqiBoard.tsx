// The board every screen draws: the wooden board of the chosen skin, the
// pieces of the chosen piece skin, and the marks, arrows and overlays on top,
// turned for either side. It knows nothing of the rules; screens pass what to
// show and receive presses on squares. Given the legal destinations of the
// pieces that may move, it keeps the selection itself and reports each move
// as (from, to).
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Image, Pressable, StyleSheet, Text, View, type GestureResponderEvent } from 'react-native';
import { useTranslation } from 'react-i18next';
import { moveArrowColor, useBoardPalette, useThemeMode } from '../platform/themeKit';
import type { Board, PieceType, Side, Square } from '../xiangqi/board';
import type { Move } from '../xiangqi/moves';
import { useBoardSkinStore } from './boardSkinStore';
import {
  Arrow,
  BoardCheckBanner,
  BoardCheckRing,
  BoardVictoryOverlay,
  CaptureMarker,
  Marker,
  SelectionRing,
  ThreatSquareMarker,
  type VictoryAction,
} from './BoardMarks';
import { BoardMoveComment } from './BoardMoveComment';
import { BoardSketchLayer, UserSketchArrows } from './BoardSketchLayer';
import { ChoiceArrows, type BoardChoiceArrow } from './ChoiceArrows';
import {
  boardImageLayout,
  boardImageTransform,
  boardMetrics,
  coordFromBoardPoint,
  PIECE_CELL_RATIO,
  screenCol,
  screenRow,
} from './geometry';
import { useMoveFeedback } from './moveFeedback';
import { PieceGlyph } from './PieceGlyph';
import { identifyPieces, type PlacedPiece } from './pieceIdentity';
import { continuedSketchIndex, type Sketch } from './sketchGeometry';
import { boardSkinById, type BoardSkin } from './skins';
import { NO_DESTS, useMoveSelection, type MoveDests } from './moveSelection';
import { squareAccessibilityLabel } from './squareLabels';
import { EMPTY_COORDS, EMPTY_SKETCHES } from './useBoardSketches';
import './cjkFont';
import { SELECTION_BLUE } from '../platform/colors';

export const EMPTY_CHOICE_ARROWS: readonly BoardChoiceArrow[] = Object.freeze([]) as readonly BoardChoiceArrow[];
export { EMPTY_COORDS, EMPTY_SKETCHES };

/** How long the check ring and banner stay after the checked king changes. */
export const CHECK_FLASH_MS = 1000;

export type XiangqiBoardProps = {
  board: Board;
  size: number;
  lastMove?: Move | null;
  flipped?: boolean;
  mirrored?: boolean;
  interactive?: boolean;
  /**
   * A press on a square. With `dests` and `onMove` the board handles the
   * presses that select and move, and passes on only the others.
   */
  onSquarePress?: (square: Square) => void;
  /** The legal destinations of each piece that may move now: the board keeps the selection. */
  dests?: MoveDests;
  /** A move made on the board (with `dests`), reported once; `false` means refused, and the piece stays selected. */
  onMove?: (from: Square, to: Square) => boolean | void;
  /** A selection the screen keeps itself (without `dests`). */
  selectedSquare?: Square | null;
  legalTargetSquares?: readonly Square[];
  threatMarkedSquares?: readonly Square[];
  checkKingSquare?: Square | null;
  victoryWinner?: Side | null;
  /** What the victory card offers besides closing it (a review, a new game). */
  victoryActions?: readonly VictoryAction[];
  choiceArrows?: readonly BoardChoiceArrow[];
  onChoicePress?: (index: number) => void;
  purposeAnchor?: Square | null;
  moveComment?: string | null;
  onMoveCommentDismiss?: () => void;
  userSketches?: readonly Sketch[];
  sketchPreview?: Sketch | null;
  onSketchPreview?: (sketch: Sketch | null) => void;
  onSketchCommit?: (from: Square, to: Square) => void;
  onSketchRemove?: (index: number) => void;
  onSketchClearAll?: () => void;
  riverLabel?: string | null;
  testID?: string;
};

const ignoreMove = () => {};

const pieceAt = (board: Board, sq: Square | null | undefined) => (sq ? (board[sq.row]?.[sq.col] ?? null) : null);

/** The board image of the skin, stretched onto the board's points and turned with it. */
export const BoardWood = memo(function BoardWood({
  skin,
  size,
  flipped,
  mirrored,
  dark,
}: {
  skin: BoardSkin;
  size: number;
  flipped: boolean;
  mirrored: boolean;
  dark: boolean;
}) {
  const box = boardImageLayout(size, flipped, mirrored);
  const turn = boardImageTransform(flipped, mirrored);
  const transform =
    turn === 'flipY'
      ? [{ scaleY: -1 }]
      : turn === 'rotate180'
        ? [{ rotate: '180deg' }]
        : turn === 'flipX'
          ? [{ scaleX: -1 }]
          : [];
  return (
    <Image
      testID="board-wood"
      source={{ uri: skin.image.uri, width: skin.image.width, height: skin.image.height }}
      resizeMode="stretch"
      accessible={false}
      importantForAccessibility="no-hide-descendants"
      style={[
        {
          pointerEvents: 'none',
          position: 'absolute',
          left: box.left,
          top: box.top,
          width: box.width,
          height: box.height,
          transform,
        },
        dark ? ({ filter: 'brightness(0.82)' } as object) : null,
      ]}
    />
  );
});

/** The inscription across the river. */
const RiverLabel = memo(function RiverLabel({
  text,
  cell,
  color,
  opacity,
}: {
  text: string;
  cell: number;
  color: string;
  opacity: number;
}) {
  return (
    <View
      pointerEvents="none"
      style={[styles.river, { left: cell / 2, top: cell / 2 + 4 * cell, width: 8 * cell, height: cell }]}
    >
      <Text
        numberOfLines={1}
        style={{
          fontSize: 0.36 * cell,
          lineHeight: 0.44 * cell,
          fontWeight: '600',
          letterSpacing: 0.04 * cell,
          color,
          opacity: opacity + 0.22,
        }}
      >
        {text}
      </Text>
    </View>
  );
});

const BoardPiece = memo(function BoardPiece({
  x,
  y,
  box,
  type,
  side,
}: {
  x: number;
  y: number;
  box: number;
  type: PieceType;
  side: Side;
}) {
  return (
    <View
      testID="board-piece"
      pointerEvents="none"
      style={{ position: 'absolute', left: x - box / 2, top: y - box / 2, width: box, height: box }}
    >
      <PieceGlyph type={type} side={side} size={box} />
    </View>
  );
});

/** Shows the check ring and banner for a moment each time the checked king changes. */
function useCheckFlash(square: Square | null | undefined): boolean {
  const key = square ? `${square.col},${square.row}` : '';
  // The moment is over for this key; a different key (or none in between)
  // starts a new one at once, in the same render.
  const [expired, setExpired] = useState<string | null>(null);
  useEffect(() => {
    if (!key) {
      setExpired(null);
      return;
    }
    const timer = setTimeout(() => setExpired(key), CHECK_FLASH_MS);
    return () => clearTimeout(timer);
  }, [key]);
  return !!key && expired !== key;
}

function TouchLayer({
  board,
  cell,
  flipped,
  mirrored,
  selectedSquare,
  legalTargetSquares,
  onSquarePress,
  buttonsOnly = false,
}: {
  board: Board;
  cell: number;
  flipped: boolean;
  mirrored: boolean;
  selectedSquare: Square | null;
  legalTargetSquares: readonly Square[];
  onSquarePress: (square: Square) => void;
  /** The sketch layer takes pointer presses: keep only the square buttons, for the keyboard and screen readers. */
  buttonsOnly?: boolean;
}) {
  const { t } = useTranslation();
  const onPress = (e: GestureResponderEvent) => {
    const sq = coordFromBoardPoint(e.nativeEvent.locationX, e.nativeEvent.locationY, cell / 2, cell, flipped, mirrored);
    if (sq) onSquarePress(sq);
  };
  const buttons = [];
  const w = 0.92 * cell;
  for (let row = 0; row < 10; row++) {
    for (let col = 0; col < 9; col++) {
      const sq = { col, row };
      const x = cell / 2 + screenCol(col, flipped, mirrored) * cell;
      const y = cell / 2 + screenRow(row, flipped) * cell;
      buttons.push(
        <Pressable
          key={`${col}-${row}`}
          accessibilityRole="button"
          accessibilityLabel={squareAccessibilityLabel(sq, board, selectedSquare, legalTargetSquares, t)}
          onPress={() => onSquarePress(sq)}
          style={{ position: 'absolute', left: x - w / 2, top: y - w / 2, width: w, height: w }}
        />,
      );
    }
  }
  if (buttonsOnly) {
    // Pointer presses pass through to the sketch layer below; focus, Enter and
    // a screen reader's activation still reach the buttons.
    return (
      <View testID="board-square-buttons" pointerEvents="none" style={StyleSheet.absoluteFill}>
        {buttons}
      </View>
    );
  }
  return (
    <Pressable testID="board-touch-layer" accessible={false} onPress={onPress} style={StyleSheet.absoluteFill}>
      {buttons}
    </Pressable>
  );
}

function XiangqiBoardImpl(props: XiangqiBoardProps) {
  const {
    board,
    size,
    lastMove = null,
    flipped = false,
    mirrored = false,
    interactive = false,
    onSquarePress: onOtherPress,
    dests,
    onMove,
    selectedSquare: givenSelection = null,
    legalTargetSquares: givenTargets = EMPTY_COORDS,
    threatMarkedSquares = EMPTY_COORDS,
    checkKingSquare = null,
    victoryWinner = null,
    victoryActions,
    choiceArrows = EMPTY_CHOICE_ARROWS,
    onChoicePress,
    purposeAnchor = null,
    moveComment,
    onMoveCommentDismiss,
    userSketches = EMPTY_SKETCHES,
    sketchPreview = null,
    onSketchPreview,
    onSketchCommit,
    onSketchRemove,
    onSketchClearAll,
    riverLabel,
    testID,
  } = props;
  const { t } = useTranslation();
  const palette = useBoardPalette();
  const dark = useThemeMode() === 'dark';
  const skin = boardSkinById(useBoardSkinStore((s) => s.boardSkin));
  const { width, height, cell } = boardMetrics(size);
  const box = PIECE_CELL_RATIO * cell;

  const selecting = !!dests && !!onMove;
  const selection = useMoveSelection(board, dests ?? NO_DESTS, onMove ?? ignoreMove, onOtherPress);
  const onSquarePress = selecting ? selection.press : onOtherPress;
  const selectedSquare = selecting ? selection.selected : givenSelection;
  const legalTargetSquares = selecting ? selection.targets : givenTargets;

  useMoveFeedback(lastMove, board);
  const checkShown = useCheckFlash(checkKingSquare);

  // A victory overlay closed by the user stays closed until a new one comes.
  const [victoryClosed, setVictoryClosed] = useState<Side | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new winner is what reopens the overlay.
  useEffect(() => setVictoryClosed(null), [victoryWinner]);
  const victoryShown = !!victoryWinner && victoryClosed !== victoryWinner;

  const px = useCallback(
    (col: number) => cell / 2 + screenCol(col, flipped, mirrored) * cell,
    [cell, flipped, mirrored],
  );
  const py = useCallback((row: number) => cell / 2 + screenRow(row, flipped) * cell, [cell, flipped]);

  // The board's fixed texts, looked up once per language rather than at every move.
  const texts = useMemo(
    () => ({ title: t('library.appTitle'), board: t('board.boardLabel'), hint: t('board.squareHint') }),
    [t],
  );
  const riverText = riverLabel ?? (skin.riverText ? null : texts.title);

  // Each piece keeps its element from one position to the next (see pieceIdentity).
  const placed = useRef<PlacedPiece[] | null>(null);
  const identified = useMemo(() => identifyPieces(board, placed.current), [board]);
  placed.current = identified;
  const pieces = useMemo(
    () =>
      identified.map(({ id, col, row, piece }) => (
        <BoardPiece key={id} x={px(col)} y={py(row)} box={box} type={piece.type} side={piece.side} />
      )),
    [identified, px, py, box],
  );

  const selectedPiece = pieceAt(board, selectedSquare);
  const anchorPiece = pieceAt(board, purposeAnchor);
  const checkedKing = pieceAt(board, checkKingSquare);
  const checkSide: Side = checkedKing?.side ?? 'red';

  const canDraw = !!onSketchPreview && !!onSketchCommit;
  const sketchRoutesPresses = interactive && !!onSquarePress && canDraw;
  const showTouchLayer = interactive && !!onSquarePress && !sketchRoutesPresses;
  const somethingToClear = userSketches.length > 0 || threatMarkedSquares.length > 0;
  const showSketchLayer = !victoryShown && (canDraw || (!!onSketchClearAll && somethingToClear) || sketchRoutesPresses);

  return (
    <View testID={testID} style={{ width, height }}>
      <View
        accessible
        accessibilityRole="image"
        accessibilityLabel={texts.board}
        accessibilityHint={interactive && onSquarePress ? texts.hint : undefined}
        style={[styles.frame, { width, height, backgroundColor: palette.frame }]}
      >
        {/* 2 */}
        <BoardWood skin={skin} size={size} flipped={flipped} mirrored={mirrored} dark={dark} />
        {/* 3 */}
        {riverText ? (
          <RiverLabel text={riverText} cell={cell} color={palette.line} opacity={palette.riverOpacity} />
        ) : null}
        {/* 4 */}
        {lastMove ? (
          <Marker
            x={px(lastMove.from.col)}
            y={py(lastMove.from.row)}
            size={1.12 * cell}
            color={moveArrowColor(palette, lastMove.side)}
            dim
          />
        ) : null}
        {/* 5 */}
        {legalTargetSquares.map((sq) =>
          pieceAt(board, sq) ? null : (
            <Marker
              key={`t${sq.col}-${sq.row}`}
              x={px(sq.col)}
              y={py(sq.row)}
              size={0.28 * cell}
              color={palette.moveArrowBlack}
            />
          ),
        )}
        {/* 6 */}
        {checkKingSquare && checkShown && !victoryShown ? (
          <BoardCheckRing x={px(checkKingSquare.col)} y={py(checkKingSquare.row)} size={0.96 * cell} side={checkSide} />
        ) : null}
        {/* 7 */}
        {selectedSquare && selectedPiece ? (
          <SelectionRing
            x={px(selectedSquare.col)}
            y={py(selectedSquare.row)}
            size={box}
            color={moveArrowColor(palette, selectedPiece.side)}
          />
        ) : null}
        {purposeAnchor && anchorPiece ? (
          <View
            pointerEvents="none"
            style={{
              position: 'absolute',
              left: px(purposeAnchor.col) - 0.58 * cell,
              top: py(purposeAnchor.row) - 0.58 * cell,
              width: 1.16 * cell,
              height: 1.16 * cell,
              borderRadius: 0.58 * cell,
              borderWidth: 2.5,
              borderColor: SELECTION_BLUE,
            }}
          />
        ) : null}
        {/* 8 */}
        {pieces}
        {/* 9 */}
        {legalTargetSquares.map((sq) =>
          pieceAt(board, sq) ? (
            <CaptureMarker key={`c${sq.col}-${sq.row}`} x={px(sq.col)} y={py(sq.row)} size={box} color={palette.red} />
          ) : null,
        )}
        {threatMarkedSquares.map((sq) => (
          <ThreatSquareMarker key={`m${sq.col}-${sq.row}`} x={px(sq.col)} y={py(sq.row)} size={0.92 * cell} />
        ))}
        {/* 10 */}
        {lastMove ? (
          <Arrow
            x1={px(lastMove.from.col)}
            y1={py(lastMove.from.row)}
            x2={px(lastMove.to.col)}
            y2={py(lastMove.to.row)}
            color={moveArrowColor(palette, lastMove.side)}
            pieceSize={box}
          />
        ) : null}
        {/* 11 */}
        {choiceArrows.length ? (
          <ChoiceArrows
            choiceArrows={choiceArrows}
            onChoicePress={onChoicePress}
            px={px}
            py={py}
            cell={cell}
            part={showSketchLayer ? 'drawing' : 'all'}
          />
        ) : null}
        {/* 12 */}
        {checkKingSquare && checkShown && !victoryShown ? (
          <BoardCheckBanner side={checkSide} width={size - 12} />
        ) : null}
      </View>
      {/* 13 */}
      {(showTouchLayer || sketchRoutesPresses) && onSquarePress ? (
        <TouchLayer
          board={board}
          cell={cell}
          flipped={flipped}
          mirrored={mirrored}
          selectedSquare={selectedSquare}
          legalTargetSquares={legalTargetSquares}
          onSquarePress={onSquarePress}
          buttonsOnly={sketchRoutesPresses}
        />
      ) : null}
      {/* 14 */}
      {userSketches.length || sketchPreview ? (
        <UserSketchArrows
          sketches={userSketches}
          preview={sketchPreview}
          px={px}
          py={py}
          cell={cell}
          continueArrowIndex={continuedSketchIndex(userSketches, sketchPreview?.from ?? null)}
        />
      ) : null}
      {showSketchLayer ? (
        <BoardSketchLayer
          margin={cell / 2}
          cell={cell}
          flipped={flipped}
          mirrored={mirrored}
          sketches={userSketches}
          onPreview={onSketchPreview}
          onCommit={onSketchCommit}
          onRemove={onSketchRemove}
          onClearAll={onSketchClearAll}
          allowDraw={canDraw}
          onSquarePress={sketchRoutesPresses ? onSquarePress : undefined}
          threatMarkCount={threatMarkedSquares.length}
        />
      ) : null}
      {showSketchLayer && choiceArrows.length && onChoicePress ? (
        <ChoiceArrows
          choiceArrows={choiceArrows}
          onChoicePress={onChoicePress}
          px={px}
          py={py}
          cell={cell}
          part="presses"
        />
      ) : null}
      {/* 15 */}
      {moveComment && onMoveCommentDismiss ? (
        <BoardMoveComment text={moveComment} boardSize={size} onDismiss={onMoveCommentDismiss} />
      ) : null}
      {victoryShown && victoryWinner ? (
        <View style={[StyleSheet.absoluteFill, styles.clip]}>
          <BoardVictoryOverlay
            key={victoryWinner}
            winner={victoryWinner}
            width={width}
            height={height}
            onDismiss={() => setVictoryClosed(victoryWinner)}
            actions={victoryActions}
          />
        </View>
      ) : null}
    </View>
  );
}

export const XiangqiBoard = memo(XiangqiBoardImpl);

const styles = StyleSheet.create({
  frame: { position: 'absolute', left: 0, top: 0, borderRadius: 8, overflow: 'hidden' },
  river: { position: 'absolute', alignItems: 'center', justifyContent: 'center' },
  clip: { borderRadius: 8, overflow: 'hidden' },
});
