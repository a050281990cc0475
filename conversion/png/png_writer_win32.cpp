// The PNG encoder of Windows' imaging component. Its output goes through a
// stream that hands every byte straight on, so the PNG is never held whole.
#include "conversion/png/png_writer.h"

#include <windows.h>
#include <wincodec.h>

#include "conversion/png/com_stream_win32.h"

namespace quillet {

namespace {

// COM for this thread, for as long as the encoder needs it. A thread the
// window already set up for COM keeps its own model.
class ComForThisThread {
 public:
  ComForThisThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComForThisThread() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// Releases a COM interface at the end of a scope.
template <typename Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Interface** out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// The rows top first: bands from the top one down, each from its last row
// to its first.
bool WriteRows(IWICBitmapFrameEncode* frame, PngPicture& picture) {
  const std::size_t row_bytes = picture.row_bytes();
  for (std::size_t band = picture.band_count(); band-- > 0;) {
    const std::span<const std::uint8_t> rows = picture.Band(band);
    if (rows.empty()) return false;
    for (std::size_t end = rows.size(); end > 0; end -= row_bytes) {
      // WritePixels only reads the pixels, whatever its signature says.
      auto* row = const_cast<BYTE*>(rows.data() + end - row_bytes);
      if (FAILED(frame->WritePixels(1, static_cast<UINT>(row_bytes), static_cast<UINT>(row_bytes), row))) {
        return false;
      }
    }
  }
  return true;
}

// One frame of 24-bit pixels, blue, green, red, as in a bitmap.
bool EncodeFrame(IWICBitmapEncoder* encoder, PngPicture& picture) {
  Held<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr))) return false;
  if (FAILED(frame->SetSize(picture.width(), picture.rows()))) return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR) return false;
  return WriteRows(frame.get(), picture) && SUCCEEDED(frame->Commit());
}

bool Encode(PngPicture& picture, ByteOutput& png) {
  Held<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out())))) {
    return false;
  }
  Held<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()))) return false;
  OutputStream stream(png);
  if (FAILED(encoder->Initialize(&stream, WICBitmapEncoderNoCache))) return false;
  return EncodeFrame(encoder.get(), picture) && SUCCEEDED(encoder->Commit()) && !stream.failed();
}

}  // namespace

bool WritePng(PngPicture& picture, ByteOutput& png) noexcept {
  try {
    ComForThisThread com;
    return com.usable() && Encode(picture, png);
  } catch (...) {
    return false;
  }
}

}  // namespace quillet
