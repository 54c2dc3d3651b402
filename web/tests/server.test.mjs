// The command that serves the game to a player (scripts/web.sh, through
// web/server.mjs): a port in use is one clear line and status 2, before
// any build; on every address it names what another device can open and
// that installing and offline play need https.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { repo } from './lib/game.mjs';

test('a port in use: one line naming it and status 2, from the server and from scripts/web.sh', async () => {
  const taken = createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  const { port } = taken.address();
  const dir = mkdtempSync(path.join(tmpdir(), 'kavessa-serve-'));
  try {
    for (const argv of [
      ['node', path.join(repo, 'web/server.mjs'), dir, '--port', String(port)],
      [path.join(repo, 'scripts/web.sh'), '--port', String(port)],
    ]) {
      const r = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', timeout: 30000 });
      assert.equal(r.status, 2, `${argv.join(' ')}: status ${r.status}\n${r.stderr}`);
      assert.deepEqual(r.stderr.trim().split('\n'), [`server.mjs: port ${port} on 127.0.0.1 is in use (another server?): stop it or choose another with --port`]);
      assert.equal(r.stdout, '');
    }
  } finally {
    taken.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('on every address: the addresses to open, and that installing and offline play need https', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'kavessa-serve-'));
  const child = spawn('node', [path.join(repo, 'web/server.mjs'), dir, '--host', '0.0.0.0', '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    let out = '';
    child.stdout.on('data', (b) => { out += b; });
    const done = new Promise((resolve) => child.once('exit', resolve));
    const until = Date.now() + 10000;
    while (!/https/.test(out) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    const lines = out.trim().split('\n');
    assert.match(lines[0], /^serving .* on http:\/\/0\.0\.0\.0:\d+\/$/);
    const port = /:(\d+)\/$/.exec(lines[0])[1];
    assert.equal(lines[1], `this machine: http://127.0.0.1:${port}/`);
    // Each address another device opens is this machine's own, on the port.
    for (const l of lines.filter((x) => x.startsWith('on the same network: '))) {
      assert.match(l, new RegExp(`^on the same network: http://(\\d+\\.\\d+\\.\\d+\\.\\d+|\\[[0-9a-f:]+\\]):${port}/$`));
      assert.doesNotMatch(l, /127\.0\.0\.1|\[::1\]/);
    }
    assert.match(lines.at(-1), /cannot install it or play offline: browsers allow those on https only/);
    child.kill();
    await done;
  } finally {
    child.kill();
    rmSync(dir, { recursive: true, force: true });
  }
});
