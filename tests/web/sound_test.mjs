// The page's sound in headless Chromium, under the rule that sound starts only after a gesture:
//   node sound_test.mjs CASE --page FOLDER --serve serve.mjs --script vorlix-script --source REPO --work FOLDER
// CASE:
// - heard: the desktop sound test's recorded session (tests/cues/wall_free.vsc) loaded into the page
//   after a click. A tap on the page's AudioContext records every sound it starts (which file, at
//   what game time, at what gain on each side); each is a cue of the desktop test's table
//   (tests/cues/check_cues.py) at its time within 30 ms and every cue of the table is played. The
//   same schedule rendered in an OfflineAudioContext has an onset at each cue's time, silence
//   elsewhere, and the left player's cues louder on the left, the right player's on the right.
// - muted: the sound saved off: after a click the same session plays nothing at all; M turns it on
//   (saved) and the next menu move is heard; M never reaches the game's recording.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { downloaded, keyEvent, openPage, options, runCase, state, tap, waitGame, withBrowser } from './browser.mjs';

const o = options(process.argv.slice(3));
const which = process.argv[2];
if (!o.source) throw new Error('missing --source');
// A page may start sound only after the player's gesture, as in a browser a person uses.
o.chromiumArgs = ['--autoplay-policy=user-gesture-required'];

const RATE = 48000, FRAME = 96;  // the detector's 2 ms frames, as the desktop test's
const FLOOR = FRAME * 2 * (32767 * 1e-4) ** 2;
const TOLERANCE_MS = 30;
const FAR = 96 / 255;  // the far side's gain in the desktop's pan

// Records every sound the page's AudioContext starts: the file it came from, the page's game clock
// at that moment and the gain into each output side. Runs before the page's own script.
function soundTap() {
  const tapped = { played: [], names: new WeakMap(), messages: [] };
  window.tapped = tapped;
  const urls = new WeakMap(), edges = new WeakMap();
  const arrayBuffer = Response.prototype.arrayBuffer;
  Response.prototype.arrayBuffer = async function () {
    const bytes = await arrayBuffer.call(this);
    urls.set(bytes, this.url);
    return bytes;
  };
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (bytes, ...rest) {
    const url = urls.get(bytes) || '';
    return decode.call(this, bytes, ...rest).then((buffer) => {
      tapped.names.set(buffer, url.split('/').pop().replace(/\.wav$/, ''));
      return buffer;
    });
  };
  // How late the page's current wake fired against the time it asked for: a machine busy with other
  // work holds a timer up, and a cue then comes late for a reason outside the page.
  // So does a thread the machine stops between the wake and the sound.
  let wakeLate = 0, wokeAt = null;
  const setTimer = window.setTimeout;
  window.setTimeout = function (f, delay = 0, ...rest) {
    const due = performance.now() + delay;
    return setTimer.call(window, function (...args) {
      wokeAt = performance.now();
      wakeLate = wokeAt - due;
      try {
        return f.apply(this, args);
      } finally {
        wakeLate = 0;
        wokeAt = null;
      }
    }, delay, ...rest);
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (to, output = 0, input = 0) {
    if (!edges.has(this)) edges.set(this, []);
    edges.get(this).push({ to, input });
    return connect.call(this, to, output, input);
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (!(this.context instanceof OfflineAudioContext)) {
      const gains = [0, 0];
      for (const { to } of edges.get(this) || [])
        for (const e of edges.get(to) || []) if (to instanceof GainNode && e.to instanceof ChannelMergerNode) gains[e.input] += to.gain.value;
      tapped.played.push({ at: window.vorlixPage.clock(), name: tapped.names.get(this.buffer), gains, when: args[0] || 0,
        running: this.context.state === 'running', buffer: this.buffer,
        wakeLate: wakeLate + (wokeAt === null ? 0 : performance.now() - wokeAt) });
    }
    return start.apply(this, args);
  };
}

// The desktop sound test's cues of a session: [[ms, name, place], ...].
function desktopCues(name) {
  const code = 'import sys, json; sys.path.insert(0, sys.argv[1]); import check_cues; ' +
    'print(json.dumps(check_cues.CASES[sys.argv[2]][1]))';
  return JSON.parse(execFileSync('python3', ['-B', '-c', code, join(o.source, 'tests', 'cues'), name], { encoding: 'utf8' }));
}

// A page whose console is watched: a refused AudioContext is a console warning, not an error.
async function soundPage(session, downloads) {
  const page = await openPage(session, '', { beforeLoad: soundTap, downloads });
  page.console = [];
  page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') page.console.push(m.text()); });
  return page;
}

// The gesture: a click on the game; then the sounds are fetched and decoded.
async function gesture(page, loaded = true) {
  await page.click('#screen');
  if (loaded) await page.waitForFunction(() => window.vorlixPage.sound().loaded === 16, { timeout: 20000 });
}

async function loadReplay(page, path) {
  await (await page.$('#load')).uploadFile(path);
  await page.waitForFunction(() => /Replaying/.test(document.getElementById('status').textContent));
}

// --- the onset detector of tests/window/sound_test.py, on the rendered samples ---
function energies(left, right) {
  const out = [];
  for (let i = 0; i + FRAME <= left.length; i += FRAME) {
    let e = 0;
    for (let j = i; j < i + FRAME; ++j) e += left[j] * left[j] + right[j] * right[j];
    out.push(e);
  }
  return out;
}

function band(samples, kind, f0) {
  const w = 2 * Math.PI * f0 / RATE, cw = Math.cos(w), alpha = Math.sin(w) / (2 * 0.707);
  const b = kind === 'low' ? [(1 - cw) / 2, 1 - cw, (1 - cw) / 2] : [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2];
  const a0 = 1 + alpha, a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
  const [b0, b1, b2] = b.map((x) => x / a0);
  const out = new Float64Array(samples.length);
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (let i = 0; i < samples.length; ++i) {
    const x = samples[i], y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x; y2 = y1; y1 = y;
    out[i] = y;
  }
  return out;
}

function onsets(energy) {
  const found = [];
  for (let n = 0; n < energy.length; ++n) {
    let ahead = 0, before = 0;
    for (let k = n; k < Math.min(energy.length, n + 4); ++k) ahead += energy[k];
    for (let k = Math.max(0, n - 4); k < n; ++k) before += energy[k];
    if (energy[n] <= FLOOR || ahead <= 4 * FLOOR) continue;
    if ((before <= 4 * FLOOR || ahead > 2 * before) && (!found.length || n - found[found.length - 1] >= 15)) found.push(n);
  }
  return found.map((n) => n * FRAME * 1000 / RATE);
}

function allOnsets(left, right) {
  const mono = left.map((l, i) => l + right[i]), zero = new Float64Array(mono.length);
  const found = [...onsets(energies(left, right)), ...onsets(energies(band(mono, 'low', 1000), zero)),
    ...onsets(energies(band(mono, 'high', 2000), zero))].sort((a, b) => a - b);
  const merged = [];
  for (const t of found) if (!merged.length || t - merged[merged.length - 1] >= 30) merged.push(t);
  return merged;
}

// The tapped schedule rendered offline at 48 kHz: 16-bit samples, left and right.
async function render(page, lengthMs) {
  const base64 = await page.evaluate(async (ms) => {
    const context = new OfflineAudioContext(2, Math.ceil(ms / 1000 * 48000), 48000);
    for (const p of window.tapped.played) {
      const source = new AudioBufferSourceNode(context, { buffer: p.buffer });
      const merger = new ChannelMergerNode(context, { numberOfInputs: 2 });
      p.gains.forEach((gain, side) => {
        const g = new GainNode(context, { gain, channelCount: 1, channelCountMode: 'explicit' });
        source.connect(g);
        g.connect(merger, 0, side);
      });
      merger.connect(context.destination);
      source.start(p.at / 1000);
    }
    const out = await context.startRendering();
    const l = out.getChannelData(0), r = out.getChannelData(1), pcm = new Int16Array(l.length * 2);
    for (let i = 0; i < l.length; ++i) {
      pcm[2 * i] = Math.max(-32768, Math.min(32767, Math.round(l[i] * 32767)));
      pcm[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(r[i] * 32767)));
    }
    let text = '';
    const bytes = new Uint8Array(pcm.buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, lengthMs);
  const pcm = new Int16Array(Uint8Array.from(Buffer.from(base64, 'base64')).buffer);
  const left = new Float64Array(pcm.length / 2), right = new Float64Array(pcm.length / 2);
  for (let i = 0; i < left.length; ++i) [left[i], right[i]] = [pcm[2 * i], pcm[2 * i + 1]];
  return { left, right };
}

function soundLengths() {
  const lengths = {};
  for (const [, name] of desktopCues('wall_free')) {
    const wav = readFileSync(join(o.source, 'data', 'sounds', name + '.wav'));
    lengths[name] = (wav.readUInt32LE(40) / 2) * 1000 / wav.readUInt32LE(24);
  }
  return lengths;
}

const gainsOf = { left: [1, FAR], right: [FAR, 1], both: [1, 1], centre: [1, 1] };
const close = (a, b) => Math.abs(a - b) < 1e-3;

// What the page played against the desktop's cues: every cue heard by its own file at its time and
// pan, nothing else; then the rendered sound's onsets, silence and pans.
async function judge(page, script, expected) {
  const lengthMs = script.split('\n').filter((l) => l.startsWith('wait ')).reduce((s, l) => s + Number(l.split(' ')[1]), 0);
  const played = await page.evaluate(() => window.tapped.played.map(({ at, name, gains, when, running, wakeLate }) =>
    ({ at, name, gains, when, running, wakeLate })));
  const unmatched = expected.map((c) => ({ t: c[0], name: c[1], place: c[2] }));
  const extra = [], late = [], held = [], judged = [];
  for (const p of played) {
    const i = unmatched.findIndex((c) => c.name === p.name && gainsOf[c.place].every((g, side) => close(g, p.gains[side])) &&
      Math.abs(p.at - c.t) <= 200);
    if (i < 0) {
      extra.push(p);
      continue;
    }
    const off = `${p.name} at ${p.at} ms for ${unmatched[i].t} ms (the wake ${p.wakeLate.toFixed(0)} ms late)`;
    // A wake the machine held up more than 20 ms is written down, not judged; most must be judged.
    if (p.wakeLate > 20) held.push(off);
    else if (Math.abs(p.at - unmatched[i].t) > TOLERANCE_MS) late.push(off);
    else judged.push(Math.abs(p.at - unmatched[i].t));
    unmatched.splice(i, 1);
  }
  if (held.length) console.log(`held up by the machine, not judged: ${held.join('; ')}`);
  assert.ok(held.length <= 0.2 * played.length, `the machine held up ${held.length} of ${played.length} wakes: too busy to judge`);
  assert.deepEqual(unmatched, [], 'cues of the desktop test the page did not play');
  assert.deepEqual(extra.map((p) => `${p.name} at ${p.at} ms, gains ${p.gains}`), [], 'sounds the page played that are no cue of the desktop test');
  assert.deepEqual(late, [], `cues played more than ${TOLERANCE_MS} ms off their time`);
  assert.ok(played.every((p) => p.running && p.when === 0), 'every cue started at once on a running AudioContext');

  // The sounds as played: an onset where each starts, silence elsewhere, each side as placed.
  const { left, right } = await render(page, lengthMs + 1000);
  const found = allOnsets(left, right), lengths = soundLengths();
  const times = [...new Set(played.map((p) => p.at))].sort((a, b) => a - b);
  const missing = times.filter((t) => !found.some((f) => Math.abs(f - t) <= TOLERANCE_MS));
  assert.deepEqual(missing, [], `no onset where sounds were played (onsets at ${found.map(Math.round)})`);
  const sounding = played.map((p) => [p.at - TOLERANCE_MS, p.at + lengths[p.name] + TOLERANCE_MS]);
  const stray = found.filter((f) => !sounding.some(([lo, hi]) => lo <= f && f <= hi));
  assert.deepEqual(stray.map(Math.round), [], 'onsets where no cue sounds');
  let loud = 0;
  for (let i = 0; i < left.length; ++i) {
    const ms = i * 1000 / RATE;
    if ((left[i] || right[i]) && !sounding.some(([lo, hi]) => lo <= ms && ms <= hi)) ++loud;
  }
  assert.equal(loud, 0, 'samples not silent where no cue sounds');
  // The pan where one cue sounds alone for its first 60 ms.
  let panned = 0;
  const placeOf = (p) => Object.keys(gainsOf).find((k) => gainsOf[k].every((g, side) => close(g, p.gains[side])));
  for (const p of played) {
    const [t, name, place] = [p.at, p.name, placeOf(p)];
    if (played.some((q) => q !== p && Math.abs(q.at - t) < 100)) continue;
    const first = Math.round(t * RATE / 1000);
    let el = 0, er = 0;
    for (let i = first; i < first + RATE * 60 / 1000; ++i) {
      el += left[i] * left[i];
      er += right[i] * right[i];
    }
    const ratio = er ? el / er : Infinity;
    const ok = place === 'left' ? ratio > 3 : place === 'right' ? ratio < 1 / 3 : ratio > 0.7 && ratio < 1.4;
    assert.ok(ok, `${name} at ${t} ms is ${place} but left/right energy is ${ratio.toFixed(2)}`);
    if (place === 'left' || place === 'right') ++panned;
  }
  assert.ok(panned >= 3, `only ${panned} panned cues sounded alone`);
  return { played: played.length, held: held.length, times: times.length, onsets: found.length, worst: Math.max(...judged) };
}

const cases = {
  async heard() {
    const script = join(o.source, 'tests', 'cues', 'wall_free.vsc');
    const expected = desktopCues('wall_free');
    const text = readFileSync(script, 'utf8');
    const length = text.split('\n').filter((l) => l.startsWith('wait ')).reduce((s, l) => s + Number(l.split(' ')[1]), 0);
    // A machine busy with other work can hold the page's timer up past the tolerance: once more then.
    for (let attempt = 1; ; ++attempt) {
      try {
        await withBrowser(o, async (session) => {
          const page = await soundPage(session);
          assert.equal((await page.evaluate(() => window.vorlixPage.sound())).state, 'none', 'no sound before a gesture');
          await gesture(page);
          await loadReplay(page, script);
          await waitGame(page, length + 300);
          const figures = await judge(page, text, expected);
          assert.deepEqual(page.problems, []);
          assert.deepEqual(page.console, [], 'the console stays quiet');
          console.log(`heard: ${figures.played} sounds for ${expected.length} cues; ${figures.played - figures.held} judged, ` +
            `each within ${figures.worst} ms of its cue; ${figures.onsets} onsets, silence elsewhere, pans as placed`);
        });
        return;
      } catch (e) {
        if (attempt === 2) throw e;
        console.log(`first try: ${e.message.split('\n')[0]} (load average ${(await import('node:os')).loadavg()[0].toFixed(1)}); once more`);
      }
    }
  },

  async muted() {
    const script = join(o.source, 'tests', 'cues', 'wall_free.vsc');
    const downloads = join(o.work, 'downloads');
    mkdirSync(downloads);
    await withBrowser(o, async (session) => {
      const page = await soundPage(session, downloads);
      await page.evaluate(() => {
        localStorage.clear();
        localStorage.setItem('vorlix.settings', 'sound = off\n');
      });
      await page.reload();
      await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
      assert.match(await page.$eval('#sound', (e) => e.textContent), /Sound: off/);
      await gesture(page, false);
      await loadReplay(page, script);
      await waitGame(page, 14000);
      let played = await page.evaluate(() => window.tapped.played.length);
      assert.equal(played, 0, 'a muted page plays nothing');
      assert.equal((await page.evaluate(() => window.vorlixPage.sound())).state, 'none', 'and opens no AudioContext');

      // The keyboard's own game: M turns the sound on and is kept; the menu's next move is heard.
      await page.goto(session.url);
      await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
      const cursor = (await state(page)).menuCursor;
      await tap(page, 'KeyM');
      await page.waitForFunction(() => window.vorlixPage.sound().loaded === 16, { timeout: 20000 });
      assert.match(await page.evaluate(() => localStorage.getItem('vorlix.settings')), /^sound = on$/m, 'M is saved');
      assert.match(await page.$eval('#sound', (e) => e.textContent), /Sound: on/);
      await tap(page, 'ArrowDown');
      await waitGame(page, 200);
      played = await page.evaluate(() => window.tapped.played.map((p) => p.name));
      assert.deepEqual(played, ['menu-move'], 'the menu move after M is heard');
      // M again, by the button this time: off, and the next move is silent.
      await page.click('#sound');
      assert.match(await page.evaluate(() => localStorage.getItem('vorlix.settings')), /^sound = off$/m);
      await tap(page, 'ArrowDown');
      await waitGame(page, 200);
      assert.equal(await page.evaluate(() => window.tapped.played.length), 1, 'nothing after the button muted');
      assert.equal((await state(page)).menuCursor, cursor + 2, 'the two Downs moved the cursor, M did not');
      await keyEvent(page, 'keyDown', 'Pause');
      await keyEvent(page, 'keyUp', 'Pause');
      await page.click('#save');
      const recording = readFileSync(await downloaded(downloads), 'utf8');
      assert.deepEqual(recording.split('\n').filter((l) => /^(down|up) /.test(l)), ['down Down', 'up Down', 'down Down', 'up Down'],
        'M is not in the recording');
      assert.deepEqual(page.problems, []);
      assert.deepEqual(page.console, [], 'the console stays quiet');
    });
  },
};

await runCase(cases, which);
