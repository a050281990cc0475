// Deterministic capture pages for the benchmarks: a screen-like picture
// (flat areas, gradients and noise) in any colour mode, packed or not, and
// a photograph-like one (smooth shading and fine grain, no two neighbours
// quite alike) for the PNG road.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/page/capture_page.h"

namespace quillet::bench {

// The data section of a width x height picture in `mode`, before packing.
std::vector<std::uint8_t> PictureData(ColourMode mode, std::uint32_t width, std::uint32_t height);

// Packs `sequence` into runs the way the converter expands them.
std::vector<std::uint8_t> PackRuns(const std::vector<std::uint8_t>& sequence);

// The whole page text, one value per line ended by a line feed, or by
// CR LF when `crlf` is set.
std::string CapturePage(ColourMode mode, bool packed, std::uint32_t width, std::uint32_t height, bool crlf = false);

// The same picture as the Direct page, as a plain-text PPM (P3), top row
// first and red, green, blue: the input general image tools take.
std::string PlainPpm(std::uint32_t width, std::uint32_t height);

// A Direct page, and the same picture as a plain PPM, of smooth shading
// with a little grain: what a capture of a rendered landscape or a
// photograph on screen holds, where a PNG can only shrink by predicting
// each pixel from its neighbours.
std::string PhotographPage(std::uint32_t width, std::uint32_t height);
std::string PhotographPpm(std::uint32_t width, std::uint32_t height);

// A packed Grey2 page whose `triples` runs each expand to 257 bytes.
std::string RunBombPage(std::size_t triples);

// A Chroma420 page 4294967295 pixels wide and two rows tall, of
// `values` single pseudo-random digits: its even row never ends, so all
// of its data is chroma the odd row would need.
std::string EndlessChromaRowPage(std::size_t values);

}  // namespace quillet::bench
