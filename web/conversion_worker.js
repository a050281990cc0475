// The worker that runs each drop's batch off the page's thread: every file
// in the order given, the report lines as the windows write them, and for
// each page that converts its bitmap and its thumbnail. The page shows what
// the worker posts (quillet_page.js).

// A page up to this size is read whole into the converter's memory before
// it converts, as one stream of the file: much faster than the reads of
// its parts one after the other that a larger page takes. The bound is
// what the tab may hold of a page at once.
const kWholePageBytes = 64 << 20;
// A larger page is read in windows of this size. The converter asks for
// its bytes as it goes and cannot wait for a stream, so a window is read
// synchronously, from a slice of the file: big enough that the browser is
// asked rarely, small enough that a page of any size costs the same
// memory.
const kReadWindowBytes = 4 << 20;

class PageReader {
  constructor(file) {
    this.file = file;
    this.reader = new FileReaderSync();
    this.start = 0;
    this.window = new Uint8Array(0);
  }

  read(offset, size) {
    const end = this.start + this.window.length;
    if (offset < this.start || offset + size > end) {
      if (offset >= this.file.size) return new Uint8Array(0);
      const slice = this.file.slice(offset, offset + Math.max(size, kReadWindowBytes));
      this.window = new Uint8Array(this.reader.readAsArrayBuffer(slice));
      this.start = offset;
    }
    const from = offset - this.start;
    return this.window.subarray(from, Math.min(from + size, this.window.length));
  }
}

// A whole page is read first through a reader that fills a buffer of the
// worker's own, this many bytes at a time: in Chromium about twice as fast
// as the stream's own chunks, but now and then one of its reads never ends.
// A read that has not ended after kStalledReadMilliseconds is given up, and
// the rest of the page is read through the stream's own chunks, which do
// not stall.
const kStreamBytes = 1 << 20;
const kStalledReadMilliseconds = 250;

// `read`'s result, or null when it has not come within `milliseconds`.
function unlessStalled(read, milliseconds) {
  let timer;
  const stalled = new Promise((done) => { timer = setTimeout(() => done(null), milliseconds); });
  return Promise.race([read, stalled]).finally(() => clearTimeout(timer));
}

// Fills the converter's memory at `into` from the start of `file` through a
// buffer of the worker's own, up to `bufferedReadBytes` of it: {filled,
// rest}, the bytes filled, and whether the rest of the file is still to
// be read, since a read stalled or the bound came first. The read that
// would say the stream is done is never made: it is one that can stall.
async function readIntoBuffer(core, file, into, {bufferedReadBytes, stalledReadMilliseconds}) {
  const reader = file.stream().getReader({mode: 'byob'});
  const end = Math.min(file.size, bufferedReadBytes);
  let buffer = new ArrayBuffer(kStreamBytes);
  let filled = 0;
  try {
    while (filled < end) {
      const view = new Uint8Array(buffer, 0, Math.min(kStreamBytes, end - filled));
      const result = await unlessStalled(reader.read(view), stalledReadMilliseconds);
      if (result === null) break;
      if (result.done) return {filled, rest: false};
      core.HEAPU8.set(result.value, into + filled);
      filled += result.value.length;
      buffer = result.value.buffer;
    }
    return {filled, rest: filled < file.size};
  } finally {
    // Ends a read left pending, and the stream with it.
    reader.cancel().catch(() => {});
  }
}

// Fills the converter's memory at `into` with the stream's own chunks of
// `blob`, copied: the bytes filled, at most blob.size.
async function readChunks(core, blob, into) {
  const reader = blob.stream().getReader();
  let filled = 0;
  try {
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      const taken = Math.min(value.length, blob.size - filled);
      core.HEAPU8.set(value.subarray(0, taken), into + filled);
      filled += taken;
      if (taken < value.length) break;
    }
  } finally {
    reader.releaseLock();
  }
  return filled;
}

// Reads the whole of `file` into the converter's memory at `into`, which
// holds file.size bytes: the bytes the file gave, at most that many.
async function readWhole(core, file, into, reading) {
  const {filled, rest} = await readIntoBuffer(core, file, into, reading);
  if (!rest) return filled;
  return filled + await readChunks(core, file.slice(filled), into + filled);
}

const kBitmapHeaderBytes = 54;

// The bitmap's bytes as one Blob in the end, made of the parts the
// converter hands over. The browser keeps a Blob's bytes outside the tab,
// but takes them over at its own pace: reading a byte of the part before
// waits until it has, so that the tab holds at most two parts however
// fast the converter makes them.
// The header comes last, written over the bitmap's first bytes: those are
// kept apart until then.
class BitmapParts {
  constructor() {
    this.head = null;
    this.blobs = [];
    this.reader = new FileReaderSync();
  }

  store(bytes) {
    const last = this.blobs.at(-1);
    if (this.head === null) {
      this.head = bytes.slice(0, kBitmapHeaderBytes);
      bytes = bytes.subarray(this.head.length);
    }
    this.blobs.push(new Blob([bytes]));
    if (last) this.reader.readAsArrayBuffer(last.slice(0, 1));
  }

  rewrite(offset, bytes) {
    if (this.head === null || offset + bytes.length > this.head.length) throw new RangeError('not the header');
    this.head.set(bytes, offset);
  }

  finish() {
    return new Blob([this.head ?? new Uint8Array(0), ...this.blobs], {type: 'image/bmp'});
  }
}

const coreReady = QuilletCore().then((core) => ({
  core,
  isHtmlFileName: core.cwrap('QuilletIsHtmlFileName', 'number', ['string']),
  outputName: core.cwrap('QuilletOutputName', 'string', ['string', 'number']),
  filesToConvertLine: core.cwrap('QuilletFilesToConvertLine', 'string', ['number']),
  convertingLine: core.cwrap('QuilletConvertingLine', 'string', ['string']),
  noHtmlFileLine: core.cwrap('QuilletNoHtmlFileLine', 'string', ['string']),
  countLine: core.cwrap('QuilletCountLine', 'string', ['number', 'number']),
  holdPage: core.cwrap('QuilletHoldPage', 'number', ['number']),
  convertPage: core.cwrap('QuilletConvertPage', 'number', ['string', 'number']),
  message: core.cwrap('QuilletMessage', 'string', []),
  // Taken while the core is sound: should it ever stop, every later page
  // still gets a line of its own.
  unexpectedFailure: core.cwrap('QuilletUnexpectedFailureMessage', 'string', [])(),
}));

// Puts a page of at most `wholePageBytes` into the converter's memory:
// true when it is there, false when the converter is to read it through
// the pageReader. A file the browser cannot read gets a pageReader that
// says so, and with it the converter's message for a page that cannot be
// read.
async function holdWholePage(quillet, file, {wholePageBytes, ...reading}) {
  if (file.size > wholePageBytes) return false;
  const into = quillet.holdPage(file.size);
  if (into === 0) return false;
  try {
    quillet.holdPage(await readWhole(quillet.core, file, into, reading));
    return true;
  } catch (error) {
    quillet.core.pageReader = () => {
      throw error;
    };
    return false;
  }
}

// One page: {converted, message, bitmap, and thumbnailOfBitmap's fields}.
async function convertFile(quillet, file, {thumbnailBounds, ...reading}) {
  const reader = new PageReader(file);
  quillet.core.pageReader = (offset, size) => reader.read(offset, size);
  const held = await holdWholePage(quillet, file, reading);
  const bitmap = new BitmapParts();
  quillet.core.bitmapStore = (bytes) => bitmap.store(bytes);
  quillet.core.bitmapRewrite = (offset, bytes) => bitmap.rewrite(offset, bytes);
  const converted = quillet.convertPage(file.name, held) === 1;
  const message = quillet.message();
  if (!converted) return {converted, message};
  return {converted, message, bitmap: bitmap.finish(), ...thumbnailOfBitmap(quillet.core, thumbnailBounds)};
}

async function runBatch(quillet, files, options) {
  const started = performance.now();
  let converted = 0;
  const append = (text, failure = false) => postMessage({type: 'appended', text, failure});
  postMessage({type: 'started', total: files.length});
  append(quillet.filesToConvertLine(files.length));
  for (const [index, file] of files.entries()) {
    if (quillet.isHtmlFileName(file.name)) {
      append(quillet.convertingLine(file.name));
      let result;
      try {
        result = await convertFile(quillet, file, options);
      } catch (error) {
        result = {converted: false, message: quillet.unexpectedFailure};
      }
      if (result.converted) {
        converted += 1;
        const {bitmap, thumbnail, width, height, note} = result;
        const page = {type: 'converted', index, name: file.name, bitmapName: quillet.outputName(file.name, 0),
          pngName: quillet.outputName(file.name, 1), bitmap, thumbnail, width, height, note};
        postMessage(page, thumbnail ? [thumbnail] : []);
      } else {
        postMessage({type: 'failed', index, name: file.name, message: result.message});
      }
      append(result.message + '\n\n', !result.converted);
    } else {
      append(quillet.noHtmlFileLine(file.name));
    }
    postMessage({type: 'advanced', done: index + 1});
  }
  append(quillet.countLine(converted, files.length));
  postMessage({type: 'finished', converted, total: files.length, milliseconds: performance.now() - started});
}

// Drops run one after the other, in the order they came. A drop says how
// large its thumbnails may be, and may say up to which size its pages are
// read whole, how much of such a page at most is read through the buffer,
// and after how long a read of it is taken for stalled.
let batches = coreReady;
self.onmessage = (event) => {
  const {
    files, thumbnailBounds, wholePageBytes = kWholePageBytes, bufferedReadBytes = Infinity,
    stalledReadMilliseconds = kStalledReadMilliseconds,
  } = event.data;
  batches = batches.then(async (quillet) => {
    await runBatch(quillet, files, {thumbnailBounds, wholePageBytes, bufferedReadBytes, stalledReadMilliseconds});
    return quillet;
  });
};
