#include "window_qt/about_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "window_qt/dialog_layout.h"
#include "resources/dialog_templates.h"

namespace quillet {

namespace {

QLabel* NewStatic(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(TemplateText(control.text));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const auto& controls = kAboutDialogTemplate.controls;
  // Created in the template's order, which is the Tab order.
  QLabel* name = NewStatic(controls[0], this);
  // The name's line has room for the version, which says what to report.
  name->setText(name->text() + ' ' + QApplication::applicationVersion());
  QLabel* credit = NewStatic(controls[1], this);
  QLabel* sentence = NewStatic(controls[2], this);
  auto* ok = new QPushButton(TemplateText(controls[3].text), this);
  ok->setDefault(true);
  QWidget* const placed[] = {name, credit, sentence, ok};
  LayOutDialog(*this, kAboutDialogTemplate, placed);
  KeepCentredOn(*this, [this] {
    return parentWidget() != nullptr ? parentWidget()->window()->frameGeometry() : screen()->availableGeometry();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

}  // namespace quillet
