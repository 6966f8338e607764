// The page's figures for bench/README.md, in the system's headless Chromium (bench/web.sh runs it):
//   node bench/page_bench.mjs BUILD NATIVE_BENCH   (BUILD: an Emscripten build with VORLIX_PAGE_BENCH
//   on, and BUILD/node/node_modules holding puppeteer-core; NATIVE_BENCH: build/vorlix-bench)
// Prints the page's size, navigation to first frame, the play tick and the composition in wasm
// beside the native build's (three rounds, each native then wasm, wall-clock time as the browser
// measures it), and the browser's CPU on about:blank, the menu, a WALL game and that game paused.
// With --cpu only the CPU; VORLIX_CPU_SECONDS sets each phase's length (30 s).
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdtempSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../src/web/serve.mjs';

const build = resolve(process.argv[2] || 'build-web-bench');
const nativeBench = resolve(process.argv[3] || 'build/vorlix-bench');
const puppeteer = createRequire(join(build, 'node') + '/')('puppeteer-core');
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const cpuOnly = process.argv.includes('--cpu');
const seconds = Number(process.env.VORLIX_CPU_SECONDS || 30);
// The window's size (VORLIX_VIEWPORT=WxH, 1280x900 by default): the canvas is shown at the largest
// whole scale that fits, 2 at 1280 x 900.
const [viewW, viewH] = (process.env.VORLIX_VIEWPORT || '1280x900').split('x').map(Number);

// Size of the page's folder, raw and as gzip -9 would send it (a folder's files summed).
let raw = 0, gzip = 0;
for (const f of readdirSync(join(build, 'page'), { recursive: true }).sort()) {
  const path = join(build, 'page', f);
  if (statSync(path).isDirectory()) continue;
  const bytes = readFileSync(path);
  raw += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  if (!cpuOnly) console.log(`size ${f}: ${bytes.length} raw, ${gzipSync(bytes, { level: 9 }).length} gzip`);
}
console.log(`size total: ${raw} raw, ${gzip} gzip`);

const server = await serve(build, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(build, 'profile-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
  defaultViewport: { width: viewW, height: viewH, deviceScaleFactor: 1 },
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--window-size=${viewW},${viewH}`],
});

if (!cpuOnly) {
// Navigation to the first frame on the canvas, with the cache off: ten loads.
const firsts = [];
for (let i = 0; i < 10; ++i) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(base + 'page/');
  await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
  firsts.push(await page.evaluate(() => window.vorlixPage.firstFrameAt()));
  await page.close();
}
console.log(`first frame after navigation: median ${median(firsts).toFixed(0)} ms, ${Math.min(...firsts).toFixed(0)}..${Math.max(...firsts).toFixed(0)} ms over ${firsts.length} loads`);

// The play tick and the composition in WebAssembly and natively, in turns, so that both see the
// same load on a shared machine. Google Benchmark's real time is the native figure (the median of 5).
const names = ['PlayTick/wall_speed1', 'Compose/menu', 'Compose/play'];
function native() {
  const file = join(build, 'native.json');
  execFileSync(nativeBench, ['--benchmark_filter=^(PlayTick/wall_speed1|Compose/menu|Compose/play)$',
    '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true', `--benchmark_out=${file}`, '--benchmark_out_format=json'],
  { stdio: 'ignore' });
  const json = JSON.parse(readFileSync(file, 'utf8'));
  const result = {};
  for (const b of json.benchmarks) if (b.aggregate_name === 'median') result[b.run_name] = { real: b.real_time / 1000, cpu: b.cpu_time / 1000 };
  return result;
}
async function wasm() {
  const page = await browser.newPage();
  await page.goto(base + 'bench-page/');
  await page.waitForFunction(() => document.getElementById('result').textContent.startsWith('{'), { timeout: 300000 });
  const result = JSON.parse(await page.$eval('#result', (e) => e.textContent));
  await page.close();
  return result;
}
for (let round = 1; round <= 3; ++round) {
  const n = native();
  const w = await wasm();
  for (const name of names)
    console.log(`round ${round} ${name}: native ${n[name].real.toFixed(1)} us (cpu ${n[name].cpu.toFixed(1)}), wasm ${w[name].toFixed(1)} us, ${(w[name] / n[name].real).toFixed(2)}x`);
  console.log(`round ${round} load: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
}
}

// The browser's CPU (every process of this profile): about:blank, then the page on the menu, in a
// WALL game with both players' down keys held, and that game paused; each minus about:blank too.
function cpuTicks() {
  let total = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(profile)) continue;
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch { /* gone */ }
  }
  return total;
}
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
let blank = null;
async function share(what) {
  const t0 = cpuTicks(), w0 = Date.now(), l0 = load();
  await sleep(seconds * 1000);
  const cpu = (cpuTicks() - t0) / 100, wall = (Date.now() - w0) / 1000, percent = 100 * cpu / wall;
  const net = blank === null ? '' : `, ${(percent - blank).toFixed(2)} % more than about:blank`;
  console.log(`cpu ${what}: ${cpu.toFixed(2)} s in ${wall.toFixed(1)} s, ${percent.toFixed(2)} % of one core${net} (load ${l0}..${load()})`);
  return percent;
}
{
  const page = await browser.newPage();
  await page.goto('about:blank');
  await sleep(1000);
  blank = await share('about:blank');
  const cdp = await page.createCDPSession();
  const key = (type, code, key, vk) => cdp.send('Input.dispatchKeyEvent', { type, code, key, windowsVirtualKeyCode: vk });
  await page.goto(base + 'page/?fresh');
  await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
  console.log(`(the canvas at scale ${await page.$eval('#screen', (e) => e.dataset.scale)} in ${viewW} x ${viewH})`);
  await sleep(1000);
  await share('menu');
  await key('rawKeyDown', 'ArrowRight', 'ArrowRight', 39); await sleep(100); await key('keyUp', 'ArrowRight', 'ArrowRight', 39);
  await sleep(100);
  await key('keyDown', 'Space', ' ', 32); await sleep(100); await key('keyUp', 'Space', ' ', 32);
  await sleep(500);
  await key('keyDown', 'KeyX', 'x', 88);
  await key('rawKeyDown', 'ArrowDown', 'ArrowDown', 40);
  await share('WALL game, keys held');
  const s = await page.evaluate(() => window.vorlixPage.state());
  console.log(`(game still running at the end: ${s.timers.Timer1 > 0})`);
  await key('rawKeyDown', 'Pause', 'Pause', 19); await key('keyUp', 'Pause', 'Pause', 19);
  await sleep(500);
  await share('WALL game paused');
  console.log(`(paused: ${await page.evaluate(() => window.vorlixPage.paused())})`);
}
await browser.close();
server.close();
