// A COM stream over a ByteOutput, for encoders that write to an IStream.
// It only goes forward: the bytes are handed on as they come, so a seek
// anywhere but to where the stream stands is refused.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// Lives on the stack of the one call that encodes: the encoder's
// references do not keep it alive, and it must outlive the encoder.
class OutputStream final : public IStream {
 public:
  explicit OutputStream(ByteOutput& output) : output_(output) {}

  // True when a byte could not be stored.
  bool failed() const { return failed_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG size, ULONG* written) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ByteOutput& output_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace quillet
