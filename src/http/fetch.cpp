#include "http/fetch.h"

#include <algorithm>

#include "http/file_io.h"
#include "http/transfer.h"

namespace lumara {
namespace {

// Bytes of a per-ayah body written between two looks at the stop token.
constexpr size_t kWriteSlice = 65'536;
// A file of this many bytes or fewer is no recitation, whatever its first bytes say.
constexpr size_t kMinAudioBytes = 128;

CoreError too_large(const std::string& url) {
  return CoreError::coded(ErrorCode::TooLarge, url);
}

class MemorySink final : public BodySink {
 public:
  MemorySink(const std::string& url, std::uint64_t cap) : url_(url), cap_(cap) {}

  std::optional<CoreError> on_head(const ResponseHead& head) override {
    if (head.status < 200 || head.status > 299) {
      return CoreError::download(url_ + ": HTTP " + std::to_string(head.status));
    }
    if (head.content_length && *head.content_length > cap_) return too_large(url_);
    return std::nullopt;
  }

  std::optional<CoreError> on_chunk(std::string_view chunk) override {
    if (body_.size() + chunk.size() > cap_) return too_large(url_);
    body_.append(chunk);
    return std::nullopt;
  }

  std::string take() { return std::move(body_); }

 private:
  const std::string& url_;
  std::uint64_t cap_;
  std::string body_;
};

// Writes the body to the partial file and renames it; leaves no file behind on failure.
Result<void> write_ayah_file(const std::string& body, const std::filesystem::path& final_path,
                             const std::stop_token& stop) {
  const std::filesystem::path part = partial_path(final_path);
  auto written = [&]() -> Result<void> {
    auto file = OutputFile::open(part, false);
    if (!file) return fail(file.error());
    for (size_t at = 0; at < body.size(); at += kWriteSlice) {
      if (stop.stop_requested()) break;
      const size_t length = std::min(kWriteSlice, body.size() - at);
      if (auto ok = file->write(std::string_view(body).substr(at, length)); !ok) return ok;
    }
    return file->close();
  }();
  // A stop that came during the write, or after it but before the rename, leaves nothing.
  if (!written || stop.stop_requested()) {
    auto removed = remove_file(part);
    if (!written) return written;
    if (!removed) return removed;
    return fail(CoreError::coded(ErrorCode::WriteInterrupted, ""));
  }
  if (auto renamed = rename_file(part, final_path); !renamed) {
    (void)remove_file(part);
    return renamed;
  }
  return {};
}

// Checks a fetched per-ayah body, writes it and reports it.
Result<void> keep_ayah_body(const std::string& body, const std::string& url,
                            const std::filesystem::path& final_path, const JobLinks& links) {
  if (body.size() <= kMinAudioBytes || !looks_like_mp3(body)) {
    return fail(CoreError::coded(ErrorCode::NotMp3, url));
  }
  if (auto written = write_ayah_file(body, final_path, links.stop); !written) return written;
  if (links.progress != nullptr) {
    links.progress->add_bytes(body.size());
    links.progress->add_done(1);
    links.progress->emit();
  }
  return {};
}

}  // namespace

std::filesystem::path partial_path(const std::filesystem::path& final_path) {
  std::filesystem::path part = final_path;
  part.replace_extension("part");
  return part;
}

bool looks_like_mp3(std::string_view first_bytes) {
  if (first_bytes.starts_with("ID3")) return true;
  return first_bytes.size() >= 2 && static_cast<unsigned char>(first_bytes[0]) == 0xFF &&
         static_cast<unsigned char>(first_bytes[1]) >= 0xE0;
}

Result<std::string> fetch_limited(const HttpClient& client, const std::string& url,
                                  std::uint64_t cap, std::stop_token stop) {
  MemorySink sink(url, cap);
  if (auto done = perform_get(client, url, std::nullopt, sink, std::move(stop)); !done) {
    return fail(done.error());
  }
  return sink.take();
}

Result<void> fetch_ayah_file(const HttpClient& client, const std::string& url,
                             const std::filesystem::path& final_path, const JobLinks& links) {
  // Only the transfer is retried: content that is not audio will not become audio.
  auto body =
      with_retries(links, [&] { return fetch_limited(client, url, kAyahFileCap, links.stop); });
  if (!body) return fail(body.error());
  return keep_ayah_body(*body, url, final_path, links);
}

Result<void> fetch_ayah_file_with_retries(const HttpClient& client, const std::string& url,
                                          const std::filesystem::path& final_path,
                                          const JobLinks& links) {
  auto body =
      with_retries(links, [&] { return fetch_limited(client, url, kAyahFileCap, links.stop); });
  if (!body) return fail(body.error());
  return keep_ayah_body(*body, url, final_path, links);
}

}  // namespace lumara
