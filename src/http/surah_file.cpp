// Per-surah files: streamed to the partial file chunk by chunk, resumed from its size,
// hashed on the way, never held whole in memory.
#include <charconv>
#include <span>
#include <system_error>

#include "http/fetch.h"
#include "http/file_io.h"
#include "http/transfer.h"
#include "util/sha256.h"

namespace lumara {
namespace {

// How much of a finished file is read to check that it is MP3 audio.
constexpr size_t kSniffBytes = 4096;
constexpr size_t kMinAudioBytes = 128;

// An unsigned decimal with an optional leading "+", the whole text.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct ContentRange {
  std::uint64_t start = 0;
  std::uint64_t total = 0;
};

// "bytes {start}-{end}/{total}": the start and the total.
std::optional<ContentRange> parse_content_range(std::string_view value) {
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const size_t dash = value.substr(0, slash).find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto start = parse_unsigned(value.substr(0, dash));
  auto total = parse_unsigned(value.substr(slash + 1));
  if (!start || !total) return std::nullopt;
  return ContentRange{*start, *total};
}

class FileSink final : public BodySink {
 public:
  FileSink(const std::string& url, const std::filesystem::path& part, std::uint64_t resume_from,
           FetchProgress* progress)
      : url_(url), part_(part), resume_from_(resume_from), progress_(progress) {}

  std::optional<CoreError> on_head(const ResponseHead& head) override {
    switch (head.status) {
      case 200:
        return start_fresh(head);
      case 206:
        return continue_partial(head);
      case 416:
        return confirm_complete(head);
      default:
        return http_status(head.status);
    }
  }

  std::optional<CoreError> on_chunk(std::string_view chunk) override {
    if (complete_) return std::nullopt;  // the body of a 416 says nothing we need
    received_ += chunk.size();
    if (received_ > expected_) return CoreError::coded(ErrorCode::TooLarge, url_);
    if (auto written = file_->write(chunk); !written) return written.error();
    digest_->update(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
    if (progress_ != nullptr) progress_->add_bytes(chunk.size());
    return std::nullopt;
  }

  // Closes the partial file (in every case); then whether the body was as long as announced.
  Result<void> finish(bool transfer_ok) {
    auto closed = file_ ? file_->close() : Result<void>{};
    if (!transfer_ok) return {};
    if (!closed) return closed;
    if (!complete_ && received_ != expected_) {
      return fail(CoreError::download(url_ + ": " + std::to_string(received_) + " of " +
                                      std::to_string(expected_) + " bytes"));
    }
    return {};
  }

  std::string digest_hex() { return digest_->hex(); }

 private:
  CoreError http_status(long status) const {
    return CoreError::download(url_ + ": HTTP " + std::to_string(status));
  }

  std::optional<CoreError> check_total(std::uint64_t total) {
    if (total > kSurahFileCap) return CoreError::coded(ErrorCode::TooLarge, url_);
    expected_ = total;
    return std::nullopt;
  }

  // 200: the whole file from the start. The length is checked before the partial file is
  // truncated, so that an answer this code cannot use does not cost what was fetched.
  std::optional<CoreError> start_fresh(const ResponseHead& head) {
    if (!head.content_length) return CoreError::download(url_ + ": no Content-Length");
    if (auto error = check_total(*head.content_length)) return error;
    auto file = OutputFile::open(part_, false);
    if (!file) return file.error();
    file_ = std::move(*file);
    digest_.emplace();
    received_ = 0;
    return std::nullopt;
  }

  // 206: the rest of the file, appended after what the partial file holds.
  std::optional<CoreError> continue_partial(const ResponseHead& head) {
    auto range = head.content_range ? parse_content_range(*head.content_range) : std::nullopt;
    if (!range) return CoreError::download(url_ + ": bad Content-Range");
    if (range->start != resume_from_) {
      return CoreError::download(url_ + ": range starts at " + std::to_string(range->start) +
                                 ", not " + std::to_string(resume_from_));
    }
    if (auto error = check_total(range->total)) return error;
    auto file = OutputFile::open(part_, true);
    if (!file) return file.error();
    file_ = std::move(*file);
    digest_.emplace();
    if (resume_from_ > 0) {
      if (auto hashed = hash_file(part_, *digest_); !hashed) return hashed.error();
    }
    received_ = resume_from_;
    return std::nullopt;
  }

  // 416: either the partial file is already whole, or it is of no use and goes.
  std::optional<CoreError> confirm_complete(const ResponseHead& head) {
    if (head.content_range == "bytes */" + std::to_string(resume_from_)) {
      digest_.emplace();
      if (auto hashed = hash_file(part_, *digest_); !hashed) return hashed.error();
      complete_ = true;
      return std::nullopt;
    }
    if (auto removed = remove_file(part_); !removed) return removed.error();
    return http_status(416);
  }

  const std::string& url_;
  const std::filesystem::path& part_;
  std::uint64_t resume_from_;
  FetchProgress* progress_;
  std::optional<OutputFile> file_;
  std::optional<Sha256> digest_;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
  bool complete_ = false;
};

// The size of the partial file, 0 when there is none.
Result<std::uint64_t> resume_offset(const std::filesystem::path& part) {
  std::error_code ec;
  const auto status = std::filesystem::status(part, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail(CoreError::io(part.string() + ": " + ec.message()));
  }
  if (!std::filesystem::is_regular_file(status)) return 0;
  const auto size = std::filesystem::file_size(part, ec);
  if (ec) return fail(CoreError::io(part.string() + ": " + ec.message()));
  return size;
}

}  // namespace

Result<std::string> fetch_surah_file(const HttpClient& client, const std::string& url,
                                     const std::filesystem::path& final_path, std::uint64_t ayat,
                                     const JobLinks& links) {
  const std::filesystem::path part = partial_path(final_path);
  auto offset = resume_offset(part);
  if (!offset) return fail(offset.error());

  FileSink sink(url, part, *offset, links.progress);
  auto transferred = perform_get(client, url, *offset, sink, links.stop);
  auto finished = sink.finish(transferred.has_value());
  if (!transferred) return fail(transferred.error());
  if (!finished) return fail(finished.error());

  auto start = read_start(part, kSniffBytes);
  if (!start) return fail(start.error());
  if (start->size() <= kMinAudioBytes || !looks_like_mp3(*start)) {
    if (auto removed = remove_file(part); !removed) return fail(removed.error());
    return fail(CoreError::coded(ErrorCode::NotMp3, url));
  }
  if (auto renamed = rename_file(part, final_path); !renamed) return fail(renamed.error());
  if (links.progress != nullptr) {
    links.progress->add_done(ayat);
    links.progress->add_surahs(1);
    links.progress->emit();
  }
  return sink.digest_hex();
}

}  // namespace lumara
