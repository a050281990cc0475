// Where the conversions of a batch read and write, so that a page that is
// another page's output, or whose output is an earlier page, is converted
// only in its turn: reading a file that another conversion replaces must
// give what it gives when the batch runs one page after the other.
#pragma once

#include <string>
#include <vector>

#include "conversion/output_format.h"

namespace quillet {

// For each page: whether it must wait until every page before it is
// converted. It must when it reads what an earlier page writes (the page
// is, or links to, an earlier page's output, existing or not yet), when
// it writes what an earlier page reads, or when it writes where an
// earlier page writes. Places are compared after following the links in
// the folders and, for a page, the links in its own place; a link in an
// output's place is replaced, so it is not followed. Folders are compared
// by what the system knows them by, not by their paths, so that a folder
// mounted a second time elsewhere is the same folder.
std::vector<bool> PagesThatWaitTheirTurn(const std::vector<std::string>& pages, OutputFormat format);

}  // namespace quillet
