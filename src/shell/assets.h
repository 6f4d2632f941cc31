// The window document compiled into the program: every file of the built document,
// addressed by its path relative to the document's root ("index.html",
// "assets/index-1a2b.js", "fonts/licenses/OFL.txt").
//
// Threads: the table is constant data; any thread may read it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace lumara {

struct EmbeddedAsset {
  const char* path;            // relative, '/'-separated, no leading '/'
  const unsigned char* bytes;  // the file as it was at build time
  const unsigned int* size;    // points at the length emitted beside the bytes
  const char* mime;            // the Content-Type it is served with
};

// Every embedded file, sorted by path.
std::span<const EmbeddedAsset> embedded_assets();

// The file at `path`, or null.
const EmbeddedAsset* find_asset(std::string_view path);

}  // namespace lumara
