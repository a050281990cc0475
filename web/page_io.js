// The two doors between the converter and the worker: the page's bytes
// come in through the worker's pageReader, the bitmap's bytes go out to its
// bitmapStore (conversion_worker.js sets both for each page).
mergeInto(LibraryManager.library, {
  QuilletReadPage: function (offset, into, size) {
    try {
      const bytes = Module.pageReader(offset, size);
      HEAPU8.set(bytes, into);
      return bytes.length;
    } catch (error) {
      return -1;
    }
  },
  QuilletRewriteBitmap: function (offset, bytes, size) {
    try {
      Module.bitmapRewrite(offset, HEAPU8.subarray(bytes, bytes + size));
      return 1;
    } catch (error) {
      return 0;
    }
  },
  QuilletStoreBitmap: function (bytes, size) {
    try {
      Module.bitmapStore(HEAPU8.subarray(bytes, bytes + size));
      return 1;
    } catch (error) {
      return 0;
    }
  },
});
