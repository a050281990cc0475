/*
 * Only hands the About box's dialog id to the base class.
 */
#include "window/about_dlg.h"

#include "window/resources/resources.h"

namespace quillet {

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(resource_id::kAboutDialog, parent) {}

}  // namespace quillet
