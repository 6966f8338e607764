// The web page in headless Chromium, keys through the browser's own input, against vorlix-script:
//   node page_test.mjs CASE --page FOLDER --serve serve.mjs --script vorlix-script --work FOLDER
// CASE: first-frame, scale, session, demo, replay-files, focus.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  canvasPixels, downloaded, firstDifference, gameTime, keyEvent, openPage, options, readBmp, run,
  runScript, shownCanvas, state, tap, waitGame, withBrowser,
} from './browser.mjs';

const o = options(process.argv.slice(3));
const which = process.argv[2];

// The result screen waits for Space or Escape: its timer runs and the result has been shown.
const resultShown = (s) => s.timers.Timer2 > 0 && s.gameState === 99;
const playing = (s) => s.timers.Timer1 > 0;

// The down and up lines of a script, in order.
const keyLines = (script) => script.split('\n').filter((l) => /^(down|up) /.test(l));

async function waitState(page, test, what, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Keeps a copy of the canvas right after the page first draws on it.
function keepFirstCanvas() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (!window.firstCanvas) window.firstCanvas = Array.from(this.getImageData(0, 0, this.canvas.width, this.canvas.height).data);
  };
}

function sameFrame(expected, shown, what) {
  const difference = firstDifference(expected, shown.screen || shown, shown.x0 || 0, shown.y0 || 0, shown.scale || 1);
  assert.equal(difference, null, `${what} differs from the runner's frame ${difference}`);
}

const cases = {
  // The page's first canvas is the runner's first frame: the menu before its first tick.
  async 'first-frame'() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '', { beforeLoad: keepFirstCanvas });
      const first = await page.evaluate(() => window.firstCanvas);
      const rgb = Buffer.alloc(559 * 359 * 3);
      for (let i = 0, j = 0; i < first.length; i += 4, j += 3) [rgb[j], rgb[j + 1], rgb[j + 2]] = [first[i], first[i + 1], first[i + 2]];
      runScript(o, 'frame first.bmp\n', 'first.vsc');
      sameFrame(readBmp(join(o.work, 'first.bmp')), { width: 559, height: 359, rgb }, 'the first canvas');
      assert.deepEqual(page.problems, []);
    });
  },

  // The menu on the screen at the largest whole scale that fits beside the page's bar, centred, every
  // pixel a square of screen pixels, for windows of three sizes.
  async scale() {
    runScript(o, 'wait 500\nframe menu.bmp\n', 'menu.vsc');
    const menu = readBmp(join(o.work, 'menu.bmp'));
    // The bar below the game is under 120 pixels high, so each size leaves one scale clearly.
    for (const [width, height, scale] of [[1280, 900, 2], [1920, 1250, 3], [700, 600, 1]]) {
      await withBrowser(o, async (session) => {
        const page = await openPage(session);
        await waitGame(page, 500);
        const { box, screen } = await shownCanvas(page);
        assert.deepEqual([box.width, box.height], [559 * scale, 359 * scale], `the canvas at ${width} x ${height}`);
        assert.equal(box.x, Math.floor((width - 559 * scale) / 2), `the canvas centred at ${width} x ${height}`);
        assert.ok(Number.isInteger(box.y), `the canvas on whole pixels at ${width} x ${height}`);
        sameFrame(menu, { screen, x0: box.x, y0: box.y, scale }, `the screen at ${width} x ${height}`);
      }, width, height);
    }
  },

  // A session played by keys, saved from the page, and replayed by the runner to the same state and frame.
  async session() {
    const downloads = join(o.work, 'downloads');
    mkdirSync(downloads);
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '', { downloads });
      await waitGame(page, 200);
      await tap(page, 'ArrowRight');  // the mode: WALL
      await tap(page, 'Space');
      await waitState(page, playing, 'the WALL game');
      await waitGame(page, 300);
      await tap(page, 'KeyW', 'z');  // the left player's up, where an AZERTY keyboard has Z
      await tap(page, 'KeyT');       // the left player gives up
      await waitState(page, resultShown, 'the result screen');
      await tap(page, 'Escape');
      await waitState(page, (s) => !playing(s) && !resultShown(s), 'the menu');
      await waitGame(page, 200);
      await tap(page, 'ArrowLeft');  // back to VORLIX
      await tap(page, 'Space');
      await waitState(page, playing, 'the stage');
      await waitGame(page, 400);
      await tap(page, 'ArrowUp');
      await waitGame(page, 300);
      // The game's clock stops at the press, so no wait for it to move.
      await keyEvent(page, 'keyDown', 'Pause');
      await keyEvent(page, 'keyUp', 'Pause');
      assert.ok(await page.evaluate(() => window.vorlixPage.paused()), 'Pause pauses the page');
      const shown = await state(page);
      const canvas = await canvasPixels(page);
      await page.click('#save');
      const script = readFileSync(await downloaded(downloads), 'utf8');

      assert.deepEqual(keyLines(script), ['down Right', 'up Right', 'down Space', 'up Space', 'down W', 'up W', 'down T', 'up T',
        'down Escape', 'up Escape', 'down Left', 'up Left', 'down Space', 'up Space', 'down Up', 'up Up']);
      assert.equal(shown.optValue[1], 0, 'the mode is VORLIX again');
      assert.ok(playing(shown), 'the stage is being played');
      const out = runScript(o, script + 'state\nframe end.bmp\n', 'saved.vsc');
      assert.deepEqual(JSON.parse(out.trim().split('\n').pop()), shown, 'the runner ends in the page\'s state');
      sameFrame(readBmp(join(o.work, 'end.bmp')), canvas, 'the canvas');
      assert.deepEqual(page.problems, []);
    });
  },

  // ?demo=3 plays stage 3's solution with the keyboard ignored, then the keyboard goes on to stage 4.
  async demo() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '?demo=3');
      assert.match(await page.$eval('#status', (e) => e.textContent), /Demo of stage 3/);
      await waitGame(page, 3000);
      await tap(page, 'Escape');  // would leave the stage, were it not the demo's
      const cleared = await waitState(page, resultShown, 'stage 3 cleared', 60000);
      assert.equal(cleared.stageClear[3], 9, 'stage 3 is marked cleared, as the result screen marks it');
      await page.waitForFunction(() => !/Demo of stage/.test(document.getElementById('status').textContent));
      await tap(page, 'Space');
      const next = await waitState(page, playing, 'the next stage');
      assert.equal(next.optValue[3], 4, 'the keyboard went on to stage 4');
    });
  },

  // Loaded files: a good one plays and hands over; damaged ones are told and the game plays on.
  async 'replay-files'() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session);
      const input = await page.$('#load');
      const files = [
        ['garbage.vsc', 'this is not a script\n', /garbage\.vsc cannot be replayed \(line 1: .+\); the game plays on/],
        ['empty.vsc', '', /empty\.vsc cannot be replayed \(the file is empty, so there is nothing to replay\)/],
        ['keyless.vsc', 'wait 500\n', /keyless\.vsc cannot be replayed \(no key is pressed in it/],
      ];
      for (const [name, text, told] of files) {
        const before = await gameTime(page);
        writeFileSync(join(o.work, name), text);
        await input.uploadFile(join(o.work, name));
        await page.waitForFunction((n) => document.getElementById('status').textContent.includes(n), {}, name);
        assert.match(await page.$eval('#status', (e) => e.textContent), told);
        await waitGame(page, 100);
        assert.ok(await gameTime(page) > before, `the game plays on after ${name}`);
      }
      // The game still takes keys: Down moves the menu's cursor.
      const cursor = (await state(page)).menuCursor;
      await tap(page, 'ArrowDown');
      assert.equal((await state(page)).menuCursor, cursor + 1);

      // A good file: WALL chosen by the replay, then the keyboard's Right makes it BINGO.
      writeFileSync(join(o.work, 'good.vsc'), 'seed 7\nwait 100\ndown Right\nwait 100\nup Right\nwait 300\n');
      await input.uploadFile(join(o.work, 'good.vsc'));
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('Replaying good.vsc'));
      await waitState(page, (s) => s.timeMs >= 500 && s.optValue[1] === 1, 'the replay\'s WALL');
      await tap(page, 'ArrowRight');
      assert.equal((await state(page)).optValue[1], 2, 'the keyboard took over');
      assert.deepEqual(page.problems, []);
    });
  },

  // Leaving the window (minimised, or another tab in front) lets go of held keys and stops the game's
  // clock until the player plays on. (Headless Chromium moves the focus only together with the
  // visibility: a window opened beside the page leaves it focused.)
  async focus() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '', { realFocus: true });
      const cdp = await page.createCDPSession();
      const { windowId } = await cdp.send('Browser.getWindowForTarget');
      await waitGame(page, 200);
      await tap(page, 'Space');
      await waitState(page, playing, 'the stage');
      for (const [how, leave, back] of [
        ['minimised', () => cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } }),
          () => cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } })],
        ['behind another tab', async () => (await session.browser.newPage()).bringToFront(), () => page.bringToFront()],
      ]) {
        await keyEvent(page, 'keyDown', 'ArrowLeft');
        await waitState(page, (s) => s.keyState.includes(37), 'Left held');
        await leave();
        await page.waitForFunction(() => document.hidden && window.vorlixPage.paused());
        const stopped = await gameTime(page);
        await new Promise((r) => setTimeout(r, 400));
        await back();
        await page.waitForFunction(() => !document.hidden);
        await new Promise((r) => setTimeout(r, 300));
        assert.equal(await gameTime(page), stopped, `the clock stood still ${how} and after, until the player plays on`);
        // The key was let go of elsewhere, so the page never hears its release: the game's next
        // tick must see it up all the same.
        await page.click('#screen');
        await waitGame(page, 200);
        assert.ok(!(await state(page)).keyState.includes(37), `Left let go when ${how}`);
      }
      const out = await page.evaluate(() => window.vorlixPage.state());
      assert.ok(playing(out), 'the stage plays on');
    });
  },
};

if (!cases[which]) {
  console.log(`FAIL: no case ${which}; cases: ${Object.keys(cases).join(', ')}`);
  process.exitCode = 2;
} else {
  await run(which, cases[which]);
}
