// The browser check of the game's flows. A real varnok-server serves the web build's page at
// /play/, the client's resources at /client/ (a copy whose setting.xml names this server) and its
// pictures at /pics/; Debian's Chromium (headless, through playwright-core) opens the page and
// plays it as a person does, with mouse clicks at the places the page shows things and the
// keyboard:
//
//   login      the login panel shows (its time from the page load is printed);
//   register   the page's registration panel: name, password, a portrait of the image site and
//              a self-description typed, 提交 clicked, the panel's check passes, the server says
//              the name is registered;
//   ground     a log-in typed into the login panel reaches the ground: the site's caption, the
//              player's portrait and those of the others there (a rival player registered over
//              the API beforehand, the site's monsters);
//   walk       the control panel's move button, then a click on the ground: the portrait stands
//              with its bottom centre at the clicked point, and so does the server's record;
//   charpanel  the control panel's character button opens the character panel with the player's
//              name, level and free points; 关闭 closes it;
//   fight      a click on a monster (a second one after its tip, as on a touch screen), the
//              challenge question's 确定, the fight played back turn by turn to its outcome
//              (挑战成功 or 挑战失败, as the server decided: a beaten monster leaves the site),
//              its 确定 closes it and the ground applies the outcome (the beaten monster leaves,
//              or the beaten player is thrown to another place).
//
// A screenshot of each stop goes to OUT_DIR. What the page shows is read through its read-only
// hooks (src/WebPage.cpp): Module.varnokShown / varnokOnStage / varnokBounds / varnokText of a
// path of names or skin symbols; the server's side through the rival's own session (map/get).
//
//   node scripts/web/check-play.mjs SERVER PAGE_DIR CLIENT_DIR PICS_DIR OUT_DIR TOOLS_DIR
//
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, md5, startServer } from './page-boot.mjs';

const [server, pageDir, clientDir, picsDir, outDir, toolsDir] = process.argv.slice(2);
if (!server || !pageDir || !clientDir || !picsDir || !outDir || !toolsDir) {
  console.error('usage: check-play.mjs SERVER PAGE_DIR CLIENT_DIR PICS_DIR OUT_DIR TOOLS_DIR');
  process.exit(2);
}

// How long one stop may take (generous bounds: they only keep a broken page from hanging the
// check; a fight of n turns takes n seconds).
const STOP_WITHIN_MS = 60000;
// The player the page registers, and the rival registered over the API (typed: plain ASCII).
const PLAYER = { name: 'webplayer', password: 'web-secret', info: 'typed in the browser' };
const RIVAL = { name: 'webrival', password: 'rival-secret' };
// VARNOK_WEB_MEASURE=S: a stop more, after the ground, that measures the page's CPU per frame
// over S seconds (a benchmark's figure, not a check: nothing fails on it).
const MEASURE_SECONDS = Number(process.env.VARNOK_WEB_MEASURE || 0);
// The portrait box of the ground (Setting.imgMaxWidth x imgMaxHeight): a walk puts the clicked
// point at its bottom centre.
const BOX = 260;

// One call of the game API as the client makes it, with a session cookie when given; the reply's
// JSON and the session the reply set.
async function call(origin, endpoint, body, cookie) {
  const headers = { 'Content-Type': 'text/xml' };
  if (cookie) headers.Cookie = cookie;
  const r = await fetch(`${origin}/index.php?/${endpoint}`, {
    method: 'POST', headers, body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${endpoint}: HTTP ${r.status}`);
  const set = r.headers.get('set-cookie');
  return { reply: await r.json(), cookie: set ? set.split(';')[0] : cookie };
}

// --- the stops ------------------------------------------------------------------------------------
const results = [];
function report(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

fs.mkdirSync(outDir, { recursive: true });
let boot; // the server
let origin;

let browser;
let page;
const problems = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's hooks, from the check's side.
const shown = (p) => page.evaluate((q) => Module.varnokShown(q), p);
const onStage = (p) => page.evaluate((q) => Module.varnokOnStage(q), p);
const bounds = (p) => page.evaluate((q) => Module.varnokBounds(q), p);
const text = (p) => page.evaluate((q) => Module.varnokText(q), p);

// Waits until fn(arg) holds in the page; the error names `what` and what the page said.
async function until(what, fn, arg) {
  try {
    await page.waitForFunction(fn, arg, { timeout: STOP_WITHIN_MS, polling: 50 });
  } catch (e) {
    throw new Error(`${what}: not within ${STOP_WITHIN_MS} ms` +
                    (problems.length ? `; the page: ${problems.join(' | ')}` : ''));
  }
}
const untilShown = (what, p) => until(what, (q) => Module.varnokShown(q), p);
const untilGone = (what, p) => until(what, (q) => !Module.varnokOnStage(q), p);

// The canvas's place in the page: the hooks' bounds are the canvas's own pixels.
async function canvasAt(x, y) {
  const c = await page.locator('#stage').boundingBox();
  return { x: c.x + x, y: c.y + y };
}
async function clickAt(x, y) {
  const at = await canvasAt(x, y);
  await page.mouse.click(at.x, at.y);
}
// A click at the middle of what shows under that path, once it takes the mouse (a panel takes
// none while it fades in).
async function clickOn(p) {
  await until(`${p} takes the mouse`, (q) => Module.varnokTakesInput(q), p);
  const b = await bounds(p);
  if (!b) throw new Error(`${p} does not show`);
  await clickAt(b.x + b.width / 2, b.y + b.height / 2);
}
// A click into a text field, everything in it selected and replaced by what is typed.
async function typeInto(p, value) {
  await clickOn(p);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(value);
}
async function shot(name) {
  // Two frames more, so that the last change is on the canvas too.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const file = path.join(outDir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// What the rival's session reads of the site both players stand on.
let rival;
async function site() {
  const { reply } = await call(origin, 'map/get', {}, rival.cookie);
  if (!(reply.s > 0)) throw new Error('map/get refused: ' + JSON.stringify(reply));
  return reply;
}
// The users of a map/get reply, each with its position ("x,y") as numbers x and y.
function usersOf(reply) {
  const list = (reply.map && reply.map.userList) || reply.userList || [];
  return list.map((u) => {
    const [x, y] = String(u.position).split(',').map(Number);
    return { ...u, x, y };
  });
}
const within = (pt, b) => b && pt.x >= b.x && pt.x < b.x + b.width && pt.y >= b.y && pt.y < b.y + b.height;

const me = {};
const stops = [
  ['the login panel shows', async () => {
    await page.goto(`${origin}/play/`);
    // In front: it shows and the login group's waiting panel (its modal mask takes the clicks)
    // has left, once the sounds are in; the page's clock (from the start of the page load) is
    // read at the first animation frame that sees it.
    await page.waitForFunction(
      () => {
        if (document.getElementById('status').className === 'failed') return true;
        const front = typeof Module !== 'undefined' && Module.varnokShown &&
                      Module.varnokShown('skin.login.Login/btn_login') &&
                      !Module.varnokOnStage('skin.panel.Yes');
        if (front && !window.varnokCheckInFront) window.varnokCheckInFront = performance.now();
        return front;
      },
      null, { timeout: STOP_WITHIN_MS, polling: 'raf' });
    const status = await page.textContent('#status');
    if (status) throw new Error(`the page says "${status}"`);
    const took = await page.evaluate(() => Math.round(window.varnokCheckInFront));
    return `in front ${took} ms after the page load began, ${await shot('login')}`;
  }],

  ['the registration panel registers a player', async () => {
    await clickOn('skin.login.Login/btn_register');
    await untilShown('the registration panel', 'skin.login.Register/btn_register');
    const limit = await text('skin.login.Register/text_message');
    if (limit !== '角色图片尺寸不得大于260*260') throw new Error(`its notice reads "${limit}"`);
    await typeInto('skin.login.Register/text_username', PLAYER.name);
    await typeInto('skin.login.Register/text_password', PLAYER.password);
    me.img = `${origin}/pics/players/hero02.png`;
    await typeInto('skin.login.Register/text_img', me.img);
    await typeInto('skin.login.Register/text_info', PLAYER.info);
    for (const [field, want] of [['text_username', PLAYER.name], ['text_img', me.img],
                                 ['text_info', PLAYER.info]]) {
      const got = await text(`skin.login.Register/${field}`);
      if (got !== want) throw new Error(`${field} holds "${got}", typed "${want}"`);
    }
    await shot('register');
    await clickOn('skin.login.Register/btn_register');
    const done = `${PLAYER.name} 注册完毕！请使用用户名和密码登陆游戏.`;
    await until(`the check panel's "${done}"`,
                (t) => Module.varnokShown('skin.panel.Yes/btn_yes') &&
                       Module.varnokText('skin.panel.Yes/text_content') === t, done);
    await until('the check panel takes the mouse', (p) => Module.varnokTakesInput(p), 'skin.panel.Yes/btn_yes');
    const file = await shot('registered');
    await clickOn('skin.panel.Yes/btn_yes');
    await untilGone('the registration panel leaves', 'skin.login.Register');
    await untilGone('the check panel leaves', 'skin.panel.Yes');
    return file;
  }],

  ['the typed log-in reaches the ground with the site\'s characters', async () => {
    await typeInto('skin.login.Login/text_username', PLAYER.name);
    await typeInto('skin.login.Login/text_password', PLAYER.password);
    await shot('login-typed');
    const clicked = Date.now();
    await clickOn('skin.login.Login/btn_login');
    await until('the site\'s caption, the login panel gone',
                () => Module.varnokShown('MapInfoView') && !Module.varnokOnStage('skin.login.Login'),
                null);
    // The server's side: the page's player and the rest of the site, read by the rival.
    const users = usersOf(await site());
    const mine = users.find((u) => u.name === PLAYER.name);
    if (!mine) throw new Error('the server has no ' + PLAYER.name + ' on the rival\'s site');
    me.id = String(mine.user_id);
    me.level = String(mine.level);
    me.point = String(mine.point);
    me.monsters = users.filter((u) => String(u.type) !== '1');
    if (!me.monsters.length) throw new Error('no monster on the start site');
    const others = [String(rival.id), ...me.monsters.map((u) => String(u.user_id))];
    await until('every portrait of the site',
                (ids) => ids.every((id) => Module.varnokShown(`char_${id}/bitmap`)),
                [me.id, ...others]);
    const caption = await text('MapInfoView/text_site');
    return `after ${Date.now() - clicked} ms: ${caption}, ${others.length} others, ` +
           (await shot('ground'));
  }],

  ...(MEASURE_SECONDS > 0 ? [['the ground\'s frames measured', async () => {
    // The page's main thread (DevTools' performance metrics: every task, script, layout and
    // paint of the page) per frame of the loop, the ground standing with its characters.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () => {
      const { metrics: list } = await cdp.send('Performance.getMetrics');
      const m = Object.fromEntries(list.map((e) => [e.name, e.value]));
      return { task: m.TaskDuration, script: m.ScriptDuration,
               frames: await page.evaluate(() => Module.varnokFrames()) };
    };
    const a = await metrics();
    await sleep(MEASURE_SECONDS * 1000);
    const b = await metrics();
    const frames = b.frames - a.frames;
    const per = (k) => ((b[k] - a[k]) * 1000 / frames).toFixed(3);
    return `${per('task')} ms of the main thread per frame (${per('script')} ms of it script), ` +
           `${frames} frames in ${MEASURE_SECONDS} s`;
  }]] : []),

  ['a click on the ground in move mode walks the player there', async () => {
    const before = usersOf(await site()).find((u) => String(u.user_id) === me.id);
    await clickOn('ControllerView/btn_move');
    // A point of the picture clear of the panels and of the monsters, with room for the box.
    const bg = await bounds('GroundView/bg');
    const panels = [];
    for (const p of ['ControllerView', 'MapInfoView', 'CdTimeView', 'ChatTextField'])
      panels.push(await bounds(p));
    const monsters = [];
    for (const m of me.monsters) monsters.push(await bounds(`char_${m.user_id}/bitmap`));
    let target;
    for (const [fx, fy] of [[0.3, 0.8], [0.7, 0.8], [0.5, 0.85], [0.25, 0.6], [0.75, 0.6]]) {
      const pt = { x: Math.round(900 * fx), y: Math.round(600 * fy) };
      const box = { x: pt.x - BOX / 2, y: pt.y - BOX, width: BOX, height: BOX };
      const overlaps = (b) => b && b.x < box.x + box.width && box.x < b.x + b.width &&
                              b.y < box.y + box.height && box.y < b.y + b.height;
      if (within(pt, bg) && !panels.some((b) => within(pt, b)) && !monsters.some(overlaps)) {
        target = pt;
        break;
      }
    }
    if (!target) target = { x: 450, y: 480 };
    await clickAt(target.x, target.y);
    // The record, and the portrait once its glide is over.
    const want = { x: Math.round(target.x - bg.x) - BOX / 2, y: Math.round(target.y - bg.y) - BOX };
    let after;
    for (let i = 0; i < 100; ++i) {
      after = usersOf(await site()).find((u) => String(u.user_id) === me.id);
      if (after.x !== before.x || after.y !== before.y) break;
      await sleep(50);
    }
    if (!(Math.abs(after.x - want.x) <= 1 && Math.abs(after.y - want.y) <= 1))
      throw new Error(`the server has the player at ${after.x},${after.y}, clicked ${want.x},${want.y}`);
    const at = { x: bg.x + after.x, y: bg.y + after.y };
    await until('the portrait at the new place',
                ([p, at]) => {
                  const b = Module.varnokBounds(p);
                  return b && Math.abs(b.x - at.x) < 1.5 && Math.abs(b.y - at.y) < 1.5;
                }, [`char_${me.id}/bitmap`, at]);
    return `from ${before.x},${before.y} to ${after.x},${after.y}, ${await shot('walk')}`;
  }],

  ['the character panel shows the player', async () => {
    await clickOn('ControllerView/btn_char');
    await until('the character panel', (p) => Module.varnokTakesInput(p),
                'skin.charpanel.CharPanel/btn_close');
    const seen = {
      name: await text('skin.charpanel.CharPanel/text_name'),
      level: await text('skin.charpanel.CharPanel/text_level'),
      point: await text('skin.charpanel.CharPanel/text_point'),
    };
    const want = { name: PLAYER.name, level: me.level, point: me.point };
    if (JSON.stringify(seen) !== JSON.stringify(want))
      throw new Error(`it shows ${JSON.stringify(seen)}, not ${JSON.stringify(want)}`);
    const file = await shot('charpanel');
    await clickOn('skin.charpanel.CharPanel/btn_close');
    await untilGone('the character panel leaves', 'skin.charpanel.CharPanel');
    return file;
  }],

  ['a monster challenged is fought to its outcome', async () => {
    // A monster with a point of its portrait that no other portrait and no panel covers.
    const everyone = [me.id, String(rival.id), ...me.monsters.map((m) => String(m.user_id))];
    const all = {};
    for (const id of everyone) all[id] = await bounds(`char_${id}/bitmap`);
    const panels = [];
    for (const p of ['ControllerView', 'MapInfoView', 'CdTimeView', 'ChatTextField'])
      panels.push(await bounds(p));
    let foe;
    let point;
    for (const m of me.monsters) {
      const b = all[String(m.user_id)];
      if (!b) continue;
      for (const [fx, fy] of [[0.5, 0.5], [0.5, 0.35], [0.5, 0.65], [0.35, 0.5], [0.65, 0.5],
                              [0.35, 0.35], [0.65, 0.35], [0.35, 0.65], [0.65, 0.65]]) {
        const pt = { x: b.x + b.width * fx, y: b.y + b.height * fy };
        const covered = everyone.some((id) => id !== String(m.user_id) && within(pt, all[id])) ||
                        panels.some((p) => within(pt, p));
        if (!covered && pt.x > 0 && pt.y > 0 && pt.x < 900 && pt.y < 600) {
          foe = m;
          point = pt;
          break;
        }
      }
      if (foe) break;
    }
    if (!foe) throw new Error('every monster is covered by another portrait or a panel');
    // On a touch screen the first tap shows the tip, the next one asks.
    const question = () => Module.varnokShown('skin.panel.YesNo/btn_yes');
    await clickAt(point.x, point.y);
    await until('the monster\'s tip or the question',
                () => Module.varnokShown('skin.panel.YesNo/btn_yes') ||
                      Module.varnokShown('skin.ground.CharacterTip'), null);
    if (!(await page.evaluate(question))) await clickAt(point.x, point.y);
    await until('the challenge question', question, null);
    const title = await text('skin.panel.YesNo/text_title');
    const asked = await text('skin.panel.YesNo/text_content');
    if (title !== '挑战' || !asked.startsWith(`你确定要挑战 NPC ${foe.name}[LV:${foe.level}]`))
      throw new Error(`the question reads "${title}" / "${asked}"`);
    await until('the question takes the mouse', (p) => Module.varnokTakesInput(p), 'skin.panel.YesNo/btn_yes');
    await shot('challenge');
    await clickOn('skin.panel.YesNo/btn_yes');
    await untilShown('the fight panel', 'skin.fight.Fight');
    const cards = [await text('skin.fight.Fight/card_a/text_name'),
                   await text('skin.fight.Fight/card_b/text_name')];
    if (!cards.includes(PLAYER.name) || !cards.includes(foe.name))
      throw new Error(`the cards show ${cards.join(' and ')}`);
    await shot('fight');
    await untilShown('the fight\'s end', 'skin.fight.Fight/btn_close');
    const outcome = await text('skin.fight.Fight/text_msg');
    if (outcome !== '挑战成功' && outcome !== '挑战失败')
      throw new Error(`the fight ends with "${outcome}"`);
    const file = await shot('fight-end');
    // The server's outcome: a beaten monster is off the site until it is back.
    const stays = usersOf(await site()).some((u) => String(u.user_id) === String(foe.user_id));
    if ((outcome === '挑战成功') === stays)
      throw new Error(`the page says ${outcome}, the server ${stays ? 'still lists' : 'no longer lists'} ${foe.name}`);
    // The ground applies the outcome once the panel is closed: a beaten monster leaves, a beaten
    // player is thrown to another place.
    const placed = await bounds(`char_${me.id}`);
    await clickOn('skin.fight.Fight/btn_close');
    await untilGone('the fight panel leaves', 'skin.fight.Fight');
    if (outcome === '挑战成功')
      await untilGone('the beaten monster leaves the ground', `char_${foe.user_id}`);
    else
      await until('the beaten player thrown to another place',
                  ([p, was]) => {
                    const b = Module.varnokBounds(p);
                    return b && (b.x !== was.x || b.y !== was.y);
                  }, [`char_${me.id}`, placed]);
    return `${outcome} against ${foe.name}, ${file}, ${await shot('outcome')}`;
  }],
];

try {
  boot = await startServer(server, pageDir, clientDir, null, ['--pics', picsDir]);
  origin = boot.origin;
  // The rival, registered and logged in over the API before the page opens: a player of the
  // start site whose session reads what the server holds.
  const img = `${origin}/pics/players/hero01.png`;
  const reg = await call(origin, 'user/register', {
    name: RIVAL.name, password: md5(RIVAL.password), img, info: 'over the API', randomSeed: 0.5,
  });
  if (!(reg.reply.s > 0)) throw new Error('the rival\'s registration refused: ' + JSON.stringify(reg.reply));
  const login = await call(origin, 'user/login', { name: RIVAL.name, password: md5(RIVAL.password), randomSeed: 0.5 });
  if (!(login.reply.s > 0)) throw new Error('the rival\'s log-in refused: ' + JSON.stringify(login.reply));
  rival = { id: login.reply.user.user_id, cookie: login.cookie };

  // The page's files fetched once, so that the server holds them compressed, as it does after
  // its first visitor: the page's load is then the browser's own.
  for (const f of ['', 'varnok.js', 'varnok.wasm', ...fs.readdirSync(path.join(pageDir, 'fonts')).map((n) => `fonts/${n}`)]) {
    const r = await fetch(`${origin}/play/${f}`, { headers: { 'Accept-Encoding': 'gzip' } });
    if (!r.ok) throw new Error(`/play/${f}: HTTP ${r.status}`);
    await r.arrayBuffer();
  }

  browser = await launchChromium(toolsDir);
  page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('crash', () => problems.push('the page crashed'));
  page.on('console', (m) => {
    if (process.env.VARNOK_CHECK_VERBOSE) console.log('page: ' + m.text());
    if (m.type() === 'error') problems.push(m.text() + ' ' + JSON.stringify(m.location()));
  });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`); });
  let stopped = null;
  for (const [name, run] of stops) {
    if (stopped) {
      report(name, false, `not reached (${stopped} failed)`);
      continue;
    }
    try {
      report(name, true, await run());
    } catch (e) {
      stopped = name;
      let file = '';
      try { file = ', ' + await shot('failed'); } catch (_) { /* the page is gone */ }
      report(name, false, e.message + file);
    }
  }
  report('the page reports no error', problems.length === 0, problems.join(' | '));
} catch (e) {
  report('the check runs', false, e.message);
} finally {
  if (browser) await browser.close();
  if (boot) boot.stop();
}
const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
