// Quillet's dialogs, strings and icon. Every rectangle is in dialog units;
// controls stand in creation order, which is the Tab order.
#include <QString>

#include "window/framework/progress_ctrl.h"
#include "window/framework/resource_module.h"
#include "window/framework/rich_edit.h"
#include "window/resources/resources.h"

// The icon files are compiled into this library; nothing refers to them by
// symbol, so they are registered by hand before the first use.
static void RegisterIconFiles() { Q_INIT_RESOURCE(quillet); }

namespace quillet {

namespace {

using namespace control_style;
using namespace window_style;

constexpr ControlTemplate kMainControls[] = {
    {resource_id::kEndButton, "Button", "End", kDefPushButton | kTabStop, {116, 150, 50, 14}},
    {kNoControlId, "Button", "Drag && Drop files here", kGroupBox | kCentre, {7, 2, 269, 32}},
    {resource_id::kLogBox, kRichEditClassName, "",
     kMultiLine | kReadOnly | kAutoHScroll | kAutoVScroll | kHScroll | kVScroll | kBorder | kTabStop,
     {7, 60, 269, 83}},
    {resource_id::kProgressBar, kProgressClassName, "", kSmooth | kBorder, {7, 41, 269, 13}},
};

constexpr DialogTemplate kMainDialog = {
    "Quillet", 283, 169, "MS Shell Dlg", 8,
    kPopup | kVisible | kCaption | kSysMenu | kMinimizeBox | kModalFrame | kSystemModal | kAppWindow |
        kAcceptFiles,
    kMainControls};

constexpr ControlTemplate kAboutControls[] = {
    {kNoControlId, "Static", "Quillet", kNoPrefix, {7, 14, 114, 8}},
    {kNoControlId, "Static", kAuthorCredit, 0, {7, 26, 114, 8}},
    {kNoControlId, "Static",
     "Converts the html files of a game server's screen-capture add-on into the final image.", 0,
     {7, 41, 135, 25}},
    {resource_id::kEndButton, "Button", "OK", kDefPushButton | kTabStop, {92, 69, 50, 14}},
};

constexpr DialogTemplate kAboutDialog = {
    "Info", 149, 90, "MS Shell Dlg", 8, kPopup | kCaption | kSysMenu | kModalFrame, kAboutControls};

ResourceModule BuildProgramResources() {
  RegisterIconFiles();
  ResourceModule module;
  module.dialogs = {{resource_id::kMainDialog, &kMainDialog}, {resource_id::kAboutDialog, &kAboutDialog}};
  module.strings = {{resource_id::kAboutMenuText, QStringLiteral("&Info \u00fcber Quillet...")}};
  module.icons = {{resource_id::kAppIcon,
                   {QStringLiteral(":/icons/quillet-16.png"), QStringLiteral(":/icons/quillet-32.png"),
                    QStringLiteral(":/icons/quillet-48.png")}}};
  return module;
}

}  // namespace

const ResourceModule& ProgramResources() {
  static const ResourceModule module = BuildProgramResources();
  return module;
}

}  // namespace quillet
