/*
 * Reads a window's rectangle off the screen with GDI and writes the pixels to a PNG through WIC.
 * CopyFromScreen fills a ScreenPicture and EncodePng hands its buffer to the encoder, which runs
 * only if the copy succeeded. Since the pixels come from the screen, whatever covers the window is
 * in the picture too. COM must already be initialised on the calling thread, as the WIC factory is
 * created through it.
 */
#include "window_win32/window_picture.h"

#include <wincodec.h>

#include <vector>

namespace quillet {

namespace {

struct ScreenPicture {
  UINT width = 0;
  UINT height = 0;
  UINT stride = 0;  // bytes per row, blue green red, top row first
  std::vector<BYTE> pixels;
};

bool CopyFromScreen(const RECT& frame, ScreenPicture& picture) {
  picture.width = static_cast<UINT>(frame.right - frame.left);
  picture.height = static_cast<UINT>(frame.bottom - frame.top);
  // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  picture.stride = (picture.width * 3 + 3) & ~3u;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (dib != nullptr) {
    HGDIOBJ before = SelectObject(memory, dib);
    copied = BitBlt(memory, 0, 0, frame.right - frame.left, frame.bottom - frame.top, screen, frame.left, frame.top,
                    SRCCOPY | CAPTUREBLT) != FALSE;
    // GDI may batch its calls; the flush completes the copy before the bits are read directly.
    GdiFlush();
    const auto* first = static_cast<const BYTE*>(bits);
    // The section's memory goes with the bitmap, so the pixels are copied out before DeleteObject.
    picture.pixels.assign(first, first + static_cast<std::size_t>(picture.stride) * picture.height);
    SelectObject(memory, before);
    DeleteObject(dib);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied;
}

template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

bool EncodePng(const ScreenPicture& picture, const std::wstring& path) {
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  // SetPixelFormat may change this to a format the encoder prefers; the comparison after it then
  // fails the save, as the buffer holds blue green red.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The chain stops at the first failure, so no later step uses a pointer that was not filled. The
  // frame is committed before the encoder that contains it.
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
            SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
            SUCCEEDED(frame->SetSize(picture.width, picture.height)) &&
            SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
            SUCCEEDED(frame->WritePixels(picture.height, picture.stride,
                                         static_cast<UINT>(picture.pixels.size()),
                                         const_cast<BYTE*>(picture.pixels.data()))) &&
            SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  Release(frame);
  Release(encoder);
  Release(stream);
  Release(factory);
  return ok;
}

}  // namespace

bool SaveWindowPicture(HWND window, const std::wstring& path) {
  RECT frame{};
  if (!GetWindowRect(window, &frame)) return false;
  ScreenPicture picture;
  return CopyFromScreen(frame, picture) && EncodePng(picture, path);
}

}  // namespace quillet
