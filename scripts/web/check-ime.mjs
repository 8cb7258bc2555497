// The browser check of typing into the page: a real varnok-server serves the web build, Debian's
// Chromium (headless, through playwright-core) opens it, and a player types the name 玩家一 into
// the login panel through the input method: a click into the user-name field gives the page's
// hidden text area the focus at the field's caret, DevTools' Input.imeSetComposition puts 玩家
// under composition (shown in place, not yet in the text) and Input.insertText commits 玩家一.
// Then cut and paste through the page's clipboard events, and plain keys: ASCII typed at the
// caret, the arrows and Backspace editing, the password.
// The log-in remembers the name (local storage on IndexedDB): the page, reloaded, shows it.
// What the fields hold is read through the page's read-only hook Module.varnokField(path).
// Screenshots: composing.png (the composition in place) and typed.png.
//
//   node scripts/web/check-ime.mjs SERVER PAGE_DIR CLIENT_DIR OUT_DIR TOOLS_DIR
//
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import fs from 'node:fs';
import path from 'node:path';
import {
  Rows, boundsOn, callApi, clickOn, launchChromium, md5, startServer, waitForLoginPanel, watchPage,
} from './page-boot.mjs';

const [server, pageDir, clientDir, outDir, toolsDir] = process.argv.slice(2);
if (!server || !pageDir || !clientDir || !outDir || !toolsDir) {
  console.error('usage: check-ime.mjs SERVER PAGE_DIR CLIENT_DIR OUT_DIR TOOLS_DIR');
  process.exit(2);
}
// Generous bounds: they only keep a broken page from hanging the check.
const LOGIN_WITHIN_MS = 60000;
const TYPED_WITHIN_MS = 5000;
const NAME = '玩家一';
const PASSWORD = 'ime-secret';

const rows = new Rows();
const check = (name, ok, detail) => rows.check(name, ok, detail);
const finish = () => process.exit(rows.finish());
const field = (page, p) => page.evaluate((q) => Module.varnokField(q), p);
// The page's text area: whether it has the focus, and where it stands on the page.
const textArea = (page) => page.evaluate(() => {
  const ta = document.getElementById('varnok-text');
  if (!ta) return null;
  const r = ta.getBoundingClientRect();
  return { focused: document.activeElement === ta, x: r.left, y: r.top, height: r.height };
});
// Waits until the field of `p` holds `want` ({text, composition}); the last reading either way.
async function fieldBecomes(page, p, want) {
  try {
    await page.waitForFunction(([q, w]) => {
      const f = Module.varnokField(q);
      return f && f.text === w.text && f.composition === w.composition;
    }, [p, want], { timeout: TYPED_WITHIN_MS, polling: 50 });
  } catch (e) { /* the reading below tells */ }
  return field(page, p);
}
const same = (f, want) => !!f && f.text === want.text && f.composition === want.composition;

let started;
let browser;
try {
  started = await startServer(server, pageDir, clientDir);
  browser = await launchChromium(toolsDir);
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const problems = watchPage(page).problems;
  await page.goto(`${started.origin}/play/`);
  const shown = await waitForLoginPanel(page, LOGIN_WITHIN_MS);
  check('the login panel shows', shown, shown ? '' : problems.join(' | '));
  if (!shown) throw new Error('no login panel to type into');
  fs.mkdirSync(outDir, { recursive: true });

  // The field's focus puts the text area at its caret (an empty field: its left end).
  await clickOn(page, 'text_username');
  const box = await boundsOn(page, 'text_username');
  const before = await textArea(page);
  const name0 = await field(page, 'text_username');
  const atCaret = before && before.focused && name0 && name0.focused &&
                  before.x >= box.x && before.x <= box.x + box.width &&
                  before.y >= box.y - 2 && before.y + before.height <= box.y + box.height + 2;
  check('the focused field has the text area at its caret', !!atCaret,
        JSON.stringify({ textArea: before, field: box, name: name0 }));

  // The input method's composition: shown at the caret, underlined, not yet in the text; the text
  // area follows the caret to its end.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: '玩家', selectionStart: 2, selectionEnd: 2 });
  const composing = await fieldBecomes(page, 'text_username', { text: '', composition: '玩家' });
  const moved = await textArea(page);
  check('the composition shows in the field, not in its text',
        same(composing, { text: '', composition: '玩家' }), JSON.stringify(composing));
  check('the text area follows the caret', !!moved && moved.focused && moved.x > before.x,
        JSON.stringify({ before, after: moved }));
  await page.waitForTimeout(100); // two frames, for the screenshot only
  await page.screenshot({ path: path.join(outDir, 'composing.png') });

  await cdp.send('Input.insertText', { text: NAME });
  const committed = await fieldBecomes(page, 'text_username', { text: NAME, composition: '' });
  check(`the input method commits ${NAME} into the field`,
        same(committed, { text: NAME, composition: '' }), JSON.stringify(committed));

  // Cut and paste go through the page's clipboard events: Ctrl+X hands the field's selection to
  // the cut event, a paste event's text goes in at the caret.
  await page.evaluate(() => {
    window.varnokCut = null;
    window.addEventListener('cut', (e) => { window.varnokCut = e.clipboardData.getData('text/plain'); });
  });
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Control+X');
  const cut = await fieldBecomes(page, 'text_username', { text: '', composition: '' });
  const handed = await page.evaluate(() => window.varnokCut);
  check('Ctrl+X cuts the selection onto the page\'s clipboard',
        same(cut, { text: '', composition: '' }) && handed === NAME,
        JSON.stringify({ field: cut, clipboard: handed }));
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.activeElement.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, NAME);
  const pasted = await fieldBecomes(page, 'text_username', { text: NAME, composition: '' });
  check('a paste goes in at the caret', same(pasted, { text: NAME, composition: '' }),
        JSON.stringify(pasted));

  // Plain keys: ASCII typed at the caret, the arrows and Backspace reach the field's editing.
  await page.keyboard.type('xy');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('z');
  const ascii = await fieldBecomes(page, 'text_username', { text: NAME + 'xzy', composition: '' });
  check('plain typing lands at the caret', same(ascii, { text: NAME + 'xzy', composition: '' }),
        JSON.stringify(ascii));
  await page.keyboard.press('End');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace');
  const erased = await fieldBecomes(page, 'text_username', { text: NAME, composition: '' });
  check('Backspace erases before the caret', same(erased, { text: NAME, composition: '' }),
        JSON.stringify(erased));

  await clickOn(page, 'text_password');
  await page.keyboard.type(PASSWORD);
  const stars = '*'.repeat(PASSWORD.length);
  const password = await fieldBecomes(page, 'text_password', { text: stars, composition: '' });
  check('the password is typed (shown as stars)', same(password, { text: stars, composition: '' }),
        JSON.stringify(password));
  await page.waitForTimeout(100);
  await page.screenshot({ path: path.join(outDir, 'typed.png') });

  // The typed name logs in: the server knows the player by the name as the page sent it.
  const reg = await callApi(started.origin, 'user/register', {
    name: NAME, password: md5(PASSWORD),
    img: `${started.origin}/pics/players/hero01.png`, info: '', randomSeed: 0.5,
  });
  if (!(reg.s > 0)) throw new Error('registration refused: ' + JSON.stringify(reg));
  await clickOn(page, 'btn_login');
  let ground = false;
  try {
    await page.waitForFunction(() => Module.varnokShown('MapInfoView') && !Module.varnokShown('btn_login'),
                               null, { timeout: LOGIN_WITHIN_MS, polling: 100 });
    ground = true;
  } catch (e) { /* reported below */ }
  check(`${NAME} with the typed password logs in`, ground, ground ? '' : problems.join(' | '));

  // The log-in remembered the name in the local storage, saved to the page's IndexedDB: after a
  // reload the login panel shows it again.
  let saved = false;
  try {
    await page.waitForFunction(() => Module.varnokStorageIdle && Module.varnokStorageIdle(), null,
                               { timeout: TYPED_WITHIN_MS, polling: 50 });
    saved = true;
  } catch (e) { /* reported below */ }
  check('the local storage is saved', saved);
  await page.reload();
  const again = await waitForLoginPanel(page, LOGIN_WITHIN_MS);
  const remembered = again && await fieldBecomes(page, 'text_username', { text: NAME, composition: '' });
  check(`after a reload the login panel remembers ${NAME}`,
        same(remembered, { text: NAME, composition: '' }), JSON.stringify(remembered));
} catch (e) {
  check('the page runs', false, e.message);
} finally {
  if (browser) await browser.close();
  if (started) started.stop();
}
finish();
