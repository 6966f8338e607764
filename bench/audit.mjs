// The page audited in the system's headless Chromium (bench/audit.sh runs it):
//   node bench/audit.mjs PAGE_FOLDER NODE_MODULES_FOLDER
// Lighthouse (the tests' lockfile's version) in its mobile and desktop modes: the performance,
// accessibility and best-practices scores, each failing audit named; whether Chromium finds the page
// installable (Page.getInstallabilityErrors, once its service worker runs); and axe-core over the
// page on the menu, with the touch buttons shown, and with a game paused: every serious or critical
// fault, with the elements it names.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve } from '../src/web/serve.mjs';

const folder = resolve(process.argv[2] || 'build-web/page');
const modules = resolve(process.argv[3] || 'build-web/node/node_modules');
const need = createRequire(join(modules, '..') + '/');
const puppeteer = need('puppeteer-core');
const { default: lighthouse } = await import(pathToFileURL(join(modules, 'lighthouse/core/index.js')).href);
const { default: desktopConfig } = await import(pathToFileURL(join(modules, 'lighthouse/core/config/desktop-config.js')).href);
const axeSource = readFileSync(join(modules, 'axe-core/axe.min.js'), 'utf8');

const server = await serve(folder, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

async function browser(viewport = { width: 1280, height: 900 }) {
  return puppeteer.launch({
    executablePath: process.env.VORLIX_CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: mkdtempSync(join(tmpdir(), 'vorlix-audit-')), defaultViewport: { ...viewport, deviceScaleFactor: 1 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', `--window-size=${viewport.width},${viewport.height}`],
  });
}

for (const [mode, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
  const b = await browser();
  const page = await b.newPage();
  const flags = { output: 'json', logLevel: 'error', onlyCategories: ['performance', 'accessibility', 'best-practices'] };
  const result = await lighthouse(url, flags, config, page);
  const lhr = result.lhr;
  const scores = Object.values(lhr.categories).map((c) => `${c.title} ${Math.round(c.score * 100)}`).join(', ');
  console.log(`lighthouse ${lhr.lighthouseVersion} ${mode}: ${scores} (load ${load()})`);
  for (const c of Object.values(lhr.categories))
    for (const ref of c.auditRefs) {
      const a = lhr.audits[ref.id];
      if (ref.weight > 0 && a.score !== null && a.score < 1) console.log(`  ${c.title}: ${a.id} ${a.score} ${a.displayValue || ''}`);
    }
  const m = (id) => lhr.audits[id] && lhr.audits[id].displayValue;
  console.log(`  metrics: FCP ${m('first-contentful-paint')}, LCP ${m('largest-contentful-paint')}, TBT ${m('total-blocking-time')}, CLS ${m('cumulative-layout-shift')}, SI ${m('speed-index')}`);
  await b.close();
}

// Installable: Chromium's own verdict once the worker controls the page.
{
  const b = await browser();
  const page = await b.newPage();
  await page.goto(url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 }).catch(() => {});
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  const manifest = await cdp.send('Page.getAppManifest');
  console.log(`installable: ${installabilityErrors.length === 0 ? 'yes' : 'no: ' + installabilityErrors.map((e) => e.errorId).join(', ')}` +
    ` (manifest ${manifest.url.replace(url, '')}, ${manifest.errors.length} manifest errors)`);
  await b.close();
}

// axe-core over the page's own controls in three states.
async function axe(page, what) {
  await page.evaluate(axeSource);
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  console.log(`axe-core ${r.testEngine.version} ${what}: ${r.violations.length} faults, ${bad.length} serious or critical` +
    bad.map((v) => `\n  ${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`).join(''));
}
{
  const b = await browser();
  let page = await b.newPage();
  await page.goto(url + '?fresh');
  await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
  await axe(page, 'menu');
  await page.keyboard.press('Space');
  await page.keyboard.press('Pause');
  await axe(page, 'a game paused');
  page = await b.newPage();
  await page.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36' });
  await page.goto(url + '?fresh');
  await page.waitForFunction(() => window.vorlixPage && window.vorlixPage.firstFrameAt() !== null);
  await axe(page, 'touch, 844 x 390');
  await b.close();
}
server.close();
