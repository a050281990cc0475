// Ids of Quillet's resources and controls, string 101, and the credit line
// that the About box and the welcome text share.
#pragma once

#include <string_view>

namespace quillet::resource_id {

constexpr int kAboutDialog = 100;
constexpr int kAboutMenuText = 101;  // the About entry of the system menu
constexpr int kMainDialog = 102;
constexpr int kAppIcon = 128;

constexpr int kEndButton = 1;  // the dialogs' OK button
constexpr int kLogBox = 1000;
constexpr int kProgressBar = 1003;
// Controls that no code addresses (static text, group boxes).
constexpr int kNoControl = -1;

// The system-menu command of the About entry.
constexpr unsigned kAboutCommand = 0x10;

}  // namespace quillet::resource_id

namespace quillet {

// String 101, UTF-8.
inline constexpr std::string_view kAboutMenuText = "&Info \xc3\xbc" "ber Quillet...";

inline constexpr std::string_view kAuthorCredit = "By the Quillet developers";

}  // namespace quillet
