// The rich edit control: a multi-line text box, here read-only and
// unwrapped, that reports its line count and scrolls by lines.
#pragma once

#include <QPlainTextEdit>

namespace quillet {

// The class name of the rich edit control in dialog templates.
inline constexpr const char* kRichEditClassName = "RichEdit20A";

// Registers the rich edit class, so that dialog templates can use it.
void LoadRichEdit20();

class RichEditBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit RichEditBox(QWidget* parent = nullptr);

  // The number of lines of the text, one per line feed plus one.
  int GetLineCount() const;
  // Scrolls the view down by `lines` and right by `chars` characters;
  // negative numbers scroll up or left. The last line can be scrolled up
  // to the top of the box.
  void LineScroll(int lines, int chars = 0);
};

}  // namespace quillet
