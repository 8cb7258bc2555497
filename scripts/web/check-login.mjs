// The browser check of the page: a real varnok-server serves the web build's page at /play/ and the
// client's resources at /client/ (a copy whose setting.xml names this server), Debian's Chromium
// (headless, through playwright-core) opens it, and the check waits for the login panel: its
// user-name field and its log-in button on the stage, shown. A player registered over the API as
// the client does is then logged in like a person would: a click into each field of the panel,
// the name and the password typed on the keyboard, a click on 登陆; the check waits for the
// ground: the site's caption and the player's portrait. A screenshot of each stop is kept
// (login.png, ground.png).
//
//   node scripts/web/check-login.mjs SERVER PAGE_DIR CLIENT_DIR OUT_DIR
//
// playwright-core comes from npm (scripts/web/check-login.sh installs it into build/web-tools).
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import crypto from 'node:crypto';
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

// How long the page may take to show the login panel, and the ground after the click (generous
// bounds: they only keep a broken page from hanging the check).
const LOGIN_WITHIN_MS = 60000;
const GROUND_WITHIN_MS = 60000;
// The player the check registers and logs in (typed on the keyboard: plain ASCII).
const PLAYER = 'webplayer';
const PASSWORD = 'web-secret';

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

// The client's resources with the settings of this server: its API and its image site.
function clientFor(dir, httpPort) {
  fs.cpSync(clientDir, dir, { recursive: true, dereference: true });
  const file = path.join(dir, 'setting.xml');
  const origin = `http://127.0.0.1:${httpPort}`;
  const text = fs.readFileSync(file, 'utf8')
    .replace(/<serverHeader>[^<]*<\/serverHeader>/, `<serverHeader>${origin}/index.php?/</serverHeader>`)
    .replace(/<imgSecurity>[^<]*<\/imgSecurity>/, `<imgSecurity>${origin}/pics/</imgSecurity>`);
  fs.writeFileSync(file, text);
}

// One call of the game API, as the client makes it; the reply's JSON.
async function call(port, endpoint, body) {
  const r = await fetch(`http://127.0.0.1:${port}/index.php?/${endpoint}`, {
    method: 'POST', headers: { 'Content-Type': 'text/xml' }, body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${endpoint}: HTTP ${r.status}`);
  return r.json();
}

const md5 = (text) => crypto.createHash('md5').update(text, 'utf8').digest('hex');

// A click at the middle of what the page shows under that path (Module.varnokBounds).
async function clickOn(page, what) {
  const b = await page.evaluate((p) => Module.varnokBounds(p), what);
  if (!b) throw new Error(`${what} does not show`);
  const canvas = await page.locator('#stage').boundingBox();
  await page.mouse.click(canvas.x + b.x + b.width / 2, canvas.y + b.y + b.height / 2);
}

const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-web-check-'));
const httpPort = await freePort();
const chatPort = await freePort();
const client = path.join(data, 'client');
clientFor(client, httpPort);
const child = spawn(server, [
  '--http', `127.0.0.1:${httpPort}`, '--chat', `127.0.0.1:${chatPort}`,
  '--db', path.join(data, 'varnok.db'), '--client', client, '--page', pageDir,
  '--img-prefix', `http://127.0.0.1:${httpPort}/pics/`, '--hash-cost', 'test',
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
  const status = await page.textContent('#status');
  check('the login panel shows', shown,
        shown ? `after ${took} ms` : `not within ${LOGIN_WITHIN_MS} ms; status "${status}"; ${problems.join(' | ')}`);
  check('the page reports no failure', !status, status || '');
  if (!shown) throw new Error('no login panel to log in with');

  // The player, registered over the API as the client does (the password goes as its MD5).
  const reg = await call(httpPort, 'user/register', {
    name: PLAYER, password: md5(PASSWORD), img: `http://127.0.0.1:${httpPort}/pics/players/hero01.png`,
    info: 'from the browser', randomSeed: 0.5,
  });
  if (!(reg.s > 0)) throw new Error('registration refused: ' + JSON.stringify(reg));
  // The login group's waiting panel (on the stage with the login panel, fading in) leaves once
  // the sounds are in; then the panel takes input. Until then the modal mask takes the clicks.
  await page.waitForFunction(() => !Module.varnokOnStage('text_content'), null,
                             { timeout: LOGIN_WITHIN_MS, polling: 100 });
  await clickOn(page, 'text_username');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(PLAYER);
  await clickOn(page, 'text_password');
  await page.keyboard.type(PASSWORD);
  // Two frames more, so that the typed text is on the canvas too.
  await page.waitForTimeout(100);
  fs.mkdirSync(outDir, { recursive: true });
  const loginShot = path.join(outDir, 'login.png');
  await page.screenshot({ path: loginShot });
  check('the name and the password are typed into the panel', true, `screenshot ${loginShot}`);

  // The ground shows the player's portrait as char_<user_id>: the id is the record's, read
  // through a log-in of the check's own before the page's (the page's session is the later one).
  const me = await call(httpPort, 'user/login', { name: PLAYER, password: md5(PASSWORD), randomSeed: 0.5 });
  if (!(me.s > 0)) throw new Error('log-in refused: ' + JSON.stringify(me));
  const portrait = `char_${me.user.user_id}/bitmap`;
  const clicked = Date.now();
  await clickOn(page, 'btn_login');
  let ground = false;
  try {
    await page.waitForFunction(
      (p) => Module.varnokShown('MapInfoView') && Module.varnokShown(p) &&
             !Module.varnokShown('btn_login'),
      portrait, { timeout: GROUND_WITHIN_MS, polling: 100 });
    ground = true;
  } catch (e) { /* reported below */ }
  const reached = Date.now() - clicked;
  await page.waitForTimeout(100);
  const groundShot = path.join(outDir, 'ground.png');
  await page.screenshot({ path: groundShot });
  const seen = await page.evaluate((p) => ({
    caption: Module.varnokShown('MapInfoView'), portrait: Module.varnokShown(p),
    login: Module.varnokShown('btn_login'), notice: Module.varnokShown('text_content'),
  }), portrait);
  check('the typed log-in reaches the ground with the player\'s portrait', ground,
        ground ? `after ${reached} ms, screenshot ${groundShot}`
               : `not within ${GROUND_WITHIN_MS} ms: ${JSON.stringify(seen)}; ${problems.join(' | ')}`);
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
