// The door the bitmap's bytes go out through, to the worker's
// bitmapStore and bitmapRewrite (conversion_worker.js sets both for each
// page). The page's bytes come in through QuilletPageRoom.
mergeInto(LibraryManager.library, {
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
