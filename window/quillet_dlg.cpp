/*
 * Sets up the main dialog and handles its system menu, painting and icon. The constructor loads
 * the icon and rich edit support; OnInitDialog then prepares the window and finally sends the
 * welcome text through m_logText to the log box.
 */
#include "window/quillet_dlg.h"

#include <QPainter>

#include "window/about_dlg.h"
#include "window/framework/resource_module.h"
#include "window/framework/rich_edit.h"
#include "window/resources/resources.h"

namespace quillet {

namespace {

QString WelcomeText() {
  return QStringLiteral(
             "Drag & Drop some files onto the window to convert them!                   \n"
             "The converted files are saved in the same folder as the input files and\n"
             "they have thesame name.\n\n") +
         QString::fromUtf8(kAuthorCredit.data(), static_cast<qsizetype>(kAuthorCredit.size()));
}

}  // namespace

CQuilletDlg::CQuilletDlg(QWidget* parent)
    : CDialog(resource_id::kMainDialog, parent),
      m_hIcon(CurrentResources().LoadIcon(resource_id::kAppIcon)) {
  LoadRichEdit20();
}

bool CQuilletDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  AddAboutEntry();
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  DragAcceptFiles();
  ConnectLogDoubleClick();
  m_logText = WelcomeText();
  // False copies members to controls by way of DoDataExchange, so m_logText has to be filled
  // first.
  UpdateData(false);
  return true;
}

void CQuilletDlg::AddAboutEntry() {
  SystemMenu* menu = GetSystemMenu();
  // Both checks precede the first append, so a missing text leaves no lone separator behind.
  if (menu == nullptr) return;
  const QString text = CurrentResources().LoadString(resource_id::kAboutMenuText);
  if (text.isEmpty()) return;
  menu->AppendSeparator();
  menu->AppendItem(resource_id::kAboutCommand, text);
}

void CQuilletDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, resource_id::kLogBox, m_logText);
  DDX_Control(dx, resource_id::kProgressBar, m_progress);
}

void CQuilletDlg::OnSysCommand(unsigned id, long long param) {
  // The system may use the low four bits itself, so they are masked off: 0x0013 counts as 0x0010.
  if ((id & 0xFFF0) != resource_id::kAboutCommand) {
    CDialog::OnSysCommand(id, param);
    return;
  }
  CAboutDlg about(this);
  about.DoModal();
}

void CQuilletDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  QPainter dc(this);
  // The background under the icon is erased as for any minimized window.
  dc.fillRect(rect(), palette().window());
  const QSize icon = SystemIconSize();
  // The added 1 rounds an odd gap up: width 37 and icon 32 give (5 + 1) / 2 = 3.
  const int x = (width() - icon.width() + 1) / 2;
  const int y = (height() - icon.height() + 1) / 2;
  dc.drawPixmap(x, y, m_hIcon.pixmap(icon));
}

QIcon CQuilletDlg::OnQueryDragIcon() const { return m_hIcon; }

// Null when the item found is not a RichEditBox.
RichEditBox* CQuilletDlg::LogBox() const {
  return qobject_cast<RichEditBox*>(GetDlgItem(resource_id::kLogBox));
}

}  // namespace quillet
