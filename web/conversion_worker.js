// The worker that runs each drop's batch off the page's thread: every file
// in the order given, the report lines as the windows write them, and for
// each page that converts its bitmap and its thumbnail. The page shows what
// the worker posts (quillet_page.js).

// The page is handed to the converter as the file arrives, and converts
// while the browser reads on: read through a buffer of the worker's own,
// this many bytes at a time, in Chromium about twice as fast as the
// stream's own chunks. The next read is asked for before the converter
// takes the bytes of the last, so that the two go on side by side; reads
// of 512 KB kept them going side by side better than reads of 1 MB or
// 4 MB, and reads of 64 KB cost more than they saved. Now and
// then one of those reads never ends: a read that has not ended after
// kStalledReadMilliseconds is given up, and the rest of the page comes
// through the stream's own chunks, which do not stall.
const kStreamBytes = 512 << 10;
const kStalledReadMilliseconds = 250;

// `read`'s result, or null when it has not come within `milliseconds`.
function unlessStalled(read, milliseconds) {
  let timer;
  const stalled = new Promise((done) => { timer = setTimeout(() => done(null), milliseconds); });
  return Promise.race([read, stalled]).finally(() => clearTimeout(timer));
}

// Hands the start of `file` to `take` through two buffers of the worker's
// own, taking turns, up to `bufferedReadBytes` of it: the bytes read, once
// the file ends, a read stalls, the bound comes or `take` wants no more.
// The read that would say the stream is done is never made: it is one
// that can stall.
async function readThroughBuffers(file, take, {bufferedReadBytes, stalledReadMilliseconds}) {
  const reader = file.stream().getReader({mode: 'byob'});
  const end = Math.min(file.size, bufferedReadBytes);
  const readInto = (buffer, from) => reader.read(new Uint8Array(buffer, 0, Math.min(kStreamBytes, end - from)));
  let spare = new ArrayBuffer(kStreamBytes);
  let filled = 0;
  try {
    let reading = end > 0 ? readInto(new ArrayBuffer(kStreamBytes), 0) : null;
    while (reading !== null) {
      const result = await unlessStalled(reading, stalledReadMilliseconds);
      if (result === null || result.done) break;
      filled += result.value.length;
      reading = filled < end ? readInto(spare, filled) : null;
      if (!take(result.value)) break;
      spare = result.value.buffer;
    }
    return filled;
  } finally {
    // Ends a read left pending, and the stream with it.
    reader.cancel().catch(() => {});
  }
}

// Hands `blob` to `take` in the stream's own chunks, until it ends or
// `take` wants no more.
async function readChunks(blob, take) {
  const reader = blob.stream().getReader();
  try {
    for (;;) {
      const {done, value} = await reader.read();
      if (done || !take(value)) break;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}

// Converts `file` as it is read: the converter's outcome, 1 when the
// bitmap is complete and 2 when there is none (QuilletContinuePage in
// web_conversion.cpp). A file the browser cannot read, or stops reading,
// is a page that cannot be read; a converter that stops is not that, and
// its error goes on to the batch, which reports it as unexpected.
async function convertAsRead(quillet, file, reading) {
  if (quillet.startPage(file.name) !== 1) return 2;
  let outcome = 0;
  let converterError = null;
  const take = (bytes) => {
    try {
      for (let at = 0; at < bytes.length && outcome === 0; at += kStreamBytes) {
        const size = Math.min(bytes.length - at, kStreamBytes);
        const into = quillet.pageRoom(size);
        if (into === 0) {
          outcome = 2;
          break;
        }
        quillet.core.HEAPU8.set(bytes.subarray(at, at + size), into);
        outcome = quillet.continuePage(size, 0, 0);
      }
    } catch (error) {
      converterError = error;
      throw error;
    }
    return outcome === 0;
  };
  let failed = 0;
  try {
    const filled = await readThroughBuffers(file, take, reading);
    if (outcome === 0 && filled < file.size) await readChunks(file.slice(filled), take);
  } catch (error) {
    if (error === converterError) throw error;
    failed = 1;
  }
  return outcome !== 0 ? outcome : quillet.continuePage(0, 1, failed);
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
  startPage: core.cwrap('QuilletStartPage', 'number', ['string']),
  pageRoom: core.cwrap('QuilletPageRoom', 'number', ['number']),
  continuePage: core.cwrap('QuilletContinuePage', 'number', ['number', 'number', 'number']),
  message: core.cwrap('QuilletMessage', 'string', []),
  // Taken while the core is sound: should it ever stop, every later page
  // still gets a line of its own.
  unexpectedFailure: core.cwrap('QuilletUnexpectedFailureMessage', 'string', [])(),
})).then(warmUp);

// One page: {converted, message, bitmap, and thumbnailOfBitmap's fields}.
async function convertFile(quillet, file, {thumbnailBounds, ...reading}) {
  const bitmap = new BitmapParts();
  quillet.core.bitmapStore = (bytes) => bitmap.store(bytes);
  quillet.core.bitmapRewrite = (offset, bytes) => bitmap.rewrite(offset, bytes);
  const converted = await convertAsRead(quillet, file, reading) === 1;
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
// large its thumbnails may be, and may say how much of a page at most is
// read through the worker's buffers, and after how long a read of them is
// taken for stalled.
let batches = coreReady;
self.onmessage = (event) => {
  const {
    files, thumbnailBounds, bufferedReadBytes = Infinity, stalledReadMilliseconds = kStalledReadMilliseconds,
  } = event.data;
  batches = batches.then(async (quillet) => {
    await runBatch(quillet, files, {thumbnailBounds, bufferedReadBytes, stalledReadMilliseconds});
    return quillet;
  });
};
