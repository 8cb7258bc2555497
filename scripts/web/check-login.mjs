// The browser check of the page: a real varnok-server serves the web build's page at /play/ and the
// client's resources at /client/, Debian's Chromium (headless, through playwright-core) opens it,
// and the check waits for the login panel: its user-name field and its log-in button on the stage,
// shown. A screenshot of the page is kept.
//
//   node scripts/web/check-login.mjs SERVER PAGE_DIR CLIENT_DIR OUT_DIR
//
// playwright-core comes from npm (scripts/web/check-login.sh installs it into build/web-tools).
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const [server, pageDir, clientDir, outDir, toolsDir] = process.argv.slice(2);
if (!server || !pageDir || !clientDir || !outDir || !toolsDir) {
  console.error('usage: check-login.mjs SERVER PAGE_DIR CLIENT_DIR OUT_DIR TOOLS_DIR');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(toolsDir), 'node_modules', 'x.js'));
const { chromium } = require('playwright-core');

// How long the page may take to show the login panel (a generous bound: it only keeps a broken
// page from hanging the check).
const LOGIN_WITHIN_MS = 60000;

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForServer(port, child) {
  for (let i = 0; i < 200; ++i) {
    if (child.exitCode !== null) throw new Error('varnok-server exited with ' + child.exitCode);
    try {
      const r = await fetch(`http://127.0.0.1:${port}/play/`);
      if (r.ok) return;
    } catch (e) { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('varnok-server did not answer on port ' + port);
}

const results = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-web-check-'));
const httpPort = await freePort();
const chatPort = await freePort();
const child = spawn(server, [
  '--http', `127.0.0.1:${httpPort}`, '--chat', `127.0.0.1:${chatPort}`,
  '--db', path.join(data, 'varnok.db'), '--client', clientDir, '--page', pageDir,
  '--hash-cost', 'test',
], { stdio: ['ignore', 'inherit', 'inherit'] });
let browser;
try {
  await waitForServer(httpPort, child);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('crash', () => problems.push('the page crashed'));
  page.on('console', (m) => {
    if (process.env.VARNOK_CHECK_VERBOSE) console.log('page: ' + m.text());
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
  const started = Date.now();
  await page.goto(`http://127.0.0.1:${httpPort}/play/`);
  let shown = false;
  try {
    await page.waitForFunction(
      () => document.getElementById('status').className === 'failed' ||
            (typeof Module !== 'undefined' && Module.varnokShown &&
             Module.varnokShown('text_username') && Module.varnokShown('btn_login')),
      null, { timeout: LOGIN_WITHIN_MS, polling: 100 });
    shown = await page.evaluate(() => Module.varnokShown && Module.varnokShown('btn_login'));
  } catch (e) { /* reported below */ }
  const took = Date.now() - started;
  // Two frames more, so that the panel is on the canvas too.
  await page.waitForTimeout(100);
  fs.mkdirSync(outDir, { recursive: true });
  const shot = path.join(outDir, 'login.png');
  await page.screenshot({ path: shot });
  const status = await page.textContent('#status');
  check('the login panel shows', shown,
        shown ? `after ${took} ms, screenshot ${shot}` : `not within ${LOGIN_WITHIN_MS} ms; status "${status}"; ${problems.join(' | ')}`);
  check('the page reports no failure', !status, status || '');
} catch (e) {
  check('the page runs', false, e.message);
} finally {
  if (browser) await browser.close();
  child.kill('SIGTERM');
  fs.rmSync(data, { recursive: true, force: true });
}
const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
