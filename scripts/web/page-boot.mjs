// What a browser check of the page needs before its own steps: a real varnok-server on free ports
// serving the web build at /play/ and a copy of the client's resources (whose setting.xml names
// this server) at /client/, Debian's Chromium through playwright-core, and the tally of the
// check's rows ("N passed, N failed").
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

// Starts varnok-server with a copy of `clientDir` in a fresh folder (its setting.xml naming this
// server's API, image site and WebSocket chat); `prepare(dir)` may change the copy first, and
// `extraArgs` go to the server. Returns { httpPort, origin, dir, stop() }.
export async function startServer(server, pageDir, clientDir, prepare, extraArgs = []) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-web-check-'));
  const httpPort = await freePort();
  const chatPort = await freePort();
  const wsPort = await freePort();
  const origin = `http://127.0.0.1:${httpPort}`;
  const client = path.join(data, 'client');
  fs.cpSync(clientDir, client, { recursive: true, dereference: true });
  const file = path.join(client, 'setting.xml');
  fs.writeFileSync(file, fs.readFileSync(file, 'utf8')
    .replace(/<serverHeader>[^<]*<\/serverHeader>/, `<serverHeader>${origin}/index.php?/</serverHeader>`)
    .replace(/<imgSecurity>[^<]*<\/imgSecurity>/, `<imgSecurity>${origin}/pics/</imgSecurity>`)
    .replace(/<chatWs>[^<]*<\/chatWs>/, `<chatWs>ws://127.0.0.1:${wsPort}/</chatWs>`));
  if (prepare) prepare(client);
  const child = spawn(server, [
    '--http', `127.0.0.1:${httpPort}`, '--chat', `127.0.0.1:${chatPort}`,
    '--chat-ws', `127.0.0.1:${wsPort}`,
    '--db', path.join(data, 'varnok.db'), '--client', client, '--page', pageDir,
    '--img-prefix', `${origin}/pics/`, '--hash-cost', 'test', ...extraArgs,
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
  return { httpPort, origin, dir: client, stop };
}

// Debian's Chromium, headless, with playwright-core from `toolsDir`.
export async function launchChromium(toolsDir, extraArgs = []) {
  const require = createRequire(path.join(path.resolve(toolsDir), 'node_modules', 'x.js'));
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', ...extraArgs],
  });
}

// The page's failures (errors thrown, console errors, HTTP errors) into `problems`, and every
// console line into `lines` (VARNOK_CHECK_VERBOSE=1 prints them).
export function watchPage(page) {
  const seen = { problems: [], lines: [] };
  page.on('pageerror', (e) => seen.problems.push(String(e)));
  page.on('crash', () => seen.problems.push('the page crashed'));
  page.on('console', (m) => {
    seen.lines.push(m.text());
    if (process.env.VARNOK_CHECK_VERBOSE) console.log('page: ' + m.text());
    if (m.type() === 'error') seen.problems.push(m.text());
  });
  page.on('response', (r) => { if (r.status() >= 400) seen.problems.push(`${r.status()} for ${r.url()}`); });
  return seen;
}

// The login panel's user-name field and log-in button show and the waiting panel in front of it
// has left (until then its modal mask takes the clicks); false when the page failed or took longer.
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

export const md5 = (text) => crypto.createHash('md5').update(text, 'utf8').digest('hex');

// One call of the game API, as the client makes it; the reply's JSON.
export async function callApi(origin, endpoint, body) {
  const r = await fetch(`${origin}/index.php?/${endpoint}`, {
    method: 'POST', headers: { 'Content-Type': 'text/xml' }, body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${endpoint}: HTTP ${r.status}`);
  return r.json();
}

// Registers a player over the API (as the tour does) and logs in through the login panel as a
// person would: a click into each field, the name and the password typed, a click on 登陆.
export async function registerAndLogIn(page, origin, name, password) {
  const reg = await callApi(origin, 'user/register', {
    name, password: md5(password), img: `${origin}/pics/players/hero01.png`,
    info: 'from the browser', randomSeed: 0.5,
  });
  if (!(reg.s > 0)) throw new Error('registration refused: ' + JSON.stringify(reg));
  await clickOn(page, 'text_username');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(name);
  await clickOn(page, 'text_password');
  await page.keyboard.type(password);
  await clickOn(page, 'btn_login');
}

// Where on the page what it shows under that path is (Module.varnokBounds, moved by the canvas).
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

// The rows of a check: PASS, FAIL or SKIP lines, then "N passed, N failed".
export class Rows {
  constructor() { this.rows = []; }
  check(name, ok, detail) {
    this.rows.push(ok);
    console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  }
  skip(name, why) { console.log(`SKIP ${name}: ${why}`); }
  finish() {
    const failed = this.rows.filter((ok) => !ok).length;
    console.log(`${this.rows.length - failed} passed, ${failed} failed`);
    return failed ? 1 : 0;
  }
}
