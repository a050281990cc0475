// Capture pages for the browser tests: one value per line, four bytes of
// width and four of height, least significant first, the format byte,
// then the data.

const kModes = {direct: 0, chroma420: 1, grey8: 2, grey4: 3, grey2: 4};

function header(width, height, format) {
  const bytes = [];
  for (const value of [width, height]) {
    for (let shift = 0; shift < 32; shift += 8) bytes.push(Math.floor(value / 2 ** shift) & 0xff);
  }
  return [...bytes, format];
}

export function formatByte(mode, packed) {
  return (kModes[mode] << 5) | (packed ? 16 : 0);
}

export function pageText(width, height, format, data, lineEnd = '\n') {
  return [...header(width, height, format), ...data].map((value) => `${value}${lineEnd}`).join('');
}

// A tiny seeded generator, so that every run tests the same pages.
function random(seed) {
  let state = seed >>> 0;
  return (low, high) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return low + (state % (high - low + 1));
  };
}

// Pages as they come and as they should not: every mode, packed or not,
// odd sizes, runs, spellings with signs and spaces, CR LF, blank lines, a
// line too long, a last line without its line feed, an end-of-file mark.
export function generatedPages(seed, count) {
  const pick = random(seed);
  const pages = [];
  for (let n = 0; n < count; n += 1) {
    const width = pick(1, 100) <= 5 ? 4000000000 : pick(0, 9);
    const values = header(width, pick(0, 5), pick(0, 255));
    let last = 0;
    for (let i = pick(0, 150); i > 0; i -= 1) {
      last = pick(1, 100) <= 30 ? last : pick(1, 100) <= 30 ? pick(0, 3) : pick(0, 255);
      values.push(last);
    }
    const messy = pick(0, 1) === 1;
    let text = values.map((value) => {
      let spelled = String(value);
      if (messy && pick(1, 100) <= 5 && value < 100) spelled = (pick(0, 1) ? ' ' : '+') + spelled;
      if (messy && pick(1, 100) <= 3) spelled = `\n${spelled}`;
      return spelled + (messy && pick(0, 1) ? '\r\n' : '\n');
    }).join('');
    if (pick(1, 100) <= 5) text = text.replace(/\n[^\n]*\n$/, '\n1234\n');
    if (pick(1, 100) <= 10) text += String(pick(0, 999));
    if (pick(1, 100) <= 5) text = text.slice(0, text.length >> 1) + '\x1a' + text.slice(text.length >> 1);
    pages.push({name: `generated-${String(n).padStart(2, '0')}.html`, bytes: Buffer.from(text, 'latin1')});
  }
  return pages;
}

// A packed Grey2 page whose every eight bytes of text give 3084 bytes of
// pixels: a pair of zeros and a count of 255.
export function runBombPage(width, height, triples) {
  return Buffer.from(pageText(width, height, formatByte('grey2', true), []) + '0\n0\n255\n'.repeat(triples));
}

// A Direct page whose every pixel, or every square of block x block
// pixels, differs from its neighbours.
export function patternPage(width, height, block = 1) {
  const data = [];
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [row, column] = [Math.floor(y / block), Math.floor(x / block)];
      data.push((column * 37 + row * 11) & 0xff, (row * 53) & 0xff, (column * 19 + 128) & 0xff);
    }
  }
  return Buffer.from(pageText(width, height, formatByte('direct', false), data));
}
