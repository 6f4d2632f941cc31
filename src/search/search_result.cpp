/*
 * Turns a SearchResult into ordered JSON, so keys come out in the order they are assigned: each
 * hit becomes an object with its marks, and each correction a from/to object.
 */
#include "search/search_result.h"

namespace lumara {

nlohmann::ordered_json to_json(const SearchResult& result) {
  auto hits = nlohmann::ordered_json::array();
  for (const auto& hit : result.hits) {
    nlohmann::ordered_json row;
    row["surah"] = hit.surah;
    row["ayah"] = hit.ayah;
    row["page"] = hit.page;
    row["arabic"] = hit.arabic;
    row["translation"] = hit.translation;
    auto marks = nlohmann::ordered_json::array();
    // A braced pair of two numbers becomes a two-element JSON array [start, end], not an object.
    for (const auto& mark : hit.arabic_marks) marks.push_back({mark.start, mark.end});
    row["arabic_marks"] = std::move(marks);
    hits.push_back(std::move(row));
  }
  auto corrections = nlohmann::ordered_json::array();
  for (const auto& correction : result.corrections) {
    nlohmann::ordered_json row;
    row["from"] = correction.from;
    row["to"] = correction.to;
    corrections.push_back(std::move(row));
  }
  nlohmann::ordered_json out;
  out["hits"] = std::move(hits);
  out["all_words"] = result.all_words;
  out["corrections"] = std::move(corrections);
  // The count of every matching ayah, not the size of this page of hits.
  out["total"] = result.total;
  out["truncated"] = result.truncated;
  return out;
}

}  // namespace lumara
