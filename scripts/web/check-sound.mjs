// The browser check of the page's sound, seen through Web Audio's state (window.varnokAudio),
// not heard: a real varnok-server serves the page, Debian's Chromium (headless, through
// playwright-core) opens it and waits for the login panel. Headless Chromium lets every page
// play at once, whatever its --autoplay-policy says; the check gives the page the rule of a
// desktop browser instead: each AudioContext starts suspended, and only the page's own resume()
// (which it calls on the first click or key) starts it. Rows:
//   * before any click the audio waits (its context suspended, nothing handed to it);
//   * a click starts it (the context runs) and the login music sounds through a source node, not
//     from its start but from where it got to while it played silently before the click;
//   * Ctrl+Down lowers the player's volume a step, Ctrl+M silences everything (the mixer's gain
//     0) while the music goes on;
//   * a log-in through the panel: on the ground the login music fades out (its gain falls step
//     by step) and the town's music follows;
//   * a sound the browser cannot decode (the client's copy of the button sound is no MP3) is a
//     clear line in the console, and the page goes on;
//   * after a reload the mute is still on, when the page's local storage persists; while it lives
//     in memory for the visit the row is skipped and says so.
//
//   node scripts/web/check-sound.mjs SERVER PAGE_DIR CLIENT_DIR TOOLS_DIR
//
// Prints "N passed, N failed"; the exit status is 0 only when all passed.
import fs from 'node:fs';
import path from 'node:path';
import {
  Rows, launchChromium, registerAndLogIn, startServer, waitForLoginPanel, watchPage,
} from './page-boot.mjs';

const [server, pageDir, clientDir, toolsDir] = process.argv.slice(2);
if (!server || !pageDir || !clientDir || !toolsDir) {
  console.error('usage: check-sound.mjs SERVER PAGE_DIR CLIENT_DIR TOOLS_DIR');
  process.exit(2);
}

// Generous bounds: they only keep a broken page from hanging the check.
const WITHIN_MS = 60000;
const MUSIC = 'sound_loginBgm';
const BROKEN = 'sound_button1';
const TOWN = 'sound_bgm0';

const rows = new Rows();
const audio = (page) => page.evaluate(() => {
  const a = window.varnokAudio;
  return a ? { state: a.state, playing: a.playing, names: a.playingNames, started: a.started,
               decoded: a.decoded, lastDecoded: a.lastDecoded, gain: a.masterGain } : null;
});
async function until(page, fn, arg) {
  try {
    await page.waitForFunction(fn, arg, { timeout: WITHIN_MS, polling: 50 });
    return true;
  } catch (e) {
    return false;
  }
}
// The first console line holding `text`, waited for.
async function lineOf(seen, text) {
  for (const started = Date.now(); Date.now() - started < WITHIN_MS;) {
    const line = seen.lines.find((l) => l.includes(text));
    if (line) return line;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}
// The login panel, with the login group's sounds in (its waiting panel gone).
async function boot(page, seen) {
  const shown = await waitForLoginPanel(page, WITHIN_MS).catch(() => false);
  if (!shown) throw new Error(`no login panel: ${seen.problems.join(' | ')}`);
  if (!await until(page, () => !Module.varnokOnStage('text_content')))
    throw new Error('the login group\'s waiting panel stays');
}

let site;
let browser;
try {
  // The button sound of this copy is no sound at all.
  site = await startServer(server, pageDir, clientDir, (dir) => {
    fs.writeFileSync(path.join(dir, 'sound', 'button1.mp3'), 'this is not an MP3 file\n'.repeat(64));
  });
  browser = await launchChromium(toolsDir);
  const context = await browser.newContext({ viewport: { width: 900, height: 640 } });
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(options) {
        super(options);
        this.suspend();
      }
    };
  });
  const page = await context.newPage();
  const seen = watchPage(page);
  await page.goto(`${site.origin}/play/`);
  await boot(page, seen);

  const before = await audio(page);
  rows.check('before a click the audio waits', before && before.state === 'suspended' &&
             before.playing === 0 && before.started === 0, JSON.stringify(before));

  // The login music, asked for before the panel showed, keeps time silently meanwhile; a
  // moment more makes that plain. Then a click where the login panel has nothing.
  await page.waitForTimeout(300);
  const canvas = await page.locator('#stage').boundingBox();
  await page.mouse.click(canvas.x + 5, canvas.y + 5);
  const running = await until(page, () => window.varnokAudio.state === 'running');
  rows.check('a click starts the audio', running, JSON.stringify(await audio(page)));
  const music = await until(page, (m) => window.varnokAudio.playingNames.includes(m), MUSIC);
  rows.check('the login music sounds through a source node', music, JSON.stringify(await audio(page)));
  const from = await page.evaluate(
    (m) => (window.varnokAudio.passes.find((p) => p.name === m) || { fromMs: -1 }).fromMs, MUSIC);
  rows.check('the music asked for before the click sounds from where it got to', from >= 300,
             `from ${Math.round(from)} ms into it`);

  const full = (await audio(page)).gain;
  await page.keyboard.press('Control+ArrowDown');
  const lower = await until(page, (g) => Math.abs(window.varnokAudio.masterGain - g) < 1e-6,
                            Math.round((full - 0.1) * 10) / 10);
  rows.check('Ctrl+Down lowers the volume a step', lower,
             `from ${full} to ${(await audio(page)).gain}`);
  await page.keyboard.press('Control+m');
  const muted = await until(page, (m) => window.varnokAudio.masterGain === 0 &&
                            window.varnokAudio.playingNames.includes(m), MUSIC);
  rows.check('Ctrl+M silences (gain 0) while the music goes on', muted,
             JSON.stringify(await audio(page)));

  // The log-in: its button plays the button sound, which this copy cannot decode; on the ground
  // the login music fades out (its own gain falls step by step) and the town's music follows.
  await registerAndLogIn(page, site.origin, 'webmusic', 'web-secret');
  const handover = await page.waitForFunction(([login, town]) => {
    const passes = window.varnokAudio.passes;
    const old = passes.find((p) => p.name === login);
    if (old) window.varnokCheckLowest = Math.min(window.varnokCheckLowest ?? 1, old.gain);
    return !old && passes.some((p) => p.name === town);
  }, [MUSIC, TOWN], { timeout: WITHIN_MS, polling: 'raf' }).then(() => true, () => false);
  const lowest = await page.evaluate(() => window.varnokCheckLowest ?? 1);
  rows.check('on the ground the login music fades out and the town\'s music follows',
             handover && lowest < 0.8, `lowest gain of the login music ${lowest}; ` +
             JSON.stringify(await audio(page)));
  const line = await lineOf(seen, `cannot decode sound ${BROKEN}`);
  const goesOn = (await audio(page)).names.includes(TOWN) && await page.evaluate(
    () => !!Module.varnokShown && document.getElementById('status').className !== 'failed');
  rows.check('an undecodable sound is a clear trace and the page goes on', !!line && goesOn,
             line || `no trace among ${seen.lines.length} console lines`);

  await page.reload();
  await boot(page, seen);
  const after = await audio(page);
  const persists = await page.evaluate(() => typeof FS !== 'undefined' && !!FS.filesystems.IDBFS);
  if (after && after.gain === 0)
    rows.check('the mute survives a reload', true);
  else if (!persists)
    rows.skip('the mute survives a reload',
              'the page\'s local storage lives in memory for the visit (it waits for IDBFS)');
  else
    rows.check('the mute survives a reload', false, JSON.stringify(after));
} catch (e) {
  rows.check('the page runs', false, e.message);
} finally {
  if (browser) await browser.close();
  if (site) site.stop();
}
process.exit(rows.finish());
