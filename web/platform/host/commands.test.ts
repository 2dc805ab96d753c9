import test from 'node:test';
import assert from 'node:assert/strict';
import { hostRegistrations } from '../../../scripts/check-imports.mjs';
import { HostCommand, HostEvent } from './commands';

const repoRoot = `${__dirname}/../../..`;

test('the page names exactly the commands and events the host registers', () => {
  const host = hostRegistrations(repoRoot);
  assert.ok(host.commands.length > 0, 'no command registrations found under src/');
  assert.deepEqual([...new Set(Object.values(HostCommand))].sort(), [...host.commands].sort());
  assert.deepEqual([...new Set(Object.values(HostEvent))].sort(), [...host.events].sort());
});
