// The page on a touch screen, in headless Chromium emulating a phone:
//   node touch_test.mjs CASE --page FOLDER --serve serve.mjs --script vorlix-script --work FOLDER
// CASE:
// - swipes: a WALL game chosen by a tap on the menu's value and started by the Start button; swipes
//   on each well (Input.dispatchTouchEvent), one held, one too short, one diagonal, and two fingers
//   on the two wells at once. The page's recording holds each swipe as its well's key and nothing
//   for the short and the diagonal one; vorlix-script plays those keys to the page's state and frame.
// - layout: upright (390 x 844) the page asks to turn the device and the game waits; sideways
//   (844 x 390) the game at the largest whole scale that fits with the buttons beside it; a desktop
//   window (1920 x 1080) shows no touch buttons. Screenshots of the three are kept in the work folder.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  W, H, WHOLE_FRAME, canvasPixels, downloaded, firstDifference, openPage, options, ownFrame, readBmp, runCase, runScript, state,
  waitGame, withBrowser,
} from './browser.mjs';

const o = options(process.argv.slice(3));
const which = process.argv[2];

const phone = (width, height) => ({
  viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: width > height },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
});
const playing = (s) => s.timers.Timer1 > 0;
const keyLines = (script) => script.split('\n').filter((l) => /^(down|up) /.test(l));

async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
}

// Fingers that start at frame points and move by CSS pixels in four steps, held `holdMs`, then
// lifted together: [[frameX, frameY, dx, dy], ...].
async function swipe(page, fingers, holdMs = 0) {
  const box = await canvasBox(page);
  const cdp = page.cdp || (page.cdp = page.createCDPSession());
  const c = await cdp;
  const at = (f, k) => ({ x: box.x + f[0] * box.width / W + f[2] * k / 4, y: box.y + f[1] * box.height / H + f[3] * k / 4, id: fingers.indexOf(f) });
  await c.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers.map((f) => at(f, 0)) });
  for (let k = 1; k <= 4; ++k) await c.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers.map((f) => at(f, k)) });
  if (holdMs) await waitGame(page, holdMs);
  await c.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitGame(page, 150);
}

async function tapFrame(page, x, y) {
  await swipe(page, [[x, y, 0, 0]]);
}

async function waitState(page, test, what) {
  const until = Date.now() + 30000;
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const cases = {
  async swipes() {
    const downloads = join(o.work, 'downloads');
    mkdirSync(downloads);
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '?fresh', { downloads, emulate: phone(844, 390) });
      assert.ok(await page.evaluate(() => document.body.classList.contains('touch')), 'the page knows it is touched');
      await waitGame(page, 200);
      // The menu: a tap on the right half of GAME MODE's value makes it WALL.
      await tapFrame(page, 400, 160);
      await waitState(page, (s) => s.optValue[1] === 1, 'WALL chosen by a tap');
      await page.tap('#t-start');
      await waitState(page, playing, 'the WALL game');
      await waitGame(page, 300);
      await swipe(page, [[140, 200, 0, -60]]);         // the left well up: W
      await swipe(page, [[420, 200, -60, 0]]);         // the right well left: Left
      await swipe(page, [[140, 200, 0, -10]]);         // too short: nothing
      await swipe(page, [[420, 200, 40, 40]]);         // diagonal: nothing
      await swipe(page, [[140, 200, 0, 60], [420, 200, 60, 0]]);  // two fingers: X and Right
      await swipe(page, [[420, 200, 0, -60]], 400);    // held: Up held as a key is
      await page.tap('#t-pause');
      assert.ok(await page.evaluate(() => window.vorlixPage.paused()), 'the Pause button pauses');
      const shown = await state(page);
      const canvas = await canvasPixels(page);
      const own = await ownFrame(page);
      await page.$eval('#save', (b) => b.click());
      const script = readFileSync(await downloaded(downloads), 'utf8');
      const lines = keyLines(script);
      // The two fingers' presses come in one event: in either order.
      lines.splice(8, 2, ...lines.slice(8, 10).sort());
      assert.deepEqual(lines, ['down Right', 'up Right', 'down Space', 'up Space', 'down W', 'up W', 'down Left', 'up Left',
        'down Right', 'down X', 'up X', 'up Right', 'down Up', 'up Up']);
      // The two fingers pressed in the same millisecond; the held finger for the 400 ms it was held.
      const times = script.split('\n').reduce((acc, l) => {
        if (l.startsWith('wait ')) acc.t += Number(l.split(' ')[1]);
        else if (/^(down|up) /.test(l)) acc.at.push(acc.t);
        return acc;
      }, { t: 0, at: [] }).at;
      assert.equal(times[8], times[9], 'both fingers\' keys at once');
      assert.ok(times[13] - times[12] >= 400, `the held swipe held its key ${times[13] - times[12]} ms`);
      const out = runScript(o, script + 'state\nframe end.bmp\n', 'touch.vsc');
      assert.deepEqual(JSON.parse(out.trim().split('\n').pop()), shown, 'the runner ends in the page\'s state');
      const end = readBmp(join(o.work, 'end.bmp'));
      let difference = firstDifference(end, own, 0, 0, 1, []);
      assert.equal(difference, null, `the game's own frame differs from the runner's ${difference}`);
      difference = firstDifference(end, canvas, 0, 0, 1, WHOLE_FRAME);
      assert.equal(difference, null, `the paused canvas is not the runner's frame under the pause picture ${difference}`);
      assert.deepEqual(page.problems, []);
    }, 844, 390);
  },

  async layout() {
    // Upright: the notice to turn, and the game waits.
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '?fresh', { emulate: phone(390, 844) });
      assert.equal(await page.$eval('#turn', (e) => getComputedStyle(e).display), 'flex', 'the notice to turn the device');
      assert.ok(await page.evaluate(() => window.vorlixPage.paused()), 'the game waits upright');
      writeFileSync(join(o.work, 'phone-390x844.png'), await page.screenshot({ type: 'png' }));
    }, 390, 844);
    // Sideways: scale 3 at three device pixels a CSS pixel, the buttons clear of the game.
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '?fresh', { emulate: phone(844, 390) });
      assert.equal(await page.$eval('#turn', (e) => getComputedStyle(e).display), 'none');
      assert.ok(!(await page.evaluate(() => window.vorlixPage.paused())), 'the game plays sideways');
      const box = await canvasBox(page);
      assert.equal(await page.$eval('#screen', (e) => e.dataset.scale), '3', 'the largest whole scale that fits');
      assert.deepEqual([box.width, box.height], [559, 359]);
      const buttons = await page.$$eval('.side button', (bs) => bs.map((b) => {
        const r = b.getBoundingClientRect();
        return { id: b.id, left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: r.height };
      }));
      assert.equal(buttons.length, 9);
      for (const b of buttons) {
        assert.ok(b.right <= box.x + 0.5 || b.left >= box.x + box.width - 0.5, `${b.id} beside the game, not over it`);
        assert.ok(b.top >= 0 && b.bottom <= 390 && b.height >= 44, `${b.id} on the screen and a finger high`);
      }
      writeFileSync(join(o.work, 'phone-844x390.png'), await page.screenshot({ type: 'png' }));
    }, 844, 390);
    // A desktop window: the bar, no touch buttons.
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '?fresh');
      assert.ok(!(await page.evaluate(() => document.body.classList.contains('touch'))));
      assert.equal(await page.$eval('#side-left', (e) => getComputedStyle(e).display), 'none');
      assert.equal(await page.$eval('#bar', (e) => getComputedStyle(e).display), 'flex');
      writeFileSync(join(o.work, 'desktop-1920x1080.png'), await page.screenshot({ type: 'png' }));
    }, 1920, 1080);
  },
};

await runCase(cases, which);
