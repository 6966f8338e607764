// The desktop's help and hints in the page, drawn by the same code (src/guide) over the game's frame:
//   node guide_test.mjs CASE --page FOLDER --serve serve.mjs --script vorlix-script --work FOLDER
// CASE:
// - first-visit: the help is open over the menu on a first visit and takes the keys; Escape closes
//   it; the next visit opens on the menu. Over the open help and after, the game's own frame stays
//   the runner's.
// - f1: F1 in a WALL game pauses it under the help; Right turns its page; Escape leaves the game
//   paused under the PAUSED picture; Space plays on. The footer names the keys on the menu and in
//   the game, and the computer's well is marked.
// - watch-how: the menu's stage 3 and "Watch how": stage 3's solution plays, its well marked, and the
//   keyboard takes over once it is cleared.
import assert from 'node:assert/strict';
import {
  GUIDE_BANDS, GUIDE_TEXT, H, W, WHOLE_FRAME, canvasAndOwn, firstDifference, gameTime, keyEvent, openPage, options, runCase, state, tap, waitGame, withBrowser,
} from './browser.mjs';

const o = options(process.argv.slice(3));
const which = process.argv[2];

const playing = (s) => s.timers.Timer1 > 0;
const resultShown = (s) => s.timers.Timer2 > 0 && s.gameState === 99;

async function waitState(page, test, what, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Guide text pixels inside a rectangle of the canvas (frame pixels, inclusive).
function textPixels(canvas, [x0, y0, x1, y1], colours = GUIDE_TEXT) {
  let n = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) {
      const i = (y * W + x) * 3, p = [canvas.rgb[i], canvas.rgb[i + 1], canvas.rgb[i + 2]];
      if (colours.some((c) => c.every((v, k) => v === p[k]))) ++n;
    }
  return n;
}

// The canvas over the game's own frame: the guide's drawing only inside `bands`, elsewhere the frame.
// With the help open its pictures (the tiles of the sheet) show as well: no bands at all.
async function guideOver(page, bands, what) {
  const { canvas, own } = await canvasAndOwn(page);
  if (bands) assert.equal(firstDifference(own, canvas, 0, 0, 1, bands), null, `${what}: the canvas is the game's frame with the guide over it`);
  return { canvas, own };
}

const differs = (a, b) => a.rgb.some((v, i) => v !== b.rgb[i]);
const FOOTER = GUIDE_BANDS[0], LEFT_MARKER = GUIDE_BANDS[1], RIGHT_MARKER = GUIDE_BANDS[2];

const cases = {
  async 'first-visit'() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '', { firstVisit: true });
      assert.ok(await page.evaluate(() => window.vorlixPage.helpOpen()), 'the help is open on a first visit');
      const { canvas, own } = await guideOver(page, null, 'the help');
      assert.ok(textPixels(canvas, [0, 0, W - 1, H - 1]) > 2000, 'the help has lines to read');
      const cursor = (await state(page)).menuCursor;
      await tap(page, 'ArrowDown');
      assert.equal((await state(page)).menuCursor, cursor, 'the help takes the keys');
      await tap(page, 'Escape');
      assert.ok(!(await page.evaluate(() => window.vorlixPage.helpOpen())), 'Escape closes it');
      await tap(page, 'ArrowDown');
      assert.equal((await state(page)).menuCursor, cursor + 1, 'then the menu has the keys');
      const menu = await guideOver(page, GUIDE_BANDS, 'the menu');
      assert.ok(differs(menu.canvas, own) && textPixels(menu.canvas, FOOTER) > 100, 'the footer names the menu\'s keys');
      await page.reload();
      await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
      assert.ok(!(await page.evaluate(() => window.vorlixPage.helpOpen())), 'the next visit is no first one');
      assert.deepEqual(page.problems, []);
    });
  },

  async f1() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session);
      await waitGame(page, 200);
      await tap(page, 'KeyC');        // the computer plays the left well
      await tap(page, 'ArrowRight');  // WALL
      await tap(page, 'Space');
      await waitState(page, playing, 'the WALL game');
      await waitGame(page, 300);
      const play = await guideOver(page, GUIDE_BANDS, 'the game');
      assert.ok(textPixels(play.canvas, LEFT_MARKER) > 20, 'the computer\'s well is marked');
      assert.equal(textPixels(play.canvas, RIGHT_MARKER), 0, 'the keyboard\'s is not');
      assert.ok(textPixels(play.canvas, FOOTER) > 100, 'the footer names the keys');

      await keyEvent(page, 'keyDown', 'F1');
      await keyEvent(page, 'keyUp', 'F1');
      assert.ok(await page.evaluate(() => window.vorlixPage.paused() && window.vorlixPage.helpOpen()), 'F1 pauses the game under the help');
      const first = await guideOver(page, null, 'the help');
      assert.ok(textPixels(first.canvas, [0, 0, W - 1, H - 1]) > 2000, 'the help has lines to read');
      const stopped = await gameTime(page);
      await keyEvent(page, 'keyDown', 'ArrowRight');
      await keyEvent(page, 'keyUp', 'ArrowRight');
      const second = await guideOver(page, null, 'the help\'s next page');
      assert.ok(differs(first.canvas, second.canvas), 'Right turns the help\'s page');
      await keyEvent(page, 'keyDown', 'Escape');
      await keyEvent(page, 'keyUp', 'Escape');
      assert.ok(await page.evaluate(() => window.vorlixPage.paused() && !window.vorlixPage.helpOpen()), 'closed, the game stays paused');
      const paused = await guideOver(page, WHOLE_FRAME, 'the pause picture');
      assert.ok(textPixels(paused.canvas, [0, 0, W - 1, H - 1]) > 200, 'PAUSED and how to go on');
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await gameTime(page), stopped, 'the clock stood still');
      assert.ok(playing(await state(page)), 'Escape went to the help, not to the game');
      await keyEvent(page, 'keyDown', 'Space');
      await keyEvent(page, 'keyUp', 'Space');
      assert.ok(!(await page.evaluate(() => window.vorlixPage.paused())), 'Space plays on');
      await waitGame(page, 200);
      assert.ok(playing(await state(page)));
      assert.deepEqual(page.problems, []);
    });
  },

  async 'watch-how'() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session);
      await waitGame(page, 200);
      await tap(page, 'ArrowDown');   // Block Type
      await tap(page, 'ArrowDown');   // Stage
      await tap(page, 'ArrowRight');  // 2
      await tap(page, 'ArrowRight');  // 3
      assert.equal((await state(page)).optValue[3], 3);
      await page.click('#watch');
      await page.waitForFunction(() => /Demo of stage 3/.test(document.getElementById('status').textContent));
      await waitState(page, playing, 'the demo\'s game');
      await waitGame(page, 500);
      const demo = await guideOver(page, GUIDE_BANDS, 'the demo');
      assert.ok(textPixels(demo.canvas, RIGHT_MARKER) > 20, 'the demo\'s well is marked');
      const cleared = await waitState(page, resultShown, 'stage 3 cleared', 90000);
      assert.equal(cleared.stageClear[3], 9);
      await page.waitForFunction(() => !/Demo of stage/.test(document.getElementById('status').textContent));
      await tap(page, 'Space');
      const next = await waitState(page, playing, 'the next stage');
      assert.equal(next.optValue[3], 4, 'the keyboard went on to stage 4');
      assert.deepEqual(page.problems, []);
    });
  },
};

await runCase(cases, which);
