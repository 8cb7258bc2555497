// One world, two clients (scripts/web/check-world.sh): a real varnok-server with its chat relay
// over TCP and over WebSocket, trusting the PROXY headers of a real HAProxy that runs the shipped
// server/deploy/haproxy.cfg in front of it (the page, the API, the TCP chat and the WebSocket
// chat all through the balancer); a desktop client, varnok-peer (tools/peer: the whole client on
// the headless backend, driven by commands as a player's hands would), and a browser client (the
// web build in Debian's Chromium through playwright-core). The two clients reach the balancer's
// chat fronts from two loopback addresses of their own, 127.0.0.5 (desktop) and 127.0.0.6
// (browser), through a splice of this script that connects from that address, as two players'
// machines would; the relay runs with one chat connection per address, so that it takes both
// only when it tells them apart, and a third connection from either address is refused on its
// log under that address.
//
// The checks: each player sees the other on the ground; they chat both ways, in Chinese, with
// markup shown as text, and a line typed past the input's bound of 190 characters arrives cut
// there; the browser's player challenges the desktop's until he wins (the fight's outcome is the
// server's dice), both see the outcome in their chat; the relay names the two addresses.
//
//   node scripts/web/check-world.mjs SERVER PEER HAPROXY PAGE_DIR ROOT OUT_DIR TOOLS_DIR
//
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const [server, peerBin, haproxy, pageDir, root, outDir, toolsDir] = process.argv.slice(2);
if (!toolsDir) {
  console.error('usage: check-world.mjs SERVER PEER HAPROXY PAGE_DIR ROOT OUT_DIR TOOLS_DIR');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(toolsDir), 'node_modules', 'x.js'));
const { chromium } = require('playwright-core');

// Bounds that only keep a broken world from hanging the check.
const WITHIN_MS = 60000;
// The chat input's bound, in characters (ChatUI::INPUT_CHARS).
const INPUT_CHARS = 190;
// The challenger's cool-down after a fight is 10 s (server/RULES.md); a lost fight is tried again.
const COOL_DOWN_MS = 12000;
const TRIES = Number(process.env.VARNOK_CHECK_TRIES || 6);
const DESKTOP = { name: 'deskplayer', password: 'desk-secret', from: '127.0.0.5' };
const BROWSER = { name: 'webplayer', password: 'web-secret', from: '127.0.0.6' };

const results = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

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

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `test` (async) until it gives something truthy, at most `ms`; that value, or null.
async function until(test, ms = WITHIN_MS, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) return null;
    await pause(every);
  }
}

// A TCP splice on 127.0.0.1: every connection to it goes on to `port` from the address `from`.
function splice(port, from) {
  const conns = new Set();
  const s = net.createServer((inner) => {
    const outer = net.connect({ host: '127.0.0.1', port, localAddress: from });
    conns.add(inner); conns.add(outer);
    const end = () => { inner.destroy(); outer.destroy(); conns.delete(inner); conns.delete(outer); };
    inner.on('error', end); outer.on('error', end);
    inner.on('close', end); outer.on('close', end);
    inner.pipe(outer); outer.pipe(inner);
  });
  return new Promise((resolve) => s.listen(0, '127.0.0.1', () => resolve({
    port: s.address().port,
    close: () => { for (const c of conns) c.destroy(); s.close(); },
  })));
}

async function call(origin, endpoint, body) {
  const r = await fetch(`${origin}/index.php?/${endpoint}`, {
    method: 'POST', headers: { 'Content-Type': 'text/xml' }, body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${endpoint}: HTTP ${r.status}`);
  return r.json();
}
const md5 = (text) => crypto.createHash('md5').update(text, 'utf8').digest('hex');

// The desktop client: one command a line, one JSON answer a line.
function startPeer(args, log) {
  const child = spawn(peerBin, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr.on('data', (d) => log.push(String(d)));
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => { const w = waiting.shift(); if (w) w(JSON.parse(l)); });
  const failing = [];
  child.on('exit', (c) => {
    for (const f of failing.splice(0)) f(new Error(`varnok-peer ended (${c}): ${log.join('').slice(-800)}`));
  });
  const next = () => new Promise((resolve, reject) => {
    waiting.push((v) => { failing.shift(); resolve(v); });
    failing.push(reject);
  });
  return {
    child,
    ready: next(),
    send(...words) { const a = next(); child.stdin.write(words.join('\t') + '\n'); return a; },
  };
}

// The client's resources with this world's addresses: the API and the pictures through the
// balancer, the browser's chat through its splice.
function clientFor(dir, origin, wsPort) {
  fs.cpSync(path.join(root, 'assets'), dir, { recursive: true, dereference: true });
  const file = path.join(dir, 'setting.xml');
  const text = fs.readFileSync(file, 'utf8')
    .replace(/<serverHeader>[^<]*<\/serverHeader>/, `<serverHeader>${origin}/index.php?/</serverHeader>`)
    .replace(/<imgSecurity>[^<]*<\/imgSecurity>/, `<imgSecurity>${origin}/pics/</imgSecurity>`)
    .replace(/<chatWs>[^<]*<\/chatWs>/, `<chatWs>ws://127.0.0.1:${wsPort}/</chatWs>`);
  if (!text.includes(`ws://127.0.0.1:${wsPort}/`)) throw new Error('assets/setting.xml has no <chatWs>');
  fs.writeFileSync(file, text);
}

async function clickOn(page, what) {
  const b = await page.evaluate((p) => Module.varnokBounds(p), what);
  if (!b) throw new Error(`${what} does not show in the page`);
  const canvas = await page.locator('#stage').boundingBox();
  await page.mouse.click(canvas.x + b.x + b.width / 2, canvas.y + b.y + b.height / 2);
}
// Drags the ground (as a player does, from an empty stretch of it) until the middle of what shows
// under the path stands clear of the chat and control panels; its bounds then.
async function dragIntoView(page, what) {
  const canvas = await page.locator('#stage').boundingBox();
  for (let i = 0; i < 6; ++i) {
    const b = await page.evaluate((p) => Module.varnokBounds(p), what);
    if (!b) return null;
    const cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    if (cx > 420 && cx < 860 && cy > 100 && cy < 400) return b;
    const dx = Math.max(-250, Math.min(250, 640 - cx)), dy = Math.max(-200, Math.min(200, 250 - cy));
    const x0 = canvas.x + 650 - dx / 2, y0 = canvas.y + 280 - dy / 2;
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    for (let k = 1; k <= 10; ++k) await page.mouse.move(x0 + (dx * k) / 10, y0 + (dy * k) / 10);
    await page.mouse.up();
    await pause(300);
  }
  return null;
}
const pageText = (page, what) => page.evaluate((p) => Module.varnokText(p), what);
const pageShown = (page, what) => page.evaluate((p) => Module.varnokShown(p), what);

// Text into the page's focused field as the clipboard's paste brings it (Chinese, which the
// keyboard of a headless browser cannot type).
async function paste(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-world-check-'));
const procs = [];
const splices = [];
let browser;
const serverLog = [];
const peerLog = [];
try {
  const [nodeHttp, nodeChat, nodeWs, lbHttp, lbChat, lbWs] =
    await Promise.all([0, 1, 2, 3, 4, 5].map(() => freePort()));
  const origin = `http://127.0.0.1:${lbHttp}`;
  const desktopChat = await splice(lbChat, DESKTOP.from);
  const browserChat = await splice(lbWs, BROWSER.from);
  splices.push(desktopChat, browserChat);
  const client = path.join(data, 'client');
  clientFor(client, origin, browserChat.port);

  const node = spawn(server, [
    '--http', `127.0.0.1:${nodeHttp}`, '--chat', `127.0.0.1:${nodeChat}`,
    '--chat-ws', `127.0.0.1:${nodeWs}`, '--trusted-proxy', '127.0.0.1', '--chat-per-address', '1',
    '--http-per-address', '100000', '--db', path.join(data, 'varnok.db'), '--client', client,
    '--page', pageDir, '--img-prefix', `${origin}/pics/`, '--hash-cost', 'test',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  procs.push(node);
  node.stderr.on('data', (d) => serverLog.push(String(d)));
  const at = (p) => `127.0.0.1:${p}`;
  const env = {
    ...process.env, VARNOK_LB_NO_TLS: '1', VARNOK_LB_HTTP: at(lbHttp), VARNOK_LB_CHAT: at(lbChat),
    VARNOK_LB_CHAT_WS: at(lbWs), VARNOK_LB_ADMIN: path.join(data, 'balancer.sock'),
    VARNOK_LB_MAXCONN: '1000', VARNOK_NODE1_HTTP: at(nodeHttp), VARNOK_NODE1_CHAT: at(nodeChat),
    VARNOK_NODE1_CHAT_WS: at(nodeWs), VARNOK_NODE2_STATE: 'disabled',
    VARNOK_NODE3_STATE: 'disabled', VARNOK_NODE4_STATE: 'disabled',
  };
  const lbLog = [];
  const lb = spawn(haproxy, ['-f', path.join(root, 'server/deploy/haproxy.cfg'), '-db'],
                   { env, stdio: ['ignore', 'pipe', 'pipe'] });
  procs.push(lb);
  lb.stdout.on('data', (d) => lbLog.push(String(d)));
  lb.stderr.on('data', (d) => lbLog.push(String(d)));
  const serves = await until(async () => {
    if (node.exitCode !== null || lb.exitCode !== null) throw new Error(
      `the server or the balancer ended: ${serverLog.join('')} ${lbLog.join('')}`);
    try { return (await fetch(`${origin}/play/`)).ok; } catch (e) { return false; }
  });
  check('the page is served through HAProxy', !!serves, serves ? origin + '/play/' : lbLog.join(''));
  if (!serves) throw new Error('no world to play in');

  // The desktop's player first: he ranks above the browser's, whose win then swaps the ranks
  // and so is told to the world.
  const ids = {};
  for (const p of [DESKTOP, BROWSER]) {
    const reg = await call(origin, 'user/register', {
      name: p.name, password: md5(p.password), img: `${origin}/pics/players/hero0${p === DESKTOP ? 2 : 1}.png`,
      info: 'one world, two clients', randomSeed: 0.5,
    });
    if (!(reg.s > 0)) throw new Error('registration refused: ' + JSON.stringify(reg));
  }

  // The desktop client, logged in through its panel.
  const desk = startPeer(['--base', client, '--server', origin, '--chat', at(desktopChat.port)], peerLog);
  procs.push(desk.child);
  await desk.ready;
  const deskIn = await desk.send('login', DESKTOP.name, DESKTOP.password);
  check('the desktop client logs in and stands on the ground', deskIn.ok, deskIn.error || `user ${deskIn.userId}`);
  if (!deskIn.ok) throw new Error('no desktop player');
  ids.desk = deskIn.userId;

  // The browser client, logged in through its panel on the keyboard.
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('crash', () => problems.push('the page crashed'));
  page.on('console', (m) => {
    if (process.env.VARNOK_CHECK_VERBOSE) console.log('page: ' + m.text());
    // A failed load is told with its address below (the browser's own favicon.ico aside).
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) problems.push(`${r.status()} for ${r.url()}`);
  });
  await page.goto(`${origin}/play/`);
  await page.waitForFunction(
    () => typeof Module !== 'undefined' && Module.varnokShown && Module.varnokShown('btn_login') &&
          !Module.varnokOnStage('text_content'), null, { timeout: WITHIN_MS, polling: 100 });
  await clickOn(page, 'text_username');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(BROWSER.name);
  await clickOn(page, 'text_password');
  await page.keyboard.type(BROWSER.password);
  const me = await call(origin, 'user/login', { name: BROWSER.name, password: md5(BROWSER.password), randomSeed: 0.5 });
  ids.web = me.user.user_id;
  await clickOn(page, 'btn_login');
  const webIn = await until(() => page.evaluate((p) => Module.varnokShown('MapInfoView') &&
                                                       Module.varnokShown(p), `char_${ids.web}/bitmap`));
  check('the browser client logs in and stands on the ground', !!webIn, webIn ? `user ${ids.web}` : problems.join(' | '));
  if (!webIn) throw new Error('no browser player');

  // Each sees the other: the browser's ground came after the desktop's player; the desktop's
  // player refreshes his site (its button) to see the newcomer, as a player would.
  const webSeesDesk = await until(() => pageShown(page, `char_${ids.desk}/bitmap`));
  check('the browser player sees the desktop player on the ground', !!webSeesDesk);
  const deskSeesWeb = await until(async () => {
    const r = await desk.send('shown', `char_${ids.web}/bitmap`);
    if (r.shown) return true;
    await desk.send('click', 'btn_refresh');
    await pause(500);
    return false;
  });
  check('the desktop player sees the browser player on the ground', !!deskSeesWeb);

  // Both chats open: each one's join line reaches the other.
  const joined = (name) => `[ ${name} 进入了游戏! ]`;
  const webHears = async (text) => until(async () => ((await pageText(page, 'text_chat')) || '').includes(text));
  const deskHears = async (text) => until(async () => ((await desk.send('chat')).text || '').includes(text));
  // The browser's own join line comes back through the relay (it said it after the desktop's
  // player had joined, so the desktop's join line went before the browser listened).
  check('the browser\'s chat is open: its join line comes back through the relay', !!(await webHears(joined(BROWSER.name))));
  check('the desktop hears the browser player join the chat', !!(await deskHears(joined(BROWSER.name))));

  // Chinese, and markup that must show as text, from the desktop to the browser ...
  const fromDesk = '大家好，我在桌面上！<b>不是粗体</b> <font color=\'#ff0000\'>不是红色</font>';
  await desk.send('say', fromDesk);
  const webGot = await webHears(`[ ${DESKTOP.name} ]：${fromDesk}`);
  check('a Chinese line with markup goes from the desktop to the browser, the markup as text', !!webGot,
        webGot ? '' : await pageText(page, 'text_chat'));
  // ... and from the browser to the desktop (pasted: a headless browser's keyboard has no IME).
  const fromWeb = '你好，浏览器这边！<i>也不是斜体</i> & 符号';
  await clickOn(page, 'text_input');
  await paste(page, fromWeb);
  await page.keyboard.press('Enter');
  const deskGot = await deskHears(`[ ${BROWSER.name} ]：${fromWeb}`);
  const deskChat = await desk.send('chat');
  check('a Chinese line with markup goes from the browser to the desktop, the markup as text', !!deskGot,
        deskGot ? '' : deskChat.text);
  // The markup of the line the desktop got is escaped, not taken: its HTML holds &lt;i&gt;.
  check('the desktop got the browser\'s markup escaped', deskChat.lines.some((l) => l.includes('&lt;i&gt;也不是斜体&lt;/i&gt;')),
        deskChat.lines.slice(-2).join(' | '));

  // The chat as each shows it (docs/screens/browser-chat.png is the browser's).
  fs.mkdirSync(outDir, { recursive: true });
  await pause(200);
  await page.screenshot({ path: path.join(outDir, 'world-browser-chat.png') });
  await desk.send('shot', path.join(outDir, 'world-desktop-chat.png'));

  // A line typed past the input's bound arrives cut there, both ways.
  const long = (c) => Array.from({ length: INPUT_CHARS + 40 }, (_, i) => (i % 10 === 9 ? c : String(i % 10))).join('');
  const deskLong = long('D');
  await desk.send('say', deskLong);
  const webLong = await webHears(`[ ${DESKTOP.name} ]：${deskLong.slice(0, INPUT_CHARS)}`);
  const webLongText = (await pageText(page, 'text_chat')) || '';
  check('a desktop line past the bound reaches the browser cut at 190 characters',
        !!webLong && !webLongText.includes(deskLong.slice(0, INPUT_CHARS + 1)));
  const webTyped = long('W');
  await clickOn(page, 'text_input');
  await page.keyboard.type(webTyped);
  await page.keyboard.press('Enter');
  const deskLongGot = await deskHears(`[ ${BROWSER.name} ]：${webTyped.slice(0, INPUT_CHARS)}`);
  const deskLongText = (await desk.send('chat')).text;
  check('a browser line past the bound reaches the desktop cut at 190 characters',
        !!deskLongGot && !deskLongText.includes(webTyped.slice(0, INPUT_CHARS + 1)));
  await page.screenshot({ path: path.join(outDir, 'world-browser-long.png') });

  // The browser's player spends his four points on attack (the page's own call, with its
  // session), which makes his win likelier.
  const spent = await page.evaluate(async () => {
    const r = await fetch('/index.php?/user/addPoint', {
      method: 'POST', headers: { 'Content-Type': 'text/xml' },
      body: JSON.stringify({ ad: 4, ap: 0, def: 0, dex: 0, usedPoint: 4 }),
    });
    return r.ok ? (await r.json()).s : -r.status;
  });
  if (!(spent > 0)) console.log(`note: the browser player's points were not spent (${spent})`);
  // The browser's player challenges the desktop's, until he wins (then the ranks swap, which
  // the browser's client tells the world and the desktop's shows).
  const swapped = `${BROWSER.name} 击败了 ${DESKTOP.name} 排名上升到了`;
  let outcome = null;
  const outcomes = [];
  for (let i = 0; i < TRIES && !outcome; ++i) {
    if (i > 0) await pause(COOL_DOWN_MS);
    await dragIntoView(page, `char_${ids.desk}/bitmap`);
    await clickOn(page, `char_${ids.desk}/bitmap`);
    if (!(await until(() => pageShown(page, 'btn_yes'), 10000))) {
      await page.screenshot({ path: path.join(outDir, 'world-browser-challenge.png') });
      outcomes.push('no question: ' + JSON.stringify(await page.evaluate((p) => Module.varnokBounds(p), `char_${ids.desk}/bitmap`)));
      continue;
    }
    // The question takes clicks once its fade-in has ended.
    const asked = await until(async () => {
      if (!(await pageShown(page, 'btn_yes'))) return true;
      await pause(400);
      if (await pageShown(page, 'btn_yes')) await clickOn(page, 'btn_yes');
      return false;
    }, 10000, 0);
    if (!asked || !(await until(() => pageShown(page, 'btn_close'), WITHIN_MS))) {
      await page.screenshot({ path: path.join(outDir, 'world-browser-challenge.png') });
      outcomes.push('no fight: ' + (await pageText(page, 'text_chat')).split('\n').slice(-1)[0]);
      continue;
    }
    await page.screenshot({ path: path.join(outDir, 'world-browser-fight.png') });
    await clickOn(page, 'btn_close');
    const said = await until(async () => {
      const t = (await pageText(page, 'text_chat')) || '';
      const won = t.lastIndexOf(`>>挑战 玩家 ${DESKTOP.name} 成功!`), lost = t.lastIndexOf(`>>挑战 玩家 ${DESKTOP.name} 失败`);
      return won > lost ? 'won' : lost > won ? 'lost' : null;
    }, 10000);
    outcomes.push(said || 'no outcome line');
    if (said === 'won') outcome = said;
  }
  check('the browser player challenges the desktop player and sees the outcome', !!outcome, outcomes.join(', '));
  if (outcome) {
    const webSwap = await webHears(swapped);
    const deskSwap = await deskHears(swapped);
    check('both see the rank the browser player won', !!webSwap && !!deskSwap,
          `browser ${!!webSwap}, desktop ${!!deskSwap}`);
  }
  await page.screenshot({ path: path.join(outDir, 'world-browser.png') });
  await desk.send('shot', path.join(outDir, 'world-desktop.png'));

  // The relay tells the two apart: one chat connection per address, and both are in; a second
  // one from either address is refused under that address.
  for (const [who, p, s] of [['desktop', DESKTOP, desktopChat], ['browser', BROWSER, browserChat]]) {
    const probe = net.connect({ host: '127.0.0.1', port: s.port });
    probe.on('error', () => {});
    const said = `its client ${p.from} holds all the connections one address may`;
    const refused = await until(() => serverLog.join('').includes(said), 10000);
    probe.destroy();
    check(`the relay counts the ${who} client at ${p.from}`, !!refused,
          refused ? '' : serverLog.join('').slice(-600));
  }
  check('the page reported no failure', problems.length === 0, problems.join(' | '));
} catch (e) {
  check('the world runs', false, e.message);
} finally {
  if (browser) await browser.close().catch(() => {});
  for (const s of splices) s.close();
  for (const p of procs.reverse()) if (p.exitCode === null) p.kill('SIGTERM');
  await pause(200);
  fs.rmSync(data, { recursive: true, force: true });
  if (process.env.VARNOK_CHECK_VERBOSE) console.log(serverLog.join('') + peerLog.join(''));
}
const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
