// PNG files in the Windows tests: decoded by Windows' imaging component,
// the decoder every Windows viewer relies on. pngcheck is a Linux program:
// the Linux suites run it on the same encoder road's output.
#include "tests/support/png_files.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>

namespace quillet::testing {

namespace {

// Turns a PNG in memory into rows of 24-bit pixels through a chain of COM objects: a stream over
// the bytes, a decoder on the stream, its first frame, and a converter that reads the frame. A
// failed step ends the decoding with an empty result. Held releases its object on whichever way
// out is taken.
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
  // Declared before the Held objects so that it is destroyed after them: their Release calls must
  // come before CoUninitialize.
  Com com;
  Held<IWICImagingFactory> factory;
  Held<IWICStream> stream;
  Held<IWICBitmapDecoder> decoder;
  Held<IWICBitmapFrameDecode> frame;
  Held<IWICFormatConverter> converter;
  // The stream reads the caller's bytes in place, without a copy, and is released before png can
  // go away.
  auto* bytes = const_cast<BYTE*>(png.data());
  // The order matters: each call uses pointers that earlier ones filled in, and || stops at the
  // first failure.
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
  // Rows follow each other without padding, so a 3 by 2 picture takes 18 bytes, 9 to a row, blue
  // first.
  Picture picture{width, height, Bytes(std::size_t{width} * height * 3)};
  if (FAILED(converter->CopyPixels(nullptr, width * 3, static_cast<UINT>(picture.pixels.size()),
                                   picture.pixels.data()))) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace quillet::testing
