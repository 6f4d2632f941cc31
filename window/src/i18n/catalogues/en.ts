import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("en");

export const en: Catalogue = {
  common: {
    loading: "Loading…",
    retry: "Try again",
  },
  setup: {
    steps: {
      text: "installing the Qur'an text",
      tajweed: "mapping the tajweed",
      translation: "installing the translation and the search index",
      stems: "preparing root-word search",
      mushaf: "installing 606 fonts and 604 mushaf pages",
      done: "done",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { one: "# ayah", other: "# ayat" }),
  },
  settings: {
    language: "Language",
    importing: "Installing this language's translation",
  },
  about: {
    sources: "Sources and licences",
  },
  errors: {
    database: (detail) => `Database error: ${detail}`,
    io: (detail) => `File error: ${detail}`,
    download: (detail) => `Download failed: ${detail}`,
    network: (detail) => `The internet connection was lost: ${detail}`,
    invalid: (detail) => `Error: ${detail}`,
    bundle_missing: (detail) => `A data file is missing from the app package: ${detail}`,
    bundle_mismatch: (detail) => `A file is not what was expected: ${detail}`,
    unknown_reciter: (detail) => `Unknown reciter: ${detail}`,
    download_busy: () => "Another download is running.",
    download_stopped: () => "Download stopped.",
    download_interrupted: () => "The download was interrupted.",
    stop_download_first: () => "Stop the download first.",
    not_downloaded: (detail) => `This ayah has not been downloaded yet (${detail}).`,
    not_mp3: (detail) => `Not an MP3 file: ${detail}`,
    too_large: (detail) => `Larger than allowed: ${detail}`,
    write_interrupted: () => "Writing the file was interrupted.",
    no_timing: (detail) =>
      `The source has no ayah timing for surah ${detail} of this reciter; choose another reciter for this surah.`,
    bad_timing: (detail) => `The source's ayah timing does not match the mushaf: ${detail}`,
    no_playable_timing: () => "This reciter cannot be played: no usable ayah timing.",
    unplayable: () => "The audio file cannot be played.",
    other: (detail) => detail,
  },
};
