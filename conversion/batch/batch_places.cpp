#include "conversion/batch/batch_places.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "conversion/html_file_conversion.h"

namespace quillet {

namespace fs = std::filesystem;

namespace {

// The system follows at most this many links in one path.
constexpr int kMostLinks = 40;

class Places {
 public:
  // The place of a file in its folder, the folder's own links followed.
  fs::path OfName(const fs::path& path) { return CanonicalFolder(path.parent_path()) / path.filename(); }

  // The place a page is read from: its own links followed as well, to
  // wherever they lead, even to a file that does not exist yet.
  fs::path OfPage(const fs::path& path) {
    fs::path place = OfName(path);
    for (int link = 0; link < kMostLinks; ++link) {
      std::error_code error;
      if (!fs::is_symlink(fs::symlink_status(place, error))) break;
      const fs::path target = fs::read_symlink(place, error);
      if (error) break;
      place = OfName(target.is_absolute() ? target : place.parent_path() / target);
    }
    return place;
  }

 private:
  // Pages of a batch mostly share a folder: each is resolved once.
  const fs::path& CanonicalFolder(const fs::path& folder) {
    auto [known, added] = folders_.try_emplace(folder.native());
    if (added) {
      std::error_code error;
      const fs::path from = folder.empty() ? fs::path(".") : folder;
      known->second = fs::weakly_canonical(from, error);
      if (error) known->second = fs::absolute(from, error).lexically_normal();
    }
    return known->second;
  }

  std::unordered_map<fs::path::string_type, fs::path> folders_;
};

}  // namespace

std::vector<bool> PagesThatWaitTheirTurn(const std::vector<std::string>& pages, OutputFormat format) {
  Places places;
  std::unordered_set<fs::path::string_type> read_before;
  std::unordered_set<fs::path::string_type> written_before;
  std::vector<bool> waits(pages.size(), false);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const fs::path::string_type read = places.OfPage(pages[i]).native();
    const fs::path::string_type written = places.OfName(OutputPathFor(pages[i], format)).native();
    waits[i] = written_before.contains(read) || read_before.contains(written) || written_before.contains(written);
    read_before.insert(read);
    written_before.insert(written);
  }
  return waits;
}

}  // namespace quillet
