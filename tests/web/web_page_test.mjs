// The browser page in headless Chromium against the native quillet-convert:
// the same report, the same bitmaps byte for byte, PNGs of the same
// picture, thumbnails that show it, and a run-length bomb that the tab
// converts with little memory.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  chooseFiles, chooseWithoutConverting, convertChosen, dropFiles, launchBrowser, logText, openPage, quilletConvert,
  rendererPeakMegabytes, repository, serveSite, siteFileUrl, temporaryFolder,
} from './browser.mjs';
import {generatedPages, pageText, patternPage, runBombPage} from './capture_pages.mjs';

const corpusFolder = join(repository, 'fuzz/corpus');

function corpusPages() {
  return readdirSync(corpusFolder).sort().map((name) => ({name, bytes: readFileSync(join(corpusFolder, name))}));
}

// Writes `files` into a fresh folder and converts them there with
// quillet-convert, by name, in the given order: its report and its files.
function convertNatively(files, options = []) {
  const folder = temporaryFolder('native');
  for (const {name, bytes} of files) writeFileSync(join(folder, name), bytes);
  const run = spawnSync(quilletConvert, [...options, '--', ...files.map(({name}) => name)], {cwd: folder});
  assert.ok(run.status === 0 || run.status === 1, `quillet-convert failed: ${run.stderr}`);
  return {report: run.stdout.toString(), folder};
}

function nativeFiles(folder, extension) {
  return readdirSync(folder).filter((name) => name.endsWith(extension)).sort();
}

// CRC-32 bit by bit, apart from the page's table.
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit += 1) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// The entries of a stored zip, read through its central directory, each
// checked against its local header and its CRC.
function readStoredZip(zip) {
  const end = zip.length - 22;
  assert.equal(zip.readUInt32LE(end), 0x06054b50, 'end of central directory');
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i += 1) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50, 'central directory record');
    const crc = zip.readUInt32LE(at + 16);
    const size = zip.readUInt32LE(at + 24);
    const nameLength = zip.readUInt16LE(at + 28);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    assert.equal(zip.readUInt32LE(local), 0x04034b50, `local header of ${name}`);
    assert.equal(zip.readUInt16LE(local + 8), 0, `${name} is stored`);
    const data = zip.subarray(local + 30 + nameLength, local + 30 + nameLength + size);
    assert.equal(crc32(data), crc, `CRC of ${name}`);
    entries.set(name, data);
    at += 46 + nameLength;
  }
  return entries;
}

async function download(page, name, click) {
  const saved = page.downloadOf(name);
  await click();
  return readFileSync(await saved);
}

// Compares two PNGs by the pixels the browser decodes from them: null when
// they show the same picture, else what differs.
async function pictureDifference(page, first, second) {
  return page.evaluate(async (a, b) => {
    const decode = async (base64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      return canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [x, y] = [await decode(a), await decode(b)];
    if (x.width !== y.width || x.height !== y.height) return `${x.width}x${x.height} against ${y.width}x${y.height}`;
    const at = x.data.findIndex((value, i) => value !== y.data[i]);
    return at < 0 ? null : `byte ${at} differs`;
  }, first.toString('base64'), second.toString('base64'));
}

let browser;
before(async () => {
  assert.ok(existsSync(quilletConvert), `${quilletConvert} is missing: build it first`);
  browser = await launchBrowser();
});
after(async () => browser?.close());

describe('a drop on the page opened from disk', () => {
  // The corpus of the page fuzzer, generated pages of every kind, and
  // names the batch skips.
  const files = [
    ...corpusPages(),
    ...generatedPages(18, 40),
    {name: 'notes.txt', bytes: Buffer.from('1\n')},
    {name: 'PAGE.HTML', bytes: readFileSync(join(corpusFolder, 'direct-4x2.html'))},
  ];
  let page;
  let native;
  let nativePng;
  let downloads;
  before(async () => {
    native = convertNatively(files);
    nativePng = convertNatively(files, ['--png']);
    downloads = temporaryFolder('downloads');
    page = await openPage(browser, siteFileUrl(), downloads);
    await dropFiles(page, files);
  });
  after(async () => {
    await page.close();
    for (const folder of [native.folder, nativePng.folder, downloads]) rmSync(folder, {recursive: true, force: true});
  });

  test('writes the report quillet-convert prints, and no page error', async () => {
    assert.equal((await logText(page)).trimEnd(), native.report.trimEnd());
    assert.deepEqual(page.pageErrors, []);
  });

  test('shows a card for every page, failures marked with their message', async () => {
    const cards = await page.$$eval('.card', (all) => all.map((card) => ({
      failed: card.classList.contains('failure'),
      text: card.querySelector('.message')?.textContent ?? null,
    })));
    const errors = native.report.split('\n').filter((line) => line.startsWith('Error: '));
    assert.deepEqual(cards.filter((card) => card.failed).map((card) => card.text), errors);
    assert.equal(cards.filter((card) => !card.failed).length, nativeFiles(native.folder, '.bmp').length);
    assert.equal(await page.$eval('#progress', (bar) => [bar.value, bar.max].join()), `${files.length},${files.length}`);
  });

  test('saves every bitmap, in one zip, byte-identical to quillet-convert', async () => {
    const zip = readStoredZip(await download(page, 'quillet-bmp.zip', () => page.click('#zip-bmp')));
    const names = nativeFiles(native.folder, '.bmp');
    assert.deepEqual([...zip.keys()].sort(), names);
    for (const name of names) assert.ok(zip.get(name).equals(readFileSync(join(native.folder, name))), name);
  });

  test('saves one bitmap from its card byte-identical to quillet-convert', async () => {
    const card = (await page.$$('.card:not(.failure)'))[0];
    const name = await card.$eval('.name', (element) => element.textContent);
    const button = await card.$('button');
    const bitmap = await download(page, name, () => button.click());
    assert.ok(bitmap.equals(readFileSync(join(native.folder, name))));
  });

  test('saves PNGs of exactly the pictures of quillet-convert --png', async () => {
    const zip = readStoredZip(await download(page, 'quillet-png.zip', () => page.click('#zip-png')));
    const names = nativeFiles(nativePng.folder, '.png');
    assert.deepEqual([...zip.keys()].sort(), names);
    for (const name of names) {
      assert.equal(await pictureDifference(page, zip.get(name), readFileSync(join(nativePng.folder, name))), null,
        name);
    }
  });
});

describe('the page served by a static server', () => {
  test('converts the files chosen with its button as quillet-convert does', async () => {
    const server = await serveSite();
    const folder = temporaryFolder('chosen');
    const files = corpusPages().slice(0, 6);
    for (const {name, bytes} of files) writeFileSync(join(folder, name), bytes);
    const native = convertNatively(files);
    const page = await openPage(browser, server.url, folder);
    try {
      await chooseFiles(page, files.map(({name}) => join(folder, name)));
      assert.equal((await logText(page)).trimEnd(), native.report.trimEnd());
      assert.deepEqual(page.pageErrors, []);
    } finally {
      await page.close();
      server.close();
      for (const path of [folder, native.folder]) rmSync(path, {recursive: true, force: true});
    }
  });
});

describe('a picture on the page', () => {
  test('shows as a thumbnail, and at full size on a click, as its PNG shows it', async () => {
    // 24 x 16 pixels are shown eight times enlarged, each pixel a block.
    const files = [{name: 'pattern.html', bytes: patternPage(24, 16)}];
    const native = convertNatively(files, ['--png']);
    const png = readFileSync(join(native.folder, 'pattern.png'));
    const folder = temporaryFolder('thumbnail');
    const page = await openPage(browser, siteFileUrl(), folder);
    try {
      await dropFiles(page, files);
      const thumbnail = await page.$('.card canvas');
      const shot = await thumbnail.screenshot({type: 'png'});
      const difference = await page.evaluate(async (shotBase64, pngBase64) => {
        const decode = async (base64) => {
          const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          canvas.getContext('2d').drawImage(bitmap, 0, 0);
          return canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
        };
        const [seen, picture] = [await decode(shotBase64), await decode(pngBase64)];
        if (seen.width !== picture.width * 8 || seen.height !== picture.height * 8) {
          return `thumbnail ${seen.width}x${seen.height}`;
        }
        for (let y = 0; y < seen.height; y += 1) {
          for (let x = 0; x < seen.width; x += 1) {
            const s = (y * seen.width + x) * 4;
            const p = (Math.floor(y / 8) * picture.width + Math.floor(x / 8)) * 4;
            for (let c = 0; c < 3; c += 1) {
              if (seen.data[s + c] !== picture.data[p + c]) return `pixel ${x},${y} channel ${c}`;
            }
          }
        }
        return null;
      }, shot.toString('base64'), png.toString('base64'));
      assert.equal(difference, null);

      await thumbnail.click();
      await page.waitForSelector('#full-view[open]');
      const full = await page.$eval('#full-canvas', (canvas) => ({
        open: canvas.closest('dialog').open, width: canvas.width, height: canvas.height,
        png: canvas.toDataURL('image/png').split(',')[1],
      }));
      assert.deepEqual([full.open, full.width, full.height], [true, 24, 16]);
      assert.equal(await pictureDifference(page, Buffer.from(full.png, 'base64'), png), null);
    } finally {
      await page.close();
      for (const path of [folder, native.folder]) rmSync(path, {recursive: true, force: true});
    }
  });
});

describe('a picture larger than a thumbnail', () => {
  test('shows as a thumbnail of half its size whose pixels are its squares of four', async () => {
    // 384 x 288 pixels in squares of 2 x 2, each of one colour: the
    // thumbnail, 192 x 144, has the colour of each square.
    const files = [{name: 'squares.html', bytes: patternPage(384, 288, 2)}];
    const native = convertNatively(files, ['--png']);
    const png = readFileSync(join(native.folder, 'squares.png'));
    const folder = temporaryFolder('squares');
    const page = await openPage(browser, siteFileUrl(), folder);
    try {
      await dropFiles(page, files);
      const difference = await page.evaluate(async (pngBase64) => {
        const thumbnail = document.querySelector('.card canvas');
        const seen = thumbnail.getContext('2d').getImageData(0, 0, thumbnail.width, thumbnail.height);
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0))]));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
        const picture = canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
        if (seen.width * 2 !== picture.width || seen.height * 2 !== picture.height) {
          return `thumbnail ${seen.width}x${seen.height} of ${picture.width}x${picture.height}`;
        }
        for (let y = 0; y < seen.height; y += 1) {
          for (let x = 0; x < seen.width; x += 1) {
            const s = (y * seen.width + x) * 4;
            const p = (y * 2 * picture.width + x * 2) * 4;
            for (let c = 0; c < 4; c += 1) {
              if (seen.data[s + c] !== picture.data[p + c]) return `pixel ${x},${y} channel ${c}`;
            }
          }
        }
        return null;
      }, png.toString('base64'));
      assert.equal(difference, null);
    } finally {
      await page.close();
      for (const path of [folder, native.folder]) rmSync(path, {recursive: true, force: true});
    }
  });
});

describe('pages beyond the usual', () => {
  // 1300 x 1300 Direct pixels of one digit each: 10 MB of text, converted
  // as it is read through the worker's buffers, and after a stalled read
  // through the stream's own chunks from where the buffers stopped: at a
  // byte that ends no read of them, or wherever a timer of no time at all
  // beats a read.
  for (const {reading, options} of [
    {reading: 'through the buffers', options: undefined},
    {reading: '3 MB and 5 bytes through the buffers', options: {bufferedReadBytes: (3 << 20) + 5}},
    {reading: 'with its buffered reads taken for stalled at once', options: {stalledReadMilliseconds: 0}},
  ]) {
    test(`a large page read ${reading} converts byte-identical to quillet-convert`, async () => {
      const folder = temporaryFolder('large');
      const side = 1300;
      const digits = Buffer.from('0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n');
      const text = Buffer.alloc(side * side * 3 * 2);
      for (let at = 0; at < text.length; at += digits.length) digits.copy(text, at);
      const large = {name: 'large.html', bytes: Buffer.concat([Buffer.from(pageText(side, side, 0, [])), text])};
      assert.ok(large.bytes.length > 8 << 20);
      const native = convertNatively([large]);
      const page = await openPage(browser, siteFileUrl(), folder);
      try {
        await chooseFiles(page, [join(native.folder, large.name)], options);
        assert.equal((await logText(page)).trimEnd(), native.report.trimEnd());
        const saved = await download(page, 'large.bmp', () => page.click('.card button'));
        assert.ok(saved.equals(readFileSync(join(native.folder, 'large.bmp'))));
      } finally {
        await page.close();
        for (const path of [folder, native.folder]) rmSync(path, {recursive: true, force: true});
      }
    });
  }

  // A page changed on disk after it was chosen is one the browser no
  // longer reads.
  for (const {reading, options} of [
    {reading: 'through the buffers', options: {}},
    {reading: 'in the stream\'s own chunks', options: {bufferedReadBytes: 0}},
  ]) {
    test(`a page the browser cannot read ${reading} gets the error of a page that cannot be read`, async () => {
      const folder = temporaryFolder('changed');
      const path = join(folder, 'changed.html');
      writeFileSync(path, patternPage(4, 4));
      const page = await openPage(browser, siteFileUrl(), folder);
      try {
        const input = await chooseWithoutConverting(page, [path]);
        // The browser notes a file's size when it is first asked for it,
        // and refuses to read the file once the size is another.
        assert.equal(await input.evaluate((element) => element.files[0].size), patternPage(4, 4).length);
        writeFileSync(path, patternPage(8, 8));
        await convertChosen(page, input, options);
        const message = await page.$eval('.card.failure .message', (element) => element.textContent);
        assert.match(message, /^Error: Couldn't read HTML-file: .*changed\.html/);
        assert.match(await logText(page), /Converted 0 of 1 files/);
      } finally {
        await page.close();
        rmSync(folder, {recursive: true, force: true});
      }
    });
  }

  // A bomb of 260 KB of text, 400 MB of bitmap: the header's 2048 x 2048 pixels
  // and far more data behind them.
  const bomb = {name: 'bomb.html', bytes: runBombPage(2048, 2048, 130000)};

  test('a run-length bomb converts in a tab that never holds its bitmap, and saves it whole', async () => {
    const native = convertNatively([bomb]);
    const nativeBitmap = join(native.folder, 'bomb.bmp');
    const folder = temporaryFolder('bomb');
    // A browser of its own, so that its renderer's peak is this page's.
    const own = await launchBrowser();
    try {
      const page = await openPage(own, siteFileUrl(), folder);
      const before = rendererPeakMegabytes(own);
      await dropFiles(page, [bomb]);
      const growth = rendererPeakMegabytes(own) - before;
      assert.ok(growth < 200, `the tab grew by ${growth.toFixed(0)} MB for a bitmap of 400 MB`);
      const shown = await page.$eval('.card canvas', (canvas) => canvas.title);
      assert.match(shown, /^2048 x 2048 pixels/);
      const saved = await download(page, 'bomb.bmp', () => page.click('.card button'));
      assert.equal(saved.length, statSync(nativeBitmap).size);
      assert.ok(saved.equals(readFileSync(nativeBitmap)));
    } finally {
      await own.close();
      for (const path of [folder, native.folder]) rmSync(path, {recursive: true, force: true});
    }
  });
});
