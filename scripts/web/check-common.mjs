// What the browser checks of the page share: a real varnok-server on free loopback ports serving
// the web build at /play/ and a copy of the client's resources (its setting.xml naming that
// server) at /client/, Debian's Chromium through playwright-core, the game API as the client calls
// it, clicks on what the page shows, and the "N passed, N failed" tally.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export function freePort() {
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

// The client's resources with the settings of this server: its API and its image site.
function clientFor(clientDir, dir, httpPort) {
  fs.cpSync(clientDir, dir, { recursive: true, dereference: true });
  const file = path.join(dir, 'setting.xml');
  const origin = `http://127.0.0.1:${httpPort}`;
  const text = fs.readFileSync(file, 'utf8')
    .replace(/<serverHeader>[^<]*<\/serverHeader>/, `<serverHeader>${origin}/index.php?/</serverHeader>`)
    .replace(/<imgSecurity>[^<]*<\/imgSecurity>/, `<imgSecurity>${origin}/pics/</imgSecurity>`);
  fs.writeFileSync(file, text);
}

// A varnok-server with a fresh database in a temporary folder; stop() ends it and removes that.
export async function startServer(server, pageDir, clientDir) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-web-check-'));
  const httpPort = await freePort();
  const chatPort = await freePort();
  const client = path.join(data, 'client');
  clientFor(clientDir, client, httpPort);
  const child = spawn(server, [
    '--http', `127.0.0.1:${httpPort}`, '--chat', `127.0.0.1:${chatPort}`,
    '--db', path.join(data, 'varnok.db'), '--client', client, '--page', pageDir,
    '--img-prefix', `http://127.0.0.1:${httpPort}/pics/`, '--hash-cost', 'test',
  ], { stdio: ['ignore', 'inherit', 'inherit'] });
  const stop = () => {
    child.kill('SIGTERM');
    fs.rmSync(data, { recursive: true, force: true });
  };
  try {
    await waitForServer(httpPort, child);
  } catch (e) {
    stop();
    throw e;
  }
  return { httpPort, url: `http://127.0.0.1:${httpPort}/play/`, stop };
}

// Debian's Chromium, headless, through the playwright-core installed in TOOLS_DIR.
export async function launchChromium(toolsDir) {
  const require = createRequire(path.join(path.resolve(toolsDir), 'node_modules', 'x.js'));
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
}

// What goes wrong on the page: its errors, a crash, failed requests.
export function watchProblems(page) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('crash', () => problems.push('the page crashed'));
  page.on('console', (m) => {
    if (process.env.VARNOK_CHECK_VERBOSE) console.log('page: ' + m.text());
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
  return problems;
}

// Waits until the login panel's fields and button show and the waiting panel in front of it has
// left (until then its modal mask takes the clicks); false when the page failed or took longer.
export async function waitForLoginPanel(page, withinMs) {
  try {
    await page.waitForFunction(
      () => document.getElementById('status').className === 'failed' ||
            (typeof Module !== 'undefined' && Module.varnokShown &&
             Module.varnokShown('text_username') && Module.varnokShown('btn_login') &&
             !Module.varnokOnStage('text_content')),
      null, { timeout: withinMs, polling: 100 });
    return await page.evaluate(() => !!(Module.varnokShown && Module.varnokShown('btn_login')));
  } catch (e) {
    return false;
  }
}

// One call of the game API, as the client makes it; the reply's JSON.
export async function call(port, endpoint, body) {
  const r = await fetch(`http://127.0.0.1:${port}/index.php?/${endpoint}`, {
    method: 'POST', headers: { 'Content-Type': 'text/xml' }, body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${endpoint}: HTTP ${r.status}`);
  return r.json();
}

export const md5 = (text) => crypto.createHash('md5').update(text, 'utf8').digest('hex');

// The page position of what the page shows under that path (Module.varnokBounds).
export async function boundsOn(page, what) {
  const b = await page.evaluate((p) => Module.varnokBounds(p), what);
  if (!b) throw new Error(`${what} does not show`);
  const canvas = await page.locator('#stage').boundingBox();
  return { x: canvas.x + b.x, y: canvas.y + b.y, width: b.width, height: b.height };
}

// A click at the middle of what the page shows under that path.
export async function clickOn(page, what) {
  const b = await boundsOn(page, what);
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

// The checks' results: check() prints one line each, finish() the tally and the exit status.
export function tally() {
  const results = [];
  return {
    check(name, ok, detail) {
      results.push({ name, ok });
      console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
    },
    finish() {
      const failed = results.filter((r) => !r.ok).length;
      console.log(`${results.length - failed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
}
