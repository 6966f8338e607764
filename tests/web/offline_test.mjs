// The page offline, in headless Chromium with its service worker:
//   node offline_test.mjs CASE --page FOLDER --serve serve.mjs --script vorlix-script --work FOLDER
//                         --cmake CMAKE --worker page_worker.cmake --template sw.js.in
// CASE:
// - offline: the page loaded once; its worker keeps exactly the page's own files. The server
//   stopped, the page loaded again: the menu comes up and a local WALL game plays, and the session
//   replays in vorlix-script to the same state.
// - update: a new build served (one file changed, the worker written again as the build writes
//   it): the next load installs it, the page says so, the load after shows the new build and only
//   its files are kept.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { downloaded, keyEvent, openPage, options, runCase, runScript, state, tap, waitGame, withBrowser } from './browser.mjs';

const o = options(process.argv.slice(3));
const which = process.argv[2];
for (const name of ['cmake', 'worker', 'template']) if (!o[name]) throw new Error(`missing --${name}`);

// The page's folder copied, so that a test can serve a new build of it.
const folder = join(o.work, 'page');
cpSync(o.page, folder, { recursive: true });
o.page = folder;

const pageFiles = () => readdirSync(folder, { recursive: true })
  .filter((f) => f !== 'sw.js' && !statSync(join(folder, f)).isDirectory()).sort();

async function ready(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
}

// What the page's caches hold: name -> the files' paths under the page.
async function kept(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
    }
    return out;
  });
}

async function reloaded(page) {
  await page.reload();
  await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null, { timeout: 20000 });
}

function stop(server) {
  server.close();
  server.closeAllConnections();
}

const playing = (s) => s.timers.Timer1 > 0;

const cases = {
  async offline() {
    const downloads = join(o.work, 'downloads');
    mkdirSync(downloads);
    await withBrowser(o, async (session) => {
      const page = await openPage(session, '', { downloads });
      await ready(page);
      const caches = await kept(page);
      assert.equal(Object.keys(caches).length, 1, `one cache: ${Object.keys(caches)}`);
      assert.deepEqual(Object.values(caches)[0], pageFiles(), 'the worker keeps the page\'s own files, all of them');

      stop(session.server);
      await assert.rejects(fetch(session.url), 'the server is gone');
      await reloaded(page);
      assert.equal((await state(page)).gameState, 0);
      await waitGame(page, 200);
      await tap(page, 'ArrowRight');  // WALL
      await tap(page, 'Space');
      await page.waitForFunction(() => window.vorlixPage.state().timers.Timer1 > 0);
      await waitGame(page, 300);
      await tap(page, 'KeyW');
      await tap(page, 'ArrowUp');
      await waitGame(page, 300);
      await keyEvent(page, 'keyDown', 'Pause');
      await keyEvent(page, 'keyUp', 'Pause');
      const shown = await state(page);
      assert.ok(playing(shown), 'the game plays offline');
      await page.click('#save');
      const script = readFileSync(await downloaded(downloads), 'utf8');
      const out = runScript(o, script + 'state\n', 'offline.vsc');
      assert.deepEqual(JSON.parse(out.trim().split('\n').pop()), shown, 'the runner ends in the offline page\'s state');
      assert.deepEqual(page.problems, []);
    });
  },

  async update() {
    await withBrowser(o, async (session) => {
      const page = await openPage(session);
      await ready(page);
      const first = Object.keys(await kept(page));
      // A new build: a changed page and its worker written again, served at the same address.
      appendFileSync(join(folder, 'index.html'), '<!-- the next build -->\n');
      execFileSync(o.cmake, [`-DPAGE=${folder}`, `-DTEMPLATE=${o.template}`, '-P', o.worker]);
      await reloaded(page);
      await page.waitForFunction(() => /A new version of the game is here/.test(document.getElementById('status').textContent),
        { timeout: 20000 });
      await reloaded(page);
      assert.match(await page.content(), /the next build/, 'the load after shows the new build');
      const now = await kept(page);
      assert.equal(Object.keys(now).length, 1, `one cache: ${Object.keys(now)}`);
      assert.notDeepEqual(Object.keys(now), first, 'the new build\'s cache');
      assert.deepEqual(Object.values(now)[0], pageFiles());
      // Offline, it is the new build that loads.
      stop(session.server);
      await reloaded(page);
      assert.match(await page.content(), /the next build/);
      assert.deepEqual(page.problems, []);
    });
  },
};

await runCase(cases, which);
