// The browser runs WebAssembly first on code it compiles quickly, and
// compiles a function again, optimized, once it has run much. Left to
// that, the first pages a user drops convert on the quick code: in
// Chromium a Direct 1080p page took 110 to 350 ms on each of its first
// five conversions in a tab, and 65 to 90 ms from then on. So the worker
// converts small pages of every kind, packed and not, right after it
// starts, while the user has yet to drop anything: the first page dropped
// converts at full speed.

// Rounds of each page: enough that the functions of a conversion have run
// long enough to be compiled again.
const kWarmUpRounds = 3;

// The text of a page of 256 x 256 pixels whose format byte is `format`:
// values that change from one to the next, with runs now and then, so that
// a packed page holds pairs and counts.
function warmUpPage(format) {
  const side = 256;
  const lines = ['0', '1', '0', '0', '0', '1', '0', '0', String(format)];
  let value = 7;
  for (let i = 0; i < side * side * 3; i += 1) {
    value = i % 11 === 0 ? value : (value * 73 + 41) % 256;
    lines.push(String(value));
  }
  return new TextEncoder().encode(lines.join('\n') + '\n');
}

// Converts `page` whole, its bitmap and thumbnail made and dropped.
function convertForWarmUp(quillet, page) {
  if (quillet.startPage('warm-up.html') !== 1) return;
  const into = quillet.pageRoom(page.length);
  if (into === 0) return;
  quillet.core.HEAPU8.set(page, into);
  if (quillet.continuePage(page.length, 0, 0) !== 0 || quillet.continuePage(0, 1, 0) !== 1) return;
  try {
    if (quillet.core._QuilletPictureShown() === 0) quillet.core._QuilletMakeThumbnail(240, 180);
  } finally {
    quillet.core._QuilletDropPicture();
  }
}

// Every colour mode, unpacked and packed. A failure here only leaves the
// code as the browser first compiled it.
function warmUp(quillet) {
  quillet.core.bitmapStore = () => {};
  quillet.core.bitmapRewrite = () => {};
  try {
    for (const mode of [0x00, 0x20, 0x40, 0x60, 0x80]) {
      for (const packed of [0x00, 0x10]) {
        const page = warmUpPage(mode | packed);
        for (let round = 0; round < kWarmUpRounds; round += 1) convertForWarmUp(quillet, page);
      }
    }
  } catch (error) {
    // The pages dropped later convert all the same, on the quick code.
  }
  return quillet;
}
