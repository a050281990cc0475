// What the page shows of a converted page at once: the thumbnail the
// converter made of its picture (bitmap_picture.h), or a note that says
// why there is no picture. The whole picture is the bitmap's, decoded by
// the browser when the page needs it.

const kNoPictureNotes = [
  null,
  () => 'No picture: the width or the height is 0.',
  () => 'No picture: the data holds no whole pixel.',
  (width, rows) => `Too large to show: ${width} x ${rows} pixels.`,
];

// After a page converted: {thumbnail, width, height} with an ImageBitmap
// that fits in `bounds` ([width, height]) and the size of the picture it
// shows, or {note}. The converter's memory for the picture is given back
// either way.
function thumbnailOfBitmap(core, bounds) {
  try {
    const shown = core._QuilletPictureShown();
    const width = core._QuilletPictureWidth();
    const height = core._QuilletPictureRows();
    if (shown !== 0) return {note: kNoPictureNotes[shown](width, height)};
    const pixels = core._QuilletMakeThumbnail(...bounds);
    const thumbnail = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, pixels,
      core._QuilletThumbnailWidth() * core._QuilletThumbnailHeight() * 4), core._QuilletThumbnailWidth());
    const canvas = new OffscreenCanvas(thumbnail.width, thumbnail.height);
    canvas.getContext('2d').putImageData(thumbnail, 0, 0);
    return {thumbnail: canvas.transferToImageBitmap(), width, height};
  } finally {
    core._QuilletDropPicture();
  }
}
