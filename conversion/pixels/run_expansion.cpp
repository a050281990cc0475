#include "conversion/pixels/run_expansion.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "conversion/pixels/token_blocks.h"

namespace quillet {

namespace {

constexpr std::size_t kTokenBlock = 64;

// Bit i: block[i] equals block[i - 1], sixteen bytes at a time where the
// processor can compare them so.
std::uint64_t RepeatsOf64(const std::uint8_t* block) {
  std::uint64_t repeats = 0;
#if defined(__SSE2__) || defined(_M_X64)
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part - 1));
    const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, before)));
    repeats |= std::uint64_t{equal} << (16 * part);
  }
#else
  for (std::size_t i = 0; i < 64; ++i) repeats |= std::uint64_t{block[i] == block[i - 1]} << i;
#endif
  return repeats;
}

// Finds the pairs of a piece: the bytes that equal the byte before them,
// 64 at a time.
class RepeatFinder {
 public:
  explicit RepeatFinder(std::span<const std::uint8_t> data) : data_(data) {}

  // The index of the first byte from `from` on (from >= 1) that equals
  // the byte before it, or data.size() when none does.
  std::size_t Next(std::size_t from) {
    const std::size_t size = data_.size();
    while (from < size) {
      if (from >= block_ + kBlock) {
        if (from + kBlock > size) return NextOneByOne(from);
        block_ = from;
        repeats_ = RepeatsOf64(data_.data() + from);
      }
      const std::uint64_t ahead = repeats_ >> (from - block_);
      if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
      from = block_ + kBlock;
    }
    return size;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  std::size_t NextOneByOne(std::size_t from) const {
    for (; from < data_.size(); ++from) {
      if (data_[from] == data_[from - 1]) return from;
    }
    return data_.size();
  }

  std::span<const std::uint8_t> data_;
  // The mask of the 64 bytes from block_ on; asked from byte 1 on, the
  // first question makes one.
  std::size_t block_ = 1 - kBlock;
  std::uint64_t repeats_ = 0;
};

// A piece's expansion, gathered here and handed on to the sequence in
// pieces large enough that it passes them to its writer without copying
// them. Stretches and runs are mostly a few bytes long: each is written in
// whole 16-byte steps, and the bytes beyond it are scratch, overwritten by
// what comes next.
class GatheredExpansion {
 public:
  explicit GatheredExpansion(ByteSequence& sequence) : sequence_(sequence) {}
  GatheredExpansion(const GatheredExpansion&) = delete;
  GatheredExpansion& operator=(const GatheredExpansion&) = delete;

  // Appends the `count` bytes from `from` on; 16-byte steps read up to 63
  // bytes past them where those are still before `readable_end`.
  void Stretch(const std::uint8_t* from, std::size_t count, const std::uint8_t* readable_end) {
    if (count > kLongStretch) {
      HandOn();
      sequence_.Append(std::span(from, count));
      return;
    }
    MakeRoom();
    std::uint8_t* to = bytes_ + filled_;
    if (static_cast<std::size_t>(readable_end - from) >= std::max(count, kShortCopy)) {
      CopyShort(from, count, to);
    } else {
      std::memcpy(to, from, count);
    }
    filled_ += count;
  }
  // Appends `copies` (at most 257) copies of `byte`.
  void Copies(std::uint8_t byte, std::size_t copies) {
    MakeRoom();
    std::uint8_t* to = bytes_ + filled_;
    for (std::size_t done = 0; done < copies; done += kStep) std::memset(to + done, byte, kStep);
    filled_ += copies;
  }
  // Runs that follow one another, as a screen's packed rows mostly hold
  // them: a pair starting at the fresh byte and a count, five to sixteen
  // bytes, each of sixteen copies at most, take one load and a store each,
  // and no branch of their own. Returns the bytes of `data` they took from
  // `at` on; none where the next fifteen are not five such runs.
  std::size_t FiveShortRuns(const std::uint8_t* data, std::size_t at, std::size_t size) {
    if (size - at < 16) return 0;
    MakeRoom();
    std::uint8_t* const after = FiveShortRunsAt(data + at, bytes_ + filled_);
    if (after == nullptr) return 0;
    filled_ = static_cast<std::size_t>(after - bytes_);
    return 15;
  }
  // Tokens one after another, each a stretch up to and including a pair,
  // then the pair's count, from the fresh byte at `at` on, while the 64
  // bytes after each token's fresh byte hold a pair and the piece has 128
  // more bytes to read from. The pairs come from one comparison of 64
  // bytes for as many tokens as lie in them; the next byte's place is a
  // local, not `filled_`, for the whole loop. Returns where it stopped:
  // `at` itself where the bytes there hold no pair.
  std::size_t TokensWhilePairsAhead(const std::uint8_t* data, std::size_t at, std::size_t size) {
    if (size < kTokensReach) return at;
    const std::size_t last_start = size - kTokensReach;
    std::uint8_t* to = bytes_ + filled_;
    while (at <= last_start) {
      // Bit i: byte at + 1 + i ends a pair; one ending at bit 63 would make
      // a stretch longer than four steps, and is left to the caller.
      std::uint64_t pairs = RepeatsOf64(data + at + 1) & ~(1ull << 63);
      if (pairs == 0) break;
      if (static_cast<std::size_t>(to - bytes_) > kGathered) {
        filled_ = static_cast<std::size_t>(to - bytes_);
        HandOn();
        to = bytes_;
      }
      // Each token takes three bytes at least: up to 22 lie in the 64.
      do {
        const auto ends_at = static_cast<unsigned>(std::countr_zero(pairs));
        if (ends_at == 0) {
          if (std::uint8_t* const after = FiveShortRunsAt(data + at, to)) {
            to = after;
            at += 15;
            pairs >>= 15;
            continue;
          }
        }
        const std::uint8_t* const stretch = data + at;
        CopyStep(stretch, to);
        if (ends_at >= kStep - 1) CopyThreeSteps(stretch + kStep, to + kStep);
        to += ends_at + 2;
        const std::uint8_t copies = stretch[ends_at + 2];
        const std::uint8_t byte = stretch[ends_at + 1];
        for (std::size_t done = 0; done < copies; done += kStep) std::memset(to + done, byte, kStep);
        to += copies;
        at += ends_at + 3;
        pairs = (pairs >> ends_at) >> 3;
      } while (pairs != 0 && at <= last_start);
    }
    filled_ = static_cast<std::size_t>(to - bytes_);
    return at;
  }
  // Whole blocks of 64 bytes (ExpandTokenBlock) from `at` on, whose first
  // byte is as `role_after` says and the byte before it readable, while the piece
  // has 64 bytes more. Returns where they end, `role_after` then that
  // byte's.
#if QUILLET_EXPANDS_TOKEN_BLOCKS
  __attribute__((target("avx2,popcnt,bmi"))) std::size_t TokenBlocks(const std::uint8_t* data, std::size_t at,
                                                                     std::size_t size, ExpansionState& role_after) {
    // A local, not the caller's: each store of bytes, which may write
    // anywhere, would have it loaded again.
    ExpansionState role = role_after;
    std::uint8_t* to = bytes_ + filled_;
    while (size - at >= kTokenBlock) {
      if (static_cast<std::size_t>(to - bytes_) > kGathered) {
        filled_ = static_cast<std::size_t>(to - bytes_);
        HandOn();
        to = bytes_;
      }
      // Runs with copies one after another, as screens have them, go five
      // at a time where a block ended before a fresh byte; a block takes
      // those without copies faster.
      if (role == ExpansionState::Fresh && data[at + 1] == data[at] && data[at + 2] != 0) {
        if (std::uint8_t* const after = FiveShortRunsAt(data + at, to)) {
          to = after;
          at += 15;
          continue;
        }
      }
      const ExpandedBlock expanded = ExpandTokenBlock(data + at, role, to);
      to = expanded.to;
      role = expanded.next;
      at += kTokenBlock;
    }
    filled_ = static_cast<std::size_t>(to - bytes_);
    role_after = role;
    return at;
  }
#else
  std::size_t TokenBlocks(const std::uint8_t*, std::size_t at, std::size_t, ExpansionState&) { return at; }
#endif
  // Hands on what is gathered; the piece's last bytes go this way.
  void HandOn() {
    if (filled_ != 0) sequence_.Append(std::span(bytes_, filled_));
    filled_ = 0;
  }

 private:
  static constexpr std::size_t kStep = 16;
  static constexpr std::size_t kLongStretch = 512;
  static constexpr std::size_t kShortCopy = 4 * kStep;
  static constexpr std::size_t kGathered = 8192;
  // The bytes from a token's fresh byte on that TokensWhilePairsAhead may
  // read: its 64 compared bytes and the byte before them, and a stretch
  // copied in four steps from each token's start among them.
  static constexpr std::size_t kTokensReach = 128;
  // Room for what is written once more than kGathered bytes are held: the
  // longest stretch gathered, or a run in whole steps; or the tokens of 64
  // compared bytes, at most 22 counts of 255 and stretches of 66 bytes in
  // all, and the steps beyond the last; a block of 64 bytes holds no more.
  static constexpr std::size_t kSpare = 22 * 255 + 66 + 4 * kStep;

  // The five runs of FiveShortRuns from the sixteen bytes at `from`,
  // written at `to`; the new end, or nullptr where they are not five such
  // runs.
  static std::uint8_t* FiveShortRunsAt(const std::uint8_t* from, std::uint8_t* to) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // Bit i: byte i equals byte i + 1; and byte i is 14 or less.
    const auto pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_srli_si128(bytes, 1))));
    const auto short_counts = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(kStep - 2)), bytes)));
    constexpr unsigned kPairStarts = 0b001001001001001, kCounts = kPairStarts << 2;
    if ((pairs & kPairStarts) != kPairStarts || (short_counts & kCounts) != kCounts) return nullptr;
    const auto run = [&](int first) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi8(static_cast<char>(from[first])));
      to += from[first + 2] + std::size_t{2};
    };
    run(0);
    run(3);
    run(6);
    run(9);
    run(12);
    return to;
#else
    static_cast<void>(from);
    static_cast<void>(to);
    return nullptr;
#endif
  }

  // One step, or four, the rest by the library. Between the pairs of a
  // screen's rows stretches are mostly a step or less; between those of a
  // photograph's they come in all lengths, and a branch on each further
  // step would guess wrong for many of them: three steps cost less than
  // one wrong guess. (A loop of steps the compiler would see as one copy
  // and call the library for every time.)
  static void CopyShort(const std::uint8_t* from, std::size_t count, std::uint8_t* to) {
    CopyStep(from, to);
    if (count <= kStep) return;
    CopyThreeSteps(from + kStep, to + kStep);
    if (count > 4 * kStep) std::memcpy(to + 4 * kStep, from + 4 * kStep, count - 4 * kStep);
  }
  static void CopyThreeSteps(const std::uint8_t* from, std::uint8_t* to) {
    CopyStep(from, to);
    CopyStep(from + kStep, to + kStep);
    CopyStep(from + 2 * kStep, to + 2 * kStep);
  }
  static void CopyStep(const std::uint8_t* from, std::uint8_t* to) {
#if defined(__SSE2__) || defined(_M_X64)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    std::memcpy(to, from, kStep);
#endif
  }

  void MakeRoom() {
    if (filled_ > kGathered) HandOn();
  }

  ByteSequence& sequence_;
  std::size_t filled_ = 0;
  std::uint8_t bytes_[kGathered + kSpare];
};

// Where the last byte before `at` left a run unfinished: a pair's second
// byte, or the count after a pair.
void FinishWhatWasBegun(std::span<const std::uint8_t> buffer, std::size_t& at, RunExpansion& expansion,
                        ByteSequence& sequence) {
  if (expansion.state == ExpansionState::Normal && at < buffer.size() && buffer[at] == expansion.last) {
    sequence.Append(buffer[at++]);
    expansion.state = ExpansionState::Count;
  }
  if (expansion.state == ExpansionState::Count && at < buffer.size()) {
    sequence.AppendCopies(expansion.last, buffer[at++]);
    expansion.state = ExpansionState::Fresh;
  }
}

}  // namespace

// Between pairs the bytes are taken as they stand: each stretch from a
// byte that starts afresh up to and including the next pair is appended at
// once, then the pair's copies. On x86-64 it is built twice, also for the
// processors with AVX2 and the bit instructions that came with it, and the
// loader picks the one the processor can run: the same steps then take
// three-operand instructions and one-instruction broadcasts of a run's
// byte, and whole blocks of 64 bytes are expanded at once.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence,
                RunTokens tokens) {
  const std::size_t size = buffer.size();
  std::size_t at = 0;
  // The piece's first bytes may finish what the last piece began.
  FinishWhatWasBegun(buffer, at, expansion, sequence);
  // From here on buffer[at] is compared with nothing before it.
  const std::uint8_t* const end = buffer.data() + size;
  GatheredExpansion gathered(sequence);
  RepeatFinder repeats(buffer);
  const bool in_blocks = tokens == RunTokens::AsTheProcessorAllows && ProcessorExpandsTokenBlocks();
  while (at < size) {
    // Blocks run to the piece's last 64 bytes; the tokens the last block
    // left unfinished are finished as a new piece's first bytes would be.
    if (in_blocks && at != 0 && size - at >= kTokenBlock) {
      expansion.state = ExpansionState::Fresh;
      at = gathered.TokenBlocks(buffer.data(), at, size, expansion.state);
      gathered.HandOn();
      expansion.last = buffer[at - 1];
      FinishWhatWasBegun(buffer, at, expansion, sequence);
      continue;
    }
    if (!in_blocks) {
      if (const std::size_t after = gathered.TokensWhilePairsAhead(buffer.data(), at, size); after != at) {
        expansion.state = ExpansionState::Fresh;
        at = after;
        continue;
      }
    }
    // A pair that starts at the fresh byte, as where runs follow one
    // another, is one run with its copies.
    if (size - at > 2 && buffer[at + 1] == buffer[at]) {
      if (const std::size_t taken = gathered.FiveShortRuns(buffer.data(), at, size); taken != 0) {
        expansion.state = ExpansionState::Fresh;
        at += taken;
        continue;
      }
      gathered.Copies(buffer[at], buffer[at + 2] + std::size_t{2});
      expansion.state = ExpansionState::Fresh;
      at += 3;
      continue;
    }
    const std::size_t repeat = repeats.Next(at + 1);
    if (repeat == size) {
      gathered.Stretch(buffer.data() + at, size - at, end);
      expansion.state = ExpansionState::Normal;
      expansion.last = buffer[size - 1];
      break;
    }
    if (repeat + 1 == size) {
      gathered.Stretch(buffer.data() + at, repeat + 1 - at, end);
      expansion.last = buffer[repeat];
      expansion.state = ExpansionState::Count;
      break;
    }
    gathered.Stretch(buffer.data() + at, repeat + 1 - at, end);
    gathered.Copies(buffer[repeat], buffer[repeat + 1]);
    expansion.state = ExpansionState::Fresh;
    at = repeat + 2;
  }
  gathered.HandOn();
}

void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence) { sequence.Append(buffer); }

}  // namespace quillet
