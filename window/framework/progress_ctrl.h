// The progress bar control: its class, and CProgressCtrl, which a dialog
// binds to one of its progress bars to drive it.
#pragma once

#include <cstdint>

#include <QProgressBar>

namespace quillet {

// Control class groups that InitCommonControlsEx makes available.
namespace common_controls {
constexpr std::uint32_t kProgressClass = 1u << 0;
constexpr std::uint32_t kWin95Classes = kProgressClass;
}  // namespace common_controls

// The class name of the progress bar in dialog templates.
inline constexpr const char* kProgressClassName = "msctls_progress32";

// Registers the control classes named by `classes` (common_controls bits),
// so that dialog templates can use them.
void InitCommonControlsEx(std::uint32_t classes);

class CProgressCtrl {
 public:
  bool IsAttached() const { return bar_ != nullptr; }
  void Attach(QProgressBar* bar) { bar_ = bar; }

  // The bar runs from `lower` (empty) to `upper` (full).
  void SetRange32(int lower, int upper);
  void SetPos(int position);
  // Paints the bar now rather than when control returns to the event loop.
  void UpdateWindow();

 private:
  QProgressBar* bar_ = nullptr;
};

}  // namespace quillet
