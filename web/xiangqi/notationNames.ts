// The names the Vietnamese notation gives its pieces, actions and marks, as
// book indexes show them. Apart from the notation's reader so that a book's
// index does not load the rules.
import type { PieceType } from './board';
import type { MoveFlag } from './moves';

export const VTV_NOTATION = {
  pieces: {
    P: 'Pháo',
    M: 'Mã',
    X: 'Xe',
    T: 'Tượng',
    S: 'Sĩ',
    C: 'Tốt (Chốt)',
    Tg: 'Tướng',
  } as Record<PieceType, string>,
  actions: { '.': 'Tiến', '/': 'Thoái', '-': 'Bình' } as Record<string, string>,
  flags: { check: '(T) Chiếu Tướng', captureAdvisor: '(S) Ăn Sĩ' } as Record<MoveFlag, string>,
};
