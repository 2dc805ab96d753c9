// The board view: one import for screens.
export {
  XiangqiBoard,
  BoardWood,
  EMPTY_CHOICE_ARROWS,
  EMPTY_COORDS,
  EMPTY_SKETCHES,
  CHECK_FLASH_MS,
  type XiangqiBoardProps,
} from './XiangqiBoard';
export { PieceGlyph, usePieceSkin } from './PieceGlyph';
export { PieceTray } from './PieceTray';
export { BoardSkinPicker } from './BoardSkinPicker';
export {
  Arrow,
  Marker,
  CaptureMarker,
  SelectionRing,
  ThreatSquareMarker,
  BoardCheckRing,
  BoardCheckBanner,
  BoardVictoryOverlay,
} from './BoardMarks';
export { BoardMoveComment } from './BoardMoveComment';
export { ChoiceArrows, type BoardChoiceArrow } from './ChoiceArrows';
export { BoardSketchLayer, UserSketchArrows } from './BoardSketchLayer';
export { useBoardSketches, useBoardMarks } from './useBoardSketches';
export { DEFAULT_CHOICE_COLOR, SKETCH_ARROW_COLOR } from './arrows';
export { sketchLabelRect, hitSketchNumberIndex, hitSketchBodyIndex, type Sketch } from './sketchGeometry';
export {
  COLS,
  ROWS,
  PIECE_CELL_RATIO,
  PIECE_GLYPH_SCALE,
  boardMetrics,
  coordFromBoardPoint,
  squareCenter,
} from './geometry';
export {
  fitBoardSize,
  fullWidthBoardSize,
  innerBoardSlot,
  NARROW_BOARD_INSET,
  playBoardSize,
  cucViewerBoardSize,
  isWideViewerLayout,
  WIDE_VIEWER_PAGER_HEIGHT,
  WIDE_VIEWER_CONTROLS_HEIGHT,
  pieceDiscSize,
} from './boardSizing';
export { squareAccessibilityLabel, boardAccessibilityHint } from './squareLabels';
export {
  destsFromMoves,
  squareKey,
  selectionStep,
  NO_DESTS,
  type MoveDests,
  type SelectionStep,
} from './moveSelection';
export {
  BOARD_SKINS,
  PIECE_SKINS,
  DEFAULT_BOARD_SKIN_ID,
  DEFAULT_PIECE_SKIN_ID,
  WOOD_OAK_IMAGE,
  boardSkinById,
  pieceSkinById,
  pieceSkinSource,
  type BoardSkin,
  type PieceSkin,
} from './skins';
export { bundledWebImageSource } from './imageModule';
export { useBoardSkinStore } from './boardSkinStore';
export {
  useMoveFeedback,
  playMoveFeedback,
  playMoveSfx,
  playMoveHaptics,
  kindFromMove,
  moveFeedbackKey,
  type FeedbackKind,
} from './moveFeedback';
export { boardImageFileName } from './boardImageFileName';
export {
  shareBoardImage,
  OFFSCREEN_CARD_STYLE,
  BoardShareCard,
  useBoardShare,
  ShareBoardButton,
  type ShareOutcome,
  type ShareSource,
} from './boardShare';
