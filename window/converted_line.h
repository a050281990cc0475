// Which file a line of the log box names as converted. A batch reports
// each converted page with the line
//   Converted HTML-file successfully to PATH.
// and that line is the only place the window names the file it wrote.
#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace quillet {

// PATH exactly as written in `line` (spaces and dots included; only the one
// "." that ends the line is dropped), or nothing when `line` is any other
// line of the report.
std::optional<QString> ConvertedFileOf(QStringView line);

}  // namespace quillet
