// The picture of the page for the README: the page after a drop of a few
// pages, one of them broken, and a file that is no page.
//
//   node tests/web/screenshot.mjs FOLDER
import {join} from 'node:path';
import {rmSync} from 'node:fs';

import {dropFiles, launchBrowser, openPage, siteFileUrl, temporaryFolder} from './browser.mjs';
import {formatByte, pageText} from './capture_pages.mjs';

// A sky over hills, in Direct colours: bytes blue, green, red.
function landscapePage(width, height) {
  const data = [];
  for (let row = 0; row < height; row += 1) {
    const y = height - 1 - row;  // the first data row is the bottom one
    for (let column = 0; column < width; column += 1) {
      const hill = height * 0.62 + Math.sin(column / 23) * height * 0.08 + Math.sin(column / 7) * 3;
      if (y > hill) data.push(40, 120 + ((column + y) % 20), 30);
      else data.push(255 - y, 180 - y / 2, 90 + y / 3);
    }
  }
  return Buffer.from(pageText(width, height, formatByte('direct', false), data.map((v) => Math.round(v) & 0xff)));
}

function greyRampPage(width, height) {
  const data = [];
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) data.push(((column * 255) / width + row) & 0xff);
  }
  return Buffer.from(pageText(width, height, formatByte('grey8', false), data));
}

const [folder = 'docs/screenshots'] = process.argv.slice(2);
const browser = await launchBrowser();
const downloads = temporaryFolder('screenshot');
try {
  const page = await openPage(browser, siteFileUrl(), downloads);
  await page.setViewport({width: 1000, height: 760, deviceScaleFactor: 1});
  await dropFiles(page, [
    {name: 'shot-player7.html', bytes: landscapePage(320, 180)},
    {name: 'shot-player3.html', bytes: greyRampPage(256, 144)},
    {name: 'shot-player9.html', bytes: Buffer.from('0\n1\n0\n0\n0\n1\n0\n0\n0\n12345\n')},
    {name: 'notes.txt', bytes: Buffer.from('nothing\n')},
  ]);
  await page.screenshot({path: join(folder, 'web-page.png')});
} finally {
  await browser.close();
  rmSync(downloads, {recursive: true, force: true});
}
