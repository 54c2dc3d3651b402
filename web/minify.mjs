// Writes OUT, the script IN made small for sending: Debian's terser
// (node-terser, found through scripts/web-deps.sh --env's NODE_PATH) compresses it and shortens its local
// names; properties keep theirs, so what the page, the game's runtime and
// the tests reach by name stays. --toplevel shortens the script's own
// top-level names too, all but those after it (a script's top level is
// the page's global scope, which other scripts may read).
//
//   node web/minify.mjs IN OUT [--toplevel NAME,...]

import { createRequire } from 'node:module';
import { readFileSync, writeFileSync, renameSync } from 'node:fs';

const [input, output, flag, keep] = process.argv.slice(2);
if (!input || !output || (flag && flag !== '--toplevel') || process.argv.length > 6) {
  console.error('usage: node web/minify.mjs IN OUT [--toplevel NAME,...]');
  process.exit(2);
}
let terser;
try {
  terser = createRequire(import.meta.url)('terser');
} catch (e) {
  console.error('minify.mjs: no terser: run scripts/web-deps.sh, which installs Debian\'s node-terser, and its --env (NODE_PATH)');
  process.exit(1);
}
const toplevel = flag === '--toplevel';
const reserved = keep ? keep.split(',') : [];
const source = readFileSync(input, 'utf8');
const result = await terser.minify(source, {
  toplevel,
  compress: { passes: 2 },
  mangle: { toplevel, reserved },
  format: { comments: false },
});
// Written beside and moved over, so a build stopped half-way leaves no
// half a script (IN and OUT may be one file).
const tmp = `${output}.${process.pid}.tmp`;
writeFileSync(tmp, result.code);
renameSync(tmp, output);
