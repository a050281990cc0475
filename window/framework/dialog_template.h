// Dialogs described as data: the window and every control with its id,
// class, text, style and rectangle in dialog units. A dialog is built from
// its template when it is created, so the layout follows the numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillet {

// Bits of a control's style.
namespace control_style {
constexpr std::uint32_t kTabStop = 1u << 0;  // Tab stops on the control
constexpr std::uint32_t kBorder = 1u << 1;
constexpr std::uint32_t kHScroll = 1u << 2;  // horizontal scroll bar
constexpr std::uint32_t kVScroll = 1u << 3;  // vertical scroll bar
constexpr std::uint32_t kPushButton = 1u << 4;
constexpr std::uint32_t kDefPushButton = 1u << 5;  // pressed by Enter
constexpr std::uint32_t kGroupBox = 1u << 6;
constexpr std::uint32_t kCentre = 1u << 7;  // text or caption centred
constexpr std::uint32_t kMultiLine = 1u << 8;
constexpr std::uint32_t kReadOnly = 1u << 9;
constexpr std::uint32_t kAutoHScroll = 1u << 10;  // lines are never wrapped
constexpr std::uint32_t kAutoVScroll = 1u << 11;
constexpr std::uint32_t kSmooth = 1u << 12;    // a progress bar without blocks
constexpr std::uint32_t kNoPrefix = 1u << 13;  // "&" shown as it stands
}  // namespace control_style

// Bits of a dialog window's style.
namespace window_style {
constexpr std::uint32_t kPopup = 1u << 0;
constexpr std::uint32_t kVisible = 1u << 1;
constexpr std::uint32_t kCaption = 1u << 2;
constexpr std::uint32_t kSysMenu = 1u << 3;      // system menu and close box
constexpr std::uint32_t kMinimizeBox = 1u << 4;  // no maximize box exists
constexpr std::uint32_t kModalFrame = 1u << 5;
constexpr std::uint32_t kSystemModal = 1u << 6;  // stays above other windows
constexpr std::uint32_t kAppWindow = 1u << 7;    // a window of its own in the taskbar
constexpr std::uint32_t kAcceptFiles = 1u << 8;  // files may be dropped on it
}  // namespace window_style

// The id of controls that no code addresses (static text, group boxes).
constexpr int kNoControlId = -1;

// A rectangle in dialog units, relative to the dialog's client area.
struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id = kNoControlId;
  std::string_view class_name;  // a registered control class
  std::string_view text;        // UTF-8
  std::uint32_t style = 0;      // control_style bits
  DialogRect rect;
};

struct DialogTemplate {
  std::string_view caption;  // UTF-8
  int width = 0;             // client size in dialog units
  int height = 0;
  std::string_view font_face;
  int font_points = 0;
  std::uint32_t style = 0;  // window_style bits
  // In creation order, which is also the Tab order.
  std::span<const ControlTemplate> controls;
};

}  // namespace quillet
