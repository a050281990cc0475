// Headless Chromium with the Quillet page open in it, for the tests and the
// benchmark: drops files on the page, waits for the batch, and catches the
// files the page saves.
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

export const repository = resolve(fileURLToPath(import.meta.url), '../../..');
export const site = resolve(process.env.QUILLET_SITE ?? join(repository, 'build/web/site'));
export const quilletConvert = resolve(process.env.QUILLET_CONVERT ?? join(repository, 'build/quillet-convert'));
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';

export function temporaryFolder(prefix) {
  return mkdtempSync(join(tmpdir(), `quillet-${prefix}-`));
}

export async function launchBrowser() {
  const profile = temporaryFolder('profile');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--force-color-profile=srgb', '--hide-scrollbars'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

export function siteFileUrl() {
  return pathToFileURL(join(site, 'index.html')).href;
}

const kContentTypes = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png'};

// Any static server will do; this one serves the site folder and nothing
// else.
export async function serveSite() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = join(site, path === '/' ? 'index.html' : path);
    try {
      if (!file.startsWith(site) || !statSync(file).isFile()) throw new Error('not found');
      response.writeHead(200, {'Content-Type': kContentTypes[extname(file)] ?? 'application/octet-stream'});
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// A tab with the page, whose saved files land in `downloads`.
export async function openPage(browser, url, downloads) {
  const page = await browser.newPage();
  await page.setViewport({width: 1100, height: 900, deviceScaleFactor: 1});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.pageErrors = errors;
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  const finished = new Map();
  const names = new Map();
  session.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') finished.get(names.get(event.guid))?.(join(downloads, names.get(event.guid)));
  });
  // Resolves to the path of the file once the download named `name` is
  // complete; ask before the click that starts it.
  page.downloadOf = (name) => new Promise((done) => finished.set(name, done));
  await page.goto(url);
  return page;
}

// Drops `files` ({name, bytes}) on the drop area as the browser delivers a
// drop: a DataTransfer with the files, dragenter, dragover and drop.
export async function dropFiles(page, files) {
  const encoded = files.map(({name, bytes}) => ({name, data: Buffer.from(bytes).toString('base64')}));
  await page.evaluate(async (encodedFiles) => {
    const transfer = new DataTransfer();
    for (const {name, data} of encodedFiles) {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name));
    }
    const target = document.getElementById('drop-area');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }
  }, encoded);
  await batchFinished(page);
}

// Chooses files from disk with the page's button; or, given `reading`,
// as the button would, with pages read as it says (convertFiles).
export async function chooseFiles(page, paths, reading = undefined) {
  if (reading !== undefined) {
    await convertChosen(page, await chooseWithoutConverting(page, paths), reading);
    return;
  }
  const input = await page.$('#choose');
  await input.uploadFile(...paths);
  await batchFinished(page);
}

// Files from disk in a file input of their own, which the page converts
// only when convertChosen says so.
export async function chooseWithoutConverting(page, paths) {
  const input = await page.evaluateHandle(() => {
    const element = document.body.appendChild(document.createElement('input'));
    Object.assign(element, {type: 'file', multiple: true, hidden: true});
    return element;
  });
  await input.uploadFile(...paths);
  return input;
}

export async function convertChosen(page, input, reading) {
  await input.evaluate((element, options) => {
    convertFiles(element.files, options);
    element.remove();
  }, reading);
  await batchFinished(page);
}

async function batchFinished(page) {
  await page.waitForFunction(() => document.body.dataset.batch === 'finished', {polling: 50, timeout: 120_000});
  await page.evaluate(() => { delete document.body.dataset.batch; });
}

export async function logText(page) {
  return page.$eval('#log', (log) => log.textContent);
}

// The most memory, in MB, that any renderer process of `browser` has held
// so far: the pages and their workers run there.
export function rendererPeakMegabytes(browser) {
  const renderers = [];
  const descendants = (pid) => {
    let children = '';
    try {
      children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8');
    } catch {
      return;
    }
    for (const child of children.split(' ').filter(Boolean)) {
      try {
        if (readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('--type=renderer')) renderers.push(child);
      } catch {
        continue;
      }
      descendants(child);
    }
  };
  descendants(browser.process().pid);
  return Math.max(0, ...renderers.map((pid) => {
    const peak = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return peak ? Number(peak[1]) / 1024 : 0;
  }));
}
