// The picture a bitmap shows, made from the bitmap's bytes as the converter
// writes them, for the thumbnail, the full view and the PNG. It is the
// picture a PNG of the page shows on the desktop: as wide as the header
// says, as tall as the rows the data fills (at most the header's height),
// a partial last row completed with black. The header the converter
// writes first says the width and the rows the page claims; the one it
// writes last, over it, the rows the data filled. Rows beyond what a browser can
// show are not kept: the bitmap is still saved, only the picture is left
// out.

// Bytes of one row in the bitmap, padded to a multiple of four; its first
// width x 3 are pixel bytes, in the order blue, green, red.
function bitmapRowBytes(width) {
  return Math.ceil((width * 3) / 4) * 4;
}

const kBitmapHeaderBytes = 54;
// What a canvas holds in every browser that runs the page.
const kShowMaxSide = 16384;
const kShowMaxPixels = 16 * 1024 * 1024;
// Rows are kept in bands of about a million pixels.
const kBandPixels = 1 << 20;

class PictureOfBitmap {
  constructor() {
    this.header = new Uint8Array(kBitmapHeaderBytes);
    this.headerFilled = 0;
    this.width = 0;
    this.height = 0;
    this.row = 0;  // of the data, 0 at the bottom
    this.column = 0;  // byte in the current row
    this.pixelBytes = 0;
    this.bands = [];
    this.tooLarge = false;
  }

  take(bytes) {
    let at = 0;
    if (this.headerFilled < kBitmapHeaderBytes) {
      at = Math.min(bytes.length, kBitmapHeaderBytes - this.headerFilled);
      this.header.set(bytes.subarray(0, at), this.headerFilled);
      this.headerFilled += at;
      if (this.headerFilled === kBitmapHeaderBytes) this.readHeader();
    }
    if (this.headerFilled === kBitmapHeaderBytes) this.takePixels(bytes, at);
  }

  readHeader() {
    const fields = new DataView(this.header.buffer);
    this.width = fields.getUint32(18, true);
    this.height = fields.getUint32(22, true);
    this.rowBytes = bitmapRowBytes(this.width);
    this.bandRows = Math.max(1, Math.floor(kBandPixels / Math.max(1, this.width)));
    this.tooLarge = this.width > kShowMaxSide;
  }

  takePixels(bytes, at) {
    const pixelRowBytes = this.width * 3;
    while (at < bytes.length && this.row < this.height && pixelRowBytes > 0) {
      const inRow = Math.min(bytes.length - at, this.rowBytes - this.column);
      const end = Math.min(this.column + inRow, pixelRowBytes);
      if (this.column < end) {
        this.pixelBytes += end - this.column;
        if (!this.tooLarge) this.put(bytes, at, this.column, end);
      }
      at += inRow;
      this.column += inRow;
      if (this.column === this.rowBytes) {
        this.column = 0;
        this.row += 1;
      }
    }
  }

  // Pixel bytes `from` to `to` of the current row, from bytes[at] on.
  put(bytes, at, from, to) {
    const band = this.bandOf(this.row);
    if (!band) return;
    const rowStart = (this.bandRows - 1 - (this.row % this.bandRows)) * this.width * 4;
    let column = from;
    const putByte = () => {
      band[rowStart + Math.floor(column / 3) * 4 + 2 - (column % 3)] = bytes[at++];
      column += 1;
    };
    while (column < to && column % 3 !== 0) putByte();
    // Whole pixels as one little-endian word each: red, green, blue, alpha.
    const words = new Uint32Array(band.buffer);
    for (let word = rowStart / 4 + column / 3; column + 3 <= to; column += 3, at += 3, word += 1) {
      words[word] = 0xff000000 | (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
    }
    while (column < to) putByte();
  }

  // The band that holds data row `row`, stored top row first, so that the
  // band's last row is the lowest of them. Null once the picture is too
  // large to show.
  bandOf(row) {
    const index = Math.floor(row / this.bandRows);
    if (index < this.bands.length) return this.bands[index];
    let band = null;
    if (row + 1 <= kShowMaxSide && (row + 1) * this.width <= kShowMaxPixels) {
      try {
        band = new Uint8ClampedArray(this.bandRows * this.width * 4);
      } catch (error) {
        // Memory the tab cannot have: the picture is not shown, the bitmap
        // is still saved.
      }
    }
    if (!band) {
      this.tooLarge = true;
      this.bands = [];
      return null;
    }
    // Opaque black: the alpha byte is the highest of each little-endian word.
    new Uint32Array(band.buffer).fill(0xff000000);
    this.bands.push(band);
    return band;
  }

  // After the last byte: {picture} with an ImageBitmap, or {note} that says
  // why there is none.
  finish() {
    if (this.width === 0 || this.height === 0) return {note: 'No picture: the width or the height is 0.'};
    const pixels = Math.floor(this.pixelBytes / 3);
    if (pixels === 0) return {note: 'No picture: the data holds no whole pixel.'};
    const rows = Math.ceil(pixels / this.width);
    if (this.tooLarge) return {note: `Too large to show: ${this.width} x ${rows} pixels.`};
    // The bytes of a pixel the data left incomplete are black, as is the
    // rest of the last row.
    if (this.pixelBytes % 3 !== 0) this.blacken(pixels);
    const canvas = new OffscreenCanvas(this.width, rows);
    const context = canvas.getContext('2d');
    this.bands.forEach((band, index) => {
      context.putImageData(new ImageData(band, this.width, this.bandRows), 0, rows - (index + 1) * this.bandRows);
    });
    this.bands = [];
    return {picture: canvas.transferToImageBitmap()};
  }

  blacken(pixel) {
    const row = Math.floor(pixel / this.width);
    const band = this.bands[Math.floor(row / this.bandRows)];
    const at = ((this.bandRows - 1 - (row % this.bandRows)) * this.width + (pixel % this.width)) * 4;
    band.fill(0, at, at + 3);
  }
}
