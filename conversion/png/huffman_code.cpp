#include "conversion/png/huffman_code.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace quillet {

namespace {

// No alphabet of deflate has more symbols than the 286 of literals and
// lengths, so no tree is deeper than that.
constexpr unsigned kMostSymbols = 288;

struct Leaf {
  std::uint32_t count;
  std::uint16_t symbol;
};

// How many codes of each length a Huffman tree over `leaves`, rarest
// first, gives: the two lightest nodes are joined until one is left. The
// nodes made by joining come out no lighter than each other, so a second
// queue of them in order stands in for a heap.
std::array<std::uint32_t, kMostSymbols> CodesPerLength(const std::vector<Leaf>& leaves) {
  const std::size_t count = leaves.size();
  std::vector<std::uint64_t> weight(2 * count);
  std::vector<std::size_t> parent(2 * count, 0);
  for (std::size_t i = 0; i < count; ++i) weight[i] = leaves[i].count;
  std::size_t next_leaf = 0;
  std::size_t next_joined = count;
  auto lightest = [&](std::size_t joined_end) {
    if (next_leaf < count && (next_joined == joined_end || weight[next_leaf] <= weight[next_joined])) {
      return next_leaf++;
    }
    return next_joined++;
  };
  for (std::size_t made = count; made < 2 * count - 1; ++made) {
    const std::size_t first = lightest(made);
    const std::size_t second = lightest(made);
    weight[made] = weight[first] + weight[second];
    parent[first] = parent[second] = made;
  }
  // The root is the last node made; each node lies one deeper than its
  // parent, which was made after it.
  std::vector<std::uint32_t> depth(2 * count - 1, 0);
  std::array<std::uint32_t, kMostSymbols> per_length{};
  for (std::size_t node = 2 * count - 1; node-- > 0;) {
    if (node != 2 * count - 2) depth[node] = depth[parent[node]] + 1;
    if (node < count) ++per_length[depth[node]];
  }
  return per_length;
}

// Folds the codes longer than `longest` into that length, then lengthens
// the deepest shorter codes until the lengths again describe a whole
// tree: each step takes one code of the longest length away and splits a
// shorter code into two one bit longer, which leaves one room less.
void LimitLengths(std::array<std::uint32_t, kMostSymbols>& per_length, unsigned longest) {
  for (unsigned length = longest + 1; length < kMostSymbols; ++length) {
    per_length[longest] += std::exchange(per_length[length], 0);
  }
  std::uint64_t room = 0;
  for (unsigned length = 1; length <= longest; ++length) room += std::uint64_t{per_length[length]} << (longest - length);
  for (; room > (std::uint64_t{1} << longest); --room) {
    --per_length[longest];
    for (unsigned length = longest - 1; length > 0; --length) {
      if (per_length[length] > 0) {
        --per_length[length];
        per_length[length + 1] += 2;
        break;
      }
    }
  }
}

}  // namespace

void HuffmanLengths(std::span<const std::uint32_t> counts, unsigned longest, std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), 0);
  std::vector<Leaf> leaves;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] > 0) leaves.push_back({counts[symbol], static_cast<std::uint16_t>(symbol)});
  }
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    lengths[leaves[0].symbol] = 1;
    return;
  }
  std::stable_sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.count < b.count; });
  std::array<std::uint32_t, kMostSymbols> per_length = CodesPerLength(leaves);
  LimitLengths(per_length, longest);
  // The rarest symbols take the longest codes.
  std::size_t leaf = 0;
  for (unsigned length = longest; length > 0; --length) {
    for (std::uint32_t i = 0; i < per_length[length]; ++i) lengths[leaves[leaf++].symbol] = static_cast<std::uint8_t>(length);
  }
}

void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
  std::array<std::uint16_t, 17> per_length{};
  for (const std::uint8_t length : lengths) ++per_length[length];
  per_length[0] = 0;
  std::array<std::uint16_t, 17> next{};
  std::uint32_t code = 0;
  for (unsigned length = 1; length < next.size(); ++length) {
    code = (code + per_length[length - 1]) << 1;
    next[length] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    std::uint32_t reversed = 0;
    if (length > 0) {
      const std::uint32_t forward = next[length]++;
      for (unsigned bit = 0; bit < length; ++bit) reversed |= ((forward >> bit) & 1u) << (length - 1 - bit);
    }
    codes[symbol] = static_cast<std::uint16_t>(reversed);
  }
}

}  // namespace quillet
