// Debian's nginx serving a built site with the game's own configuration
// (web/nginx.conf), over https with a certificate made for the run, under
// a name of its own (trivia.test, which the browser is told is 127.0.0.1),
// so the page's secure context comes from https and not from loopback.

import { spawn, execFileSync } from 'node:child_process';
import { createServer, connect } from 'node:net';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { repo } from './game.mjs';
import { stop } from './engines.mjs';

export const siteName = 'trivia.test';
const BROTLI = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

export function nginxMissing() {
  const gone = ['/usr/sbin/nginx', BROTLI, '/usr/bin/openssl'].filter((f) => !existsSync(f));
  return gone.length ? `${gone.join(', ')} not installed (scripts/web-deps.sh --test installs them)` : null;
}

async function freePort() {
  const s = createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const { port } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The shipped configuration with what a machine sets changed: the ports
// (loopback only), the root, the name and the certificate.
function siteConf(dir, root, httpsPort, httpPort) {
  const conf = readFileSync(path.join(repo, 'web/nginx.conf'), 'utf8');
  const out = conf
    .replace(/^\s*listen \[::\]:.*\n/gm, '')
    .replace(/listen 443 ssl http2;/, `listen 127.0.0.1:${httpsPort} ssl http2;`)
    .replace(/listen 80;/, `listen 127.0.0.1:${httpPort};`)
    .replace(/server_name trivia\.example\.org;/g, `server_name ${siteName};`)
    .replace(/ssl_certificate \S+;/, `ssl_certificate ${dir}/cert.pem;`)
    .replace(/ssl_certificate_key \S+;/, `ssl_certificate_key ${dir}/key.pem;`)
    .replace(/root \S+;/, `root ${root};`);
  for (const want of [`${httpsPort} ssl`, `${httpPort};`, `root ${root};`, `${dir}/cert.pem`, `${dir}/key.pem`]) {
    if (!out.includes(want)) throw new Error(`web/nginx.conf no longer has the line the test sets for ${want}`);
  }
  return out;
}

// Serves root; { url, httpUrl, cert (PEM), spki (the certificate's key hash,
// base64, as Chromium's --ignore-certificate-errors-spki-list takes it),
// stop() (the site gone), close() }.
export async function startNginx(root) {
  const dir = mkdtempSync(path.join(tmpdir(), 'kavessa-nginx-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '2',
    '-subj', `/CN=${siteName}`, '-addext', `subjectAltName=DNS:${siteName}`,
    '-keyout', `${dir}/key.pem`, '-out', `${dir}/cert.pem`], { stdio: 'ignore' });
  const cert = readFileSync(`${dir}/cert.pem`, 'utf8');
  const spki = createHash('sha256').update(new X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
  for (const t of ['body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']) mkdirSync(`${dir}/${t}`);

  let proc, errors = '';
  for (let attempt = 0; ; ++attempt) {
    const httpsPort = await freePort(), httpPort = await freePort();
    writeFileSync(`${dir}/site.conf`, siteConf(dir, path.resolve(root), httpsPort, httpPort));
    // As root, nginx's workers would read the site as nobody, who may not
    // reach a checkout: they stay the test's own user.
    writeFileSync(`${dir}/nginx.conf`, `load_module ${BROTLI};
${process.getuid?.() === 0 ? 'user root;' : ''}
daemon off;
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log warn;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  sendfile on;
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
  include ${dir}/site.conf;
}
`);
    proc = spawn('/usr/sbin/nginx', ['-p', dir, '-e', `${dir}/error.log`, '-c', `${dir}/nginx.conf`], { stdio: ['ignore', 'ignore', 'pipe'] });
    proc.stderr.on('data', (b) => { errors += b; });
    // Up once it answers; a port taken meanwhile is tried again elsewhere.
    let up = false;
    for (let i = 0; i < 100 && proc.exitCode === null && !up; ++i) {
      up = await new Promise((resolve) => {
        const s = connect(httpsPort, '127.0.0.1');
        s.once('connect', () => { s.destroy(); resolve(true); });
        s.once('error', () => resolve(false));
      });
      if (!up) await sleep(50);
    }
    if (up) {
      const p = proc;
      return {
        url: `https://${siteName}:${httpsPort}/`,
        httpUrl: `http://${siteName}:${httpPort}/`,
        httpsPort, httpPort, cert, spki,
        stop: () => stop(p),
        close: async () => { await stop(p); rmSync(dir, { recursive: true, force: true }); },
      };
    }
    await new Promise((resolve) => (proc.exitCode !== null ? resolve() : (proc.kill('SIGKILL'), proc.once('exit', resolve))));
    const log = existsSync(`${dir}/error.log`) ? readFileSync(`${dir}/error.log`, 'utf8') : '';
    if (attempt >= 2 || !/Address already in use/.test(errors + log)) {
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`nginx did not start: ${errors}${log}`);
    }
  }
}
