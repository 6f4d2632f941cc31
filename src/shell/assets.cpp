/*
 * Finds a file of the embedded window document by binary search over the build's table, which
 * works only because the table is in path order.
 */
#include "shell/assets.h"

#include <algorithm>
#include <cstring>

// Written by the build (see CMakeLists.txt): the table in path order.
extern "C" const lumara::EmbeddedAsset lumara_window_assets[];
extern "C" const std::size_t lumara_window_asset_count;

namespace lumara {

std::span<const EmbeddedAsset> embedded_assets() {
  return {lumara_window_assets, lumara_window_asset_count};
}

const EmbeddedAsset* find_asset(std::string_view path) {
  const auto table = embedded_assets();
  const auto found = std::lower_bound(
      table.begin(), table.end(), path,
      [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  // lower_bound gives the first entry whose path is not below `path`, so a missing path lands on
  // its next neighbour; only an exact match is returned.
  if (found == table.end() || found->path != path) return nullptr;
  return &*found;
}

}  // namespace lumara
