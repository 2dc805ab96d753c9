import test from 'node:test';
import assert from 'node:assert/strict';
import { formatChoiceArrowLabel, formatVariantLabel, localizeMethodLabel } from './choiceLabels';

test('choice labels in the reader’s language', () => {
  const t = (key: string, o?: Record<string, unknown>) =>
    key === 'cuc.methodLabel' ? `Var. ${o!.n}` : `Branch ${o!.label}`;
  assert.equal(formatChoiceArrowLabel(t, 'Cách 2 thắng nhanh', 'method'), 'Var. 2');
  assert.equal(formatChoiceArrowLabel(t, 'Phương án khác', 'method'), 'Phương án khác');
  assert.equal(formatChoiceArrowLabel(t, 'b', 'variant'), '2');
  assert.equal(localizeMethodLabel(t, 'Cách 2 thắng nhanh'), 'Var. 2 thắng nhanh');
  assert.equal(localizeMethodLabel(t, 'Cách3'), 'Var. 3');
  assert.equal(localizeMethodLabel(t, 'Other'), 'Other');
  assert.equal(formatVariantLabel(t, 'c'), 'Branch 3');
});
