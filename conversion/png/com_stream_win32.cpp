/*
 * Passes each block an encoder writes straight on to the ByteOutput and counts the bytes taken,
 * from which Seek and Stat answer; the first refused block sets failed_, which bars all later
 * ones, so nothing is stored after a gap.
 */
#include "conversion/png/com_stream_win32.h"

#include <cstring>

namespace quillet {

HRESULT OutputStream::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
    *object = static_cast<IStream*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT OutputStream::Read(void*, ULONG, ULONG* read) {
  if (read != nullptr) *read = 0;
  return STG_E_ACCESSDENIED;
}

HRESULT OutputStream::Write(const void* bytes, ULONG size, ULONG* written) {
  if (written != nullptr) *written = 0;
  if (failed_) return STG_E_WRITEFAULT;
  // An exception must not unwind through the COM caller, so it becomes a lasting failure like a
  // refused block.
  try {
    failed_ = !output_.Store({static_cast<const std::uint8_t*>(bytes), size});
  } catch (...) {
    failed_ = true;
  }
  if (failed_) return STG_E_WRITEFAULT;
  position_ += size;
  if (written != nullptr) *written = size;
  return S_OK;
}

HRESULT OutputStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  // The end is where the stream stands: after 100 bytes, a move of 0 from there or of 100 from the
  // start passes, 99 from the start does not.
  const bool stays = move.QuadPart == 0 && origin != STREAM_SEEK_SET;
  const bool to_here = origin == STREAM_SEEK_SET && static_cast<std::uint64_t>(move.QuadPart) == position_;
  if (!stays && !to_here) return STG_E_INVALIDFUNCTION;
  if (position != nullptr) position->QuadPart = position_;
  return S_OK;
}

HRESULT OutputStream::Stat(STATSTG* status, DWORD) {
  if (status == nullptr) return STG_E_INVALIDPOINTER;
  std::memset(status, 0, sizeof *status);
  status->type = STGTY_STREAM;
  status->cbSize.QuadPart = position_;
  return S_OK;
}

}  // namespace quillet
