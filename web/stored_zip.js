// A zip of finished files, stored as they are: pictures barely shrink
// further, and a stored entry is its file's Blob itself, so the zip is
// put together without copying a single picture into memory. Only the
// CRC-32 of each file is read out of it, a piece at a time. Without the
// 64-bit extension a zip holds less than 4 GB and fewer than 65535 files.

const kZipLimit = 0xffffffff;
const kZipMaxEntries = 0xffff;

const kCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

async function crc32OfBlob(blob) {
  const reader = blob.stream().getReader();
  let crc = 0xffffffff;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    for (let i = 0; i < value.length; i += 1) crc = kCrcTable[(crc ^ value[i]) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// Little-endian fields, each given as [value, bytes].
function zipRecord(fields, name) {
  const size = fields.reduce((sum, [, bytes]) => sum + bytes, 0);
  const record = new Uint8Array(size + (name ? name.length : 0));
  const view = new DataView(record.buffer);
  let at = 0;
  for (const [value, bytes] of fields) {
    if (bytes === 2) view.setUint16(at, value, true);
    else view.setUint32(at, value, true);
    at += bytes;
  }
  if (name) record.set(name, at);
  return record;
}

function dosTime(date) {
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

// `entries` are {name, blob}; names are UTF-8 and flagged so. Rejects with
// an Error whose message says why when the files do not fit in a zip.
async function storedZip(entries, now = new Date()) {
  if (entries.length >= kZipMaxEntries) throw new Error('Too many files for one zip.');
  const {time, date} = dosTime(now);
  const kUtf8Names = 0x0800;
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const {name, blob} of entries) {
    const encodedName = new TextEncoder().encode(name);
    const crc = await crc32OfBlob(blob);
    const common = [[20, 2], [kUtf8Names, 2], [0, 2], [time, 2], [date, 2], [crc, 4], [blob.size, 4],
      [blob.size, 4], [encodedName.length, 2], [0, 2]];
    const local = zipRecord([[0x04034b50, 4], ...common], encodedName);
    if (blob.size > kZipLimit || offset + local.length + blob.size > kZipLimit) {
      throw new Error('The files are too large for one zip (4 GB at most).');
    }
    directory.push(zipRecord([[0x02014b50, 4], [20, 2], ...common, [0, 2], [0, 2], [0, 2], [0, 4], [offset, 4]],
      encodedName));
    parts.push(local, blob);
    offset += local.length + blob.size;
  }
  const directorySize = directory.reduce((sum, record) => sum + record.length, 0);
  const end = zipRecord([[0x06054b50, 4], [0, 2], [0, 2], [entries.length, 2], [entries.length, 2],
    [directorySize, 4], [offset, 4], [0, 2]]);
  return new Blob([...parts, ...directory, end], {type: 'application/zip'});
}
