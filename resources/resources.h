// Ids of Quillet's resources, controls and commands, the strings of the
// string table, and the credit line that the About box and the welcome
// text share.
#pragma once

#include <string_view>

namespace quillet::resource_id {

constexpr int kAboutDialog = 100;
constexpr int kAboutMenuText = 101;  // the About entry of the system menu
constexpr int kMainDialog = 102;
constexpr int kPngMenuText = 103;     // the PNG entry of the system menu
constexpr int kCopyReportText = 104;  // the entry of the log's context menu
constexpr int kAppIcon = 128;

constexpr int kEndButton = 1;  // the dialogs' OK button
constexpr int kLogBox = 1000;
constexpr int kProgressBar = 1003;
// Controls that no code addresses (static text, group boxes).
constexpr int kNoControl = -1;

// The system-menu commands of the About and the PNG entry; the system
// keeps the low four bits of a command for itself.
constexpr unsigned kAboutCommand = 0x10;
constexpr unsigned kPngCommand = 0x20;
// The command of the log's context menu.
constexpr unsigned kCopyReportCommand = 2000;

}  // namespace quillet::resource_id

namespace quillet {

// String 101, UTF-8.
inline constexpr std::string_view kAboutMenuText = "&Info \xc3\xbc" "ber Quillet...";
// String 103, a check entry: PNG files instead of bitmaps.
inline constexpr std::string_view kPngMenuText = "&PNG statt BMP schreiben";
// String 104.
inline constexpr std::string_view kCopyReportMenuText = "&Copy the whole report";

inline constexpr std::string_view kAuthorCredit = "By the Quillet developers";

}  // namespace quillet
