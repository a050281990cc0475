// The browser page against quillet-convert, both converting the same page
// from disk, in turns: in headless Chromium the worker's time for the batch
// (the page read, its bitmap made and its thumbnail) and the time the user
// waits, from choosing the file to its thumbnail on the screen, each beside
// the whole native process. Then pages of the size that tests a tab's memory:
// a page of a gigabyte and a run-length bomb, each in a browser of its
// own, with the renderer's peak memory.
//
//   node bench/web_bench.mjs PAGES QUILLET_CONVERT RUNS
import {spawnSync} from 'node:child_process';
import {closeSync, existsSync, openSync, rmSync, writeSync} from 'node:fs';
import {join} from 'node:path';

import {
  chooseFiles, launchBrowser, openPage, rendererPeakMegabytes, siteFileUrl, temporaryFolder,
} from '../tests/web/browser.mjs';

const [pages, quilletConvert, runsText = '9'] = process.argv.slice(2);
const runs = Number(runsText);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeMilliseconds(page) {
  const started = process.hrtime.bigint();
  const run = spawnSync(quilletConvert, [page]);
  if (run.status !== 0) throw new Error(`quillet-convert failed on ${page}`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// The worker's time for the batch, and the time in the page from the
// file's choice to the frame after its thumbnail came.
async function browserMilliseconds(tab, page) {
  await tab.evaluate(() => {
    window.thumbnailShown = new Promise((done) => {
      let chosen;
      window.addEventListener('change', () => { chosen = performance.now(); }, {capture: true, once: true});
      const gallery = document.getElementById('gallery');
      new MutationObserver((changes, observer) => {
        if (!gallery.querySelector('canvas')) return;
        observer.disconnect();
        requestAnimationFrame(() => done(performance.now() - chosen));
      }).observe(gallery, {childList: true, subtree: true});
    });
  });
  await chooseFiles(tab, [page]);
  return {
    batch: Number(await tab.evaluate(() => document.body.dataset.batchMilliseconds)),
    shown: await tab.evaluate(() => window.thumbnailShown),
  };
}

async function inTurns(browser, page) {
  const downloads = temporaryFolder('bench');
  const tab = await openPage(browser, siteFileUrl(), downloads);
  await browserMilliseconds(tab, page);
  nativeMilliseconds(page);
  const native = [];
  const batch = [];
  const shown = [];
  const ratios = [];
  const shownRatios = [];
  for (let run = 0; run < runs; run += 1) {
    const times = await browserMilliseconds(tab, page);
    const nativeTime = nativeMilliseconds(page);
    native.push(nativeTime);
    batch.push(times.batch);
    shown.push(times.shown);
    ratios.push(times.batch / nativeTime);
    shownRatios.push(times.shown / nativeTime);
  }
  await tab.close();
  rmSync(downloads, {recursive: true, force: true});
  return {
    native: median(native), batch: median(batch), shown: median(shown), ratio: median(ratios),
    shownRatio: median(shownRatios),
  };
}

// A Direct page of 10000 x 10000 pixels whose values take three or four
// bytes each: a little over a gigabyte.
function writeGigabytePage(path) {
  const file = openSync(path, 'w');
  const header = '16\n39\n0\n0\n16\n39\n0\n0\n0\n';
  writeSync(file, header);
  const block = Array.from({length: 3000}, (_, i) => `${(i * 7) % 250}\n`).join('');
  const repeats = Math.ceil((10000 * 10000 * 3) / 3000);
  const chunk = block.repeat(100);
  for (let i = 0; i < repeats; i += 100) writeSync(file, chunk);
  closeSync(file);
}

async function largePage(page) {
  const browser = await launchBrowser();
  const downloads = temporaryFolder('bench');
  try {
    const tab = await openPage(browser, siteFileUrl(), downloads);
    const before = rendererPeakMegabytes(browser);
    const started = process.hrtime.bigint();
    await chooseFiles(tab, [page]);
    const milliseconds = Number(process.hrtime.bigint() - started) / 1e6;
    const bitmapBytes = await tab.evaluate(() => results[0]?.bitmap.size ?? 0);
    return {milliseconds, before, peak: rendererPeakMegabytes(browser), bitmapBytes};
  } finally {
    await browser.close();
    rmSync(downloads, {recursive: true, force: true});
  }
}

const browser = await launchBrowser();
const row = (...cells) => console.log(cells.map((cell, i) => String(cell).padStart(i === 0 ? 0 : 11)).join(' '));
try {
  console.log(`${runs} runs in turns; medians, ratios the medians of the run-by-run ratios`);
  row('page (1920x1080)'.padEnd(26), 'native ms', 'browser ms', 'x native', 'shown ms', 'x native');
  for (const name of ['direct', 'direct-packed', 'chroma420', 'grey2-packed']) {
    const page = join(pages, `${name}-1080p.html`);
    const figures = await inTurns(browser, page);
    row(`${name}-1080p.html`.padEnd(26), figures.native.toFixed(1), figures.batch.toFixed(1),
      figures.ratio.toFixed(2), figures.shown.toFixed(1), figures.shownRatio.toFixed(2));
  }
} finally {
  await browser.close();
}

console.log('\nOne page in a fresh browser: the renderer\'s peak memory before and after');
row('page'.padEnd(26), 'ms', 'MB before', 'MB peak', 'bitmap MB');
const gigabytePage = join(pages, 'direct-gigabyte.html');
if (!existsSync(gigabytePage)) writeGigabytePage(gigabytePage);
for (const page of [join(pages, 'grey2-bomb.html'), gigabytePage]) {
  const figures = await largePage(page);
  row(page.split('/').pop().padEnd(26), figures.milliseconds.toFixed(0), figures.before.toFixed(0),
    figures.peak.toFixed(0), (figures.bitmapBytes / 1e6).toFixed(0));
}
rmSync(gigabytePage, {force: true});
