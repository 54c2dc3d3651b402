// Debian's chromium under playwright-core: no browser download, a fresh
// profile each launch (Playwright makes one), and the flags a closed network
// needs (without the networking ones Chromium's own background requests
// make it refuse connections here).

import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';

export function chromiumPath() {
  if (process.env.KAVESSA_CHROMIUM) return process.env.KAVESSA_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH: run scripts/web-deps.sh --test, or set KAVESSA_CHROMIUM');
  }
}

export const chromiumFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // WebGL on the CPU: with no GPU, Chromium offers WebGL through SwiftShader
  // only when asked to.
  '--enable-unsafe-swiftshader',
];

// extra: more flags, such as a feature turned off.
export async function launch(extra = []) {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...chromiumFlags, ...extra] });
}

// The four kinds of screen the game is played on.
export const contexts = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  'small phone': { viewport: { width: 375, height: 667 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  tablet: { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, hasTouch: true },
  desktop: { viewport: { width: 600, height: 900 }, deviceScaleFactor: 1, hasTouch: false },
};

// What the game makes of each kind of screen, by the README's rule (an
// upright 800 x 1200 lengthened to the screen's shape, rounded up; "@2x"
// art at 1.3 pixels a unit and more): the canvas in device pixels, the
// content area and the art's suffix.
export const screens = {
  phone: { screen: { width: 1170, height: 2532 }, content: { width: 800, height: 1732 }, suffix: '@2x' },
  'small phone': { screen: { width: 750, height: 1334 }, content: { width: 800, height: 1423 }, suffix: '' },
  tablet: { screen: { width: 1640, height: 2360 }, content: { width: 834, height: 1200 }, suffix: '@2x' },
  desktop: { screen: { width: 600, height: 900 }, content: { width: 800, height: 1200 }, suffix: '' },
};

// A browser with a profile on disk (dir), as a player's browser keeps one
// across restarts; options are a context's (one of contexts).
export async function launchPersistent(dir, options) {
  return chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(), headless: true, args: chromiumFlags, ...options,
  });
}

// The process id of the browser this process launched on profile dir.
export function browserPid(dir) {
  const out = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(process.pid)], { encoding: 'utf8' });
  const line = out.split('\n').find((l) => l.includes(`--user-data-dir=${dir}`));
  if (!line) throw new Error(`no browser of this process runs on ${dir}`);
  return Number(line.trim().split(/\s+/)[0]);
}
