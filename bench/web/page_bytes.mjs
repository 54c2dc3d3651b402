// What a page downloads on its first visit, compressed as served (gzip by the
// test server, as any web server would), per kind of screen: the figure the
// game's own page is held to. Bytes are Chromium's own count of what came
// over the wire (headers included), from a fresh profile with no cache.
//
//   eval "$(scripts/web-deps.sh --test --env)"
//   node bench/web/page_bytes.mjs [PAGE_DIR [PAGE]]
//
// PAGE_DIR defaults to build/web-bench/page, PAGE to raw_page.html. Needs the
// test harness installed (npm ci in web/tests; web/tests/run.sh does it).

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../web/tests/lib/server.mjs';
import { launch, contexts } from '../../web/tests/lib/browser.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dir = process.argv[2] || path.join(repo, 'build/web-bench/page');
const pageName = process.argv[3] || 'raw_page.html';

const server = await startServer(dir);
const browser = await launch();
try {
  console.log(`machine: ${(await import('node:os')).cpus().length} cores; ${browser.version()}`);
  for (const [name, options] of Object.entries(contexts)) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const urls = new Map(), bytes = new Map();
    cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname));
    cdp.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
    let renderer = '';
    page.on('console', (m) => { const r = /renderer (.*)/.exec(m.text()); if (r) renderer = r[1]; });
    await page.goto(server.url + pageName);
    await page.waitForFunction(() => (window.rawPage?.frames ?? 0) >= 1, null, { timeout: 20000 });
    await page.waitForLoadState('networkidle');
    let total = 0;
    const files = [];
    for (const [id, n] of bytes) {
      total += n;
      files.push(`${urls.get(id)} ${n}`);
    }
    console.log(`${name}: ${total} bytes (${(total / 1e6).toFixed(2)} MB), renderer ${renderer}: ${files.join(', ')}`);
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
