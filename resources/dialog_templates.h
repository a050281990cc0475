// Quillet's two dialogs as data: the window and every control with its id,
// window class, text, style and rectangle in dialog units. The Qt window
// lays its dialogs out from these tables; on Windows the system builds them
// from the templates in quillet.rc, and the Win32 window's layout test
// holds those, as compiled, against these tables. Plain C++ only: a
// Windows build includes it as well.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "resources/resources.h"

namespace quillet {

// Bits of a control's style.
namespace control_style {
constexpr std::uint32_t kTabStop = 1u << 0;  // Tab stops on the control
constexpr std::uint32_t kBorder = 1u << 1;
constexpr std::uint32_t kHScroll = 1u << 2;  // horizontal scroll bar
constexpr std::uint32_t kVScroll = 1u << 3;  // vertical scroll bar
constexpr std::uint32_t kDefPushButton = 1u << 4;  // pressed by Enter
constexpr std::uint32_t kGroupBox = 1u << 5;
constexpr std::uint32_t kCentre = 1u << 6;  // text or caption centred
constexpr std::uint32_t kMultiLine = 1u << 7;
constexpr std::uint32_t kReadOnly = 1u << 8;
constexpr std::uint32_t kAutoHScroll = 1u << 9;  // lines are never wrapped
constexpr std::uint32_t kAutoVScroll = 1u << 10;
constexpr std::uint32_t kSmooth = 1u << 11;    // a progress bar without blocks
constexpr std::uint32_t kNoPrefix = 1u << 12;  // "&" shown as it stands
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

// The window classes the templates use.
namespace control_class {
constexpr std::string_view kButton = "Button";  // push buttons and group boxes
constexpr std::string_view kStatic = "Static";
constexpr std::string_view kRichEdit = "RichEdit20W";
constexpr std::string_view kProgress = "msctls_progress32";
}  // namespace control_class

// A rectangle in dialog units, relative to the dialog's client area: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height.
struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id = resource_id::kNoControl;
  std::string_view class_name;  // a control_class name
  std::string_view text;        // UTF-8, "&&" for one "&"
  std::uint32_t style = 0;      // control_style bits
  DialogRect rect;
};

struct DialogTemplate {
  int id = 0;
  std::string_view caption;  // UTF-8
  int width = 0;             // client size in dialog units
  int height = 0;
  std::string_view font_face;
  int font_points = 0;
  std::uint32_t style = 0;  // window_style bits
  // In creation order, which is also the Tab order.
  std::span<const ControlTemplate> controls;
};

namespace dialog_template_data {

using namespace control_style;
using namespace window_style;

inline constexpr ControlTemplate kMainControls[] = {
    {resource_id::kEndButton, control_class::kButton, "End", kDefPushButton | kTabStop, {116, 150, 50, 14}},
    {resource_id::kNoControl, control_class::kButton, "Drag && Drop files here", kGroupBox | kCentre,
     {7, 2, 269, 32}},
    {resource_id::kLogBox, control_class::kRichEdit, "",
     kMultiLine | kReadOnly | kAutoHScroll | kAutoVScroll | kHScroll | kVScroll | kBorder | kTabStop,
     {7, 60, 269, 83}},
    {resource_id::kProgressBar, control_class::kProgress, "", kSmooth | kBorder, {7, 41, 269, 13}},
};

inline constexpr ControlTemplate kAboutControls[] = {
    {resource_id::kNoControl, control_class::kStatic, "Quillet", kNoPrefix, {7, 14, 114, 8}},
    {resource_id::kNoControl, control_class::kStatic, kAuthorCredit, 0, {7, 26, 114, 8}},
    {resource_id::kNoControl, control_class::kStatic,
     "Converts the html files of a game server's screen-capture add-on into the final image.", 0,
     {7, 41, 135, 25}},
    {resource_id::kEndButton, control_class::kButton, "OK", kDefPushButton | kTabStop, {92, 69, 50, 14}},
};

}  // namespace dialog_template_data

inline constexpr DialogTemplate kMainDialogTemplate = {
    resource_id::kMainDialog, "Quillet", 283, 169, "MS Shell Dlg", 8,
    window_style::kPopup | window_style::kVisible | window_style::kCaption | window_style::kSysMenu |
        window_style::kMinimizeBox | window_style::kModalFrame | window_style::kSystemModal |
        window_style::kAppWindow | window_style::kAcceptFiles,
    dialog_template_data::kMainControls};

inline constexpr DialogTemplate kAboutDialogTemplate = {
    resource_id::kAboutDialog, "Info", 149, 90, "MS Shell Dlg", 8,
    window_style::kPopup | window_style::kCaption | window_style::kSysMenu | window_style::kModalFrame,
    dialog_template_data::kAboutControls};

}  // namespace quillet
