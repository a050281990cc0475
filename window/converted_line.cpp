#include "window/converted_line.h"

namespace quillet {

namespace {

// Must match the report the batch writes, letter for letter.
constexpr QStringView kConvertedPrefix = u"Converted HTML-file successfully to ";
constexpr QStringView kConvertedEnd = u".";

}  // namespace

std::optional<QString> ConvertedFileOf(QStringView line) {
  if (!line.startsWith(kConvertedPrefix) || !line.endsWith(kConvertedEnd)) return std::nullopt;
  const QStringView path = line.sliced(kConvertedPrefix.size()).chopped(kConvertedEnd.size());
  if (path.isEmpty()) return std::nullopt;
  return path.toString();
}

}  // namespace quillet
