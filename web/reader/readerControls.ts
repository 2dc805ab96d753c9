// The reader's row of controls as data: which are shown, which can be
// pressed and which are drawn as active, for the reader's state. The handlers
// never change, so the reader makes the list again only when a control looks
// different.
import { ASO } from '../platform/themeKit';
import type { ControlSpec } from './CucControls';

export type ReaderControlState = {
  hasReview: boolean;
  hasSolve: boolean;
  showStudyControls: boolean;
  autoPlayAvailable: boolean;
  running: boolean;
  canStepBack: boolean;
  /** Branches are offered: "next" asks for a choice. */
  choosing: boolean;
  canNext: boolean;
  branchStudied: boolean;
};

export type ReaderControlHandlers = Record<
  'playFromHere' | 'reviewGame' | 'solve' | 'previous' | 'toggleAutoPlay' | 'next' | 'restudy' | 'flip',
  () => void
>;

export function readerControls(
  t: (key: string) => string,
  s: ReaderControlState,
  h: ReaderControlHandlers,
): ControlSpec[] {
  const list: ControlSpec[] = [
    {
      key: 'play',
      icon: 'game-controller-outline',
      label: t('cuc.controls.playEngine'),
      onPress: h.playFromHere,
      testID: ASO.cucControl.playEngine,
    },
  ];
  if (s.hasReview) {
    list.push({
      key: 'review',
      icon: 'analytics-outline',
      label: t('gameReview.title'),
      onPress: h.reviewGame,
      testID: 'reader.reviewGame',
    });
  }
  if (s.hasSolve) {
    list.push({
      key: 'solve',
      icon: 'school-outline',
      label: t('cuc.controls.solveTrainer'),
      onPress: h.solve,
      testID: ASO.cucControl.solveTrainer,
    });
  }
  list.push({
    key: 'prev',
    icon: 'chevron-back',
    label: t('cuc.controls.prevMove'),
    onPress: h.previous,
    disabled: !s.canStepBack,
    testID: ASO.cucControl.prev,
  });
  if (s.autoPlayAvailable) {
    list.push({
      key: 'auto',
      icon: s.running ? 'pause' : 'play',
      label: t(s.running ? 'cuc.controls.pauseAutoPlay' : 'cuc.controls.autoPlay'),
      onPress: h.toggleAutoPlay,
      active: s.running,
      toggle: true,
      testID: ASO.cucControl.autoPlay,
    });
  }
  list.push({
    key: 'next',
    icon: s.choosing ? 'git-branch-outline' : 'chevron-forward',
    label: t(s.choosing ? 'cuc.controls.nextMovePick' : 'cuc.controls.nextMove'),
    onPress: h.next,
    disabled: !s.canNext,
    active: s.choosing,
    testID: ASO.cucControl.next,
  });
  if (s.showStudyControls) {
    list.push({
      key: 'restudy',
      icon: 'refresh',
      label: t('cuc.controls.resetBranch'),
      onPress: h.restudy,
      disabled: !s.branchStudied,
      testID: ASO.cucControl.resetBranch,
    });
  }
  list.push({
    key: 'flip',
    icon: 'swap-vertical',
    label: t('cuc.controls.flipBoard'),
    onPress: h.flip,
    testID: ASO.cucControl.flip,
  });
  return list;
}
