// PNG files in the Windows tests: decoded by Windows' imaging component,
// the decoder every Windows viewer relies on. pngcheck is a Linux program:
// the Linux suites run it on the same encoder road's output.
#include "tests/support/png_files.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>

namespace quillet::testing {

namespace {

template <typename Interface>
struct Held {
  Interface* pointer = nullptr;
  ~Held() {
    if (pointer != nullptr) pointer->Release();
  }
  Interface* operator->() const { return pointer; }
};

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~Com() { CoUninitialize(); }
};

}  // namespace

std::optional<Picture> DecodePng(const Bytes& png) {
  Com com;
  Held<IWICImagingFactory> factory;
  Held<IWICStream> stream;
  Held<IWICBitmapDecoder> decoder;
  Held<IWICBitmapFrameDecode> frame;
  Held<IWICFormatConverter> converter;
  auto* bytes = const_cast<BYTE*>(png.data());
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory.pointer))) ||
      FAILED(factory->CreateStream(&stream.pointer)) ||
      FAILED(stream->InitializeFromMemory(bytes, static_cast<DWORD>(png.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.pointer, &GUID_ContainerFormatPng,
                                              WICDecodeMetadataCacheOnDemand, &decoder.pointer)) ||
      FAILED(decoder->GetFrame(0, &frame.pointer)) || FAILED(factory->CreateFormatConverter(&converter.pointer)) ||
      FAILED(converter->Initialize(frame.pointer, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height))) return std::nullopt;
  Picture picture{width, height, Bytes(std::size_t{width} * height * 3)};
  if (FAILED(converter->CopyPixels(nullptr, width * 3, static_cast<UINT>(picture.pixels.size()),
                                   picture.pixels.data()))) {
    return std::nullopt;
  }
  return picture;
}

// The same plain model as the Linux suites': whole pixels, at most width x
// height, row by row from the bottom, the rest of the last row black.
Picture PictureOfBitmap(const Bytes& bitmap) {
  auto field = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bitmap[at] | bitmap[at + 1] << 8 | bitmap[at + 2] << 16 | bitmap[at + 3] << 24);
  };
  Picture picture{field(18), 0, {}};
  const std::uint64_t wanted = std::uint64_t{picture.width} * field(22);
  const std::uint64_t pixels = std::min<std::uint64_t>((bitmap.size() - 54) / 3, wanted);
  picture.height = static_cast<std::uint32_t>((pixels + picture.width - 1) / picture.width);
  for (std::uint32_t row = picture.height; row-- > 0;) {
    for (std::uint64_t pixel = std::uint64_t{row} * picture.width; pixel < (row + 1ull) * picture.width; ++pixel) {
      for (std::uint64_t byte = 0; byte < 3; ++byte) {
        picture.pixels.push_back(pixel < pixels ? bitmap[54 + pixel * 3 + byte] : 0);
      }
    }
  }
  return picture;
}

}  // namespace quillet::testing
