// The page around the worker: takes dropped or chosen files, shows the
// report, the progress and a card for each page, and saves what the user
// asks for. The conversion itself runs in the worker (conversion_worker.js).
'use strict';

const kThumbnailWidth = 192;
const kThumbnailHeight = 144;

const elements = {
  dropArea: document.getElementById('drop-area'),
  choose: document.getElementById('choose'),
  progress: document.getElementById('progress'),
  log: document.getElementById('log'),
  saveAll: document.getElementById('save-all'),
  zipBmp: document.getElementById('zip-bmp'),
  zipPng: document.getElementById('zip-png'),
  zipNote: document.getElementById('zip-note'),
  gallery: document.getElementById('gallery'),
  fullView: document.getElementById('full-view'),
  fullCanvas: document.getElementById('full-canvas'),
};

// The pages of the latest drop that converted: {bitmapName, pngName,
// bitmap, and a thumbnail with the width and height of the picture it
// shows, or a note}.
let results = [];

// A worker from a function's own text: a page opened from disk may not
// start a worker from a file.
function workerOf(main) {
  const source = new Blob([`(${main.toString()})();`], {type: 'text/javascript'});
  return new Worker(URL.createObjectURL(source));
}

const worker = workerOf(quilletWorker);
worker.onmessage = (event) => onWorkerMessage(event.data);

// `reading` may say how the worker reads pages (conversion_worker.js):
// {bufferedReadBytes, stalledReadMilliseconds}; by default
// as the worker chooses.
function convertFiles(files, reading = {}) {
  if (files.length === 0) return;
  worker.postMessage({files: Array.from(files), thumbnailBounds: [kThumbnailWidth, kThumbnailHeight], ...reading});
}

function onWorkerMessage(message) {
  switch (message.type) {
    case 'started': return onStarted(message.total);
    case 'appended': return appendToLog(message.text, message.failure);
    case 'converted': return onConverted(message);
    case 'failed': return addFailureCard(message);
    case 'advanced': elements.progress.value = message.done; return undefined;
    case 'finished': return onFinished(message);
  }
  return undefined;
}

// A new drop replaces everything the last one showed.
function onStarted(total) {
  results = [];
  document.body.dataset.batch = 'running';
  elements.log.textContent = '';
  elements.gallery.textContent = '';
  elements.zipNote.textContent = '';
  elements.saveAll.hidden = true;
  elements.progress.max = Math.max(total, 1);
  elements.progress.value = 0;
}

function appendToLog(text, failure) {
  if (failure) {
    const line = document.createElement('span');
    line.className = 'failure';
    line.textContent = text;
    elements.log.append(line);
  } else {
    elements.log.append(text);
  }
  elements.log.scrollTop = elements.log.scrollHeight;
}

function onFinished(message) {
  document.body.dataset.batch = 'finished';
  document.body.dataset.batchMilliseconds = String(message.milliseconds);
  elements.saveAll.hidden = results.length === 0;
  elements.zipPng.disabled = !results.some((result) => result.thumbnail);
}

function newCard(name) {
  const card = document.createElement('article');
  card.className = 'card';
  const title = document.createElement('div');
  title.className = 'name';
  title.textContent = name;
  card.append(title);
  elements.gallery.append(card);
  return card;
}

function button(text, onClick) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  element.addEventListener('click', onClick);
  return element;
}

function onConverted(page) {
  results.push(page);
  const card = newCard(page.bitmapName);
  if (page.thumbnail) {
    card.prepend(thumbnail(page));
  } else {
    const note = document.createElement('div');
    note.className = 'note';
    note.textContent = page.note;
    card.append(note);
  }
  const actions = document.createElement('div');
  actions.className = 'actions';
  actions.append(button('BMP', () => download(page.bitmap, page.bitmapName)));
  if (page.thumbnail) actions.append(button('PNG', () => savePng(page)));
  card.append(actions);
}

function addFailureCard(page) {
  const card = newCard(page.name);
  card.classList.add('failure');
  const message = document.createElement('div');
  message.className = 'message';
  message.textContent = page.message;
  card.append(message);
}

// A large picture is drawn smaller, as the worker made its thumbnail; a
// small one is its own thumbnail, shown enlarged by a whole factor, each
// pixel a sharp block.
function thumbnail(page) {
  const scale = Math.min(kThumbnailWidth / page.width, kThumbnailHeight / page.height);
  const canvas = document.createElement('canvas');
  canvas.width = page.thumbnail.width;
  canvas.height = page.thumbnail.height;
  if (scale >= 1) {
    canvas.style.width = `${page.width * Math.floor(scale)}px`;
    canvas.style.height = `${page.height * Math.floor(scale)}px`;
  }
  canvas.getContext('2d').drawImage(page.thumbnail, 0, 0);
  canvas.title = `${page.width} x ${page.height} pixels: click for full size`;
  canvas.addEventListener('click', () => showFullSize(page));
  return canvas;
}

// The whole picture is the bitmap's, as the browser decodes it: its
// pixels as they are in the file, which names no colour space.
async function showFullSize(page) {
  try {
    const picture = await createImageBitmap(page.bitmap, {colorSpaceConversion: 'none'});
    elements.fullCanvas.width = picture.width;
    elements.fullCanvas.height = picture.height;
    elements.fullCanvas.getContext('2d').drawImage(picture, 0, 0);
    picture.close();
    elements.fullView.showModal();
  } catch (error) {
    elements.zipNote.textContent = `No picture: ${error.message}`;
  }
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The browser has taken the Blob by then; the URL only holds it in memory.
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

// Encodes PNGs off the page's thread: there the browser encodes a canvas
// only when the page is idle, which a busy page may not be for a second.
// The picture is the bitmap's, decoded there too.
function pngWorkerMain() {
  self.onmessage = async ({data: {id, bitmap}}) => {
    try {
      const picture = await createImageBitmap(bitmap, {colorSpaceConversion: 'none'});
      const canvas = new OffscreenCanvas(picture.width, picture.height);
      canvas.getContext('2d').drawImage(picture, 0, 0);
      picture.close();
      postMessage({id, png: await canvas.convertToBlob({type: 'image/png'})});
    } catch (error) {
      postMessage({id, error: error.message});
    }
  };
}

const pngWorker = workerOf(pngWorkerMain);
const pngsAwaited = new Map();
let pngsAsked = 0;
pngWorker.onmessage = ({data: {id, png, error}}) => {
  const {done, failed} = pngsAwaited.get(id);
  pngsAwaited.delete(id);
  if (png) done(png);
  else failed(new Error(`No PNG: ${error}`));
};

// The PNG of the picture that the bitmap Blob `bitmap` shows.
function pngOf(bitmap) {
  const id = ++pngsAsked;
  const png = new Promise((done, failed) => pngsAwaited.set(id, {done, failed}));
  pngWorker.postMessage({id, bitmap});
  return png;
}

async function savePng(page) {
  try {
    download(await pngOf(page.bitmap), page.pngName);
  } catch (error) {
    elements.zipNote.textContent = error.message;
  }
}

// Two files of the same name, dropped from two folders, keep both.
function uniqueNames(entries) {
  const taken = new Set();
  return entries.map(({name, blob}) => {
    let unique = name;
    for (let copy = 2; taken.has(unique); copy += 1) unique = name.replace(/(\.[^.]*)?$/, ` (${copy})$1`);
    taken.add(unique);
    return {name: unique, blob};
  });
}

async function saveZip(format) {
  elements.zipNote.textContent = 'Making the zip...';
  try {
    const entries = [];
    for (const result of results) {
      if (format === 'bmp') entries.push({name: result.bitmapName, blob: result.bitmap});
      else if (result.thumbnail) entries.push({name: result.pngName, blob: await pngOf(result.bitmap)});
    }
    download(await storedZip(uniqueNames(entries)), `quillet-${format}.zip`);
    elements.zipNote.textContent = '';
  } catch (error) {
    elements.zipNote.textContent = error.message;
  }
}

elements.zipBmp.addEventListener('click', () => saveZip('bmp'));
elements.zipPng.addEventListener('click', () => saveZip('png'));
elements.choose.addEventListener('change', () => {
  convertFiles(elements.choose.files);
  elements.choose.value = '';
});

for (const type of ['dragenter', 'dragover']) {
  elements.dropArea.addEventListener(type, (event) => {
    event.preventDefault();
    elements.dropArea.classList.add('dragging');
  });
}
elements.dropArea.addEventListener('dragleave', () => elements.dropArea.classList.remove('dragging'));
elements.dropArea.addEventListener('drop', (event) => {
  event.preventDefault();
  elements.dropArea.classList.remove('dragging');
  convertFiles(event.dataTransfer.files);
});
// A file dropped beside the drop area would otherwise replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
