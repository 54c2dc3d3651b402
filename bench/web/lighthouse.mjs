// Lighthouse (pinned in bench/web/lighthouse/) scoring the game page's load
// on its default phone: a page that is nothing but a WebGL canvas has no
// contentful paint and cannot be scored at all; the game's page paints its
// loading display first. Prints the performance and accessibility scores
// and the load's figures, medians of ROUNDS runs, each in a browser of its
// own; exits 1 when a run could not be scored.
//
//   node bench/web/lighthouse.mjs [ROUNDS]     (npm ci in bench/web/lighthouse first)

import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startServer } from '../../web/server.mjs';
import { chromiumPath, chromiumFlags } from '../../web/tests/lib/browser.mjs';
import { gameDir, median } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const need = createRequire(path.join(here, 'lighthouse/package.json'));
const load = async (name) => import(pathToFileURL(need.resolve(name)).href);
const { default: lighthouse } = await load('lighthouse');
const chromeLauncher = await load('chrome-launcher');

const rounds = Number(process.argv[2] || 3);
const server = await startServer(gameDir);
const figures = ['first-contentful-paint', 'largest-contentful-paint', 'speed-index', 'total-blocking-time',
  'cumulative-layout-shift', 'interactive'];
const runs = [];
let failed = false;
try {
  for (let i = 0; i < rounds; ++i) {
    const chrome = await chromeLauncher.launch({
      chromePath: chromiumPath(), chromeFlags: ['--headless=new', '--no-sandbox', ...chromiumFlags],
    });
    try {
      const { lhr } = await lighthouse(`${server.url}?no-worker`, {
        port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: ['performance', 'accessibility'],
      });
      if (lhr.runtimeError) {
        console.log(`run ${i + 1}: not scored: ${lhr.runtimeError.code} ${lhr.runtimeError.message}`);
        failed = true;
        continue;
      }
      runs.push(lhr);
      const failing = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1 &&
        lhr.categories.accessibility.auditRefs.some((r) => r.id === a.id)).map((a) => a.id);
      console.log(`run ${i + 1}: performance ${lhr.categories.performance.score}, accessibility ` +
        `${lhr.categories.accessibility.score} (failing: ${failing.join(', ') || 'none'})`);
    } finally {
      await chrome.kill();
    }
  }
} finally {
  await server.close();
}
if (runs.length) {
  const m = (f) => median(runs.map(f));
  console.log(`LIGHTHOUSE ${runs[0].lighthouseVersion}: performance ${m((r) => r.categories.performance.score)}, ` +
    `accessibility ${m((r) => r.categories.accessibility.score)} (median of ${runs.length})`);
  for (const id of figures) {
    const v = m((r) => r.audits[id].numericValue);
    console.log(`  ${id}: ${id === 'cumulative-layout-shift' ? v.toFixed(3) : `${Math.round(v)} ms`}`);
  }
}
process.exit(failed || !runs.length ? 1 : 0);
