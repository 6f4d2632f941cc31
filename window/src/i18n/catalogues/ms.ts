import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("ms");

export const ms: Catalogue = {
  common: {
    loading: "Memuatkan…",
    retry: "Cuba lagi",
  },
  setup: {
    steps: {
      text: "memasang teks al-Quran",
      tajweed: "memetakan tajwid",
      translation: "memasang terjemahan dan indeks carian",
      stems: "menyediakan carian kata akar",
      mushaf: "memasang 606 fon dan 604 halaman mushaf",
      done: "selesai",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { other: "# ayat" }),
  },
  settings: {
    language: "Bahasa",
    importing: "Memasang terjemahan bahasa ini",
  },
  about: {
    sources: "Sumber dan lesen",
  },
  errors: {
    database: (detail) => `Ralat pangkalan data: ${detail}`,
    io: (detail) => `Ralat fail: ${detail}`,
    download: (detail) => `Muat turun gagal: ${detail}`,
    network: (detail) => `Sambungan internet terputus: ${detail}`,
    invalid: (detail) => `Ralat: ${detail}`,
    bundle_missing: (detail) => `Satu fail data tiada dalam pakej aplikasi: ${detail}`,
    bundle_mismatch: (detail) => `Satu fail tidak seperti yang dijangkakan: ${detail}`,
    unknown_reciter: (detail) => `Qari tidak dikenali: ${detail}`,
    download_busy: () => "Muat turun lain sedang berjalan.",
    download_stopped: () => "Muat turun dihentikan.",
    download_interrupted: () => "Muat turun terganggu.",
    stop_download_first: () => "Hentikan muat turun dahulu.",
    not_downloaded: (detail) => `Ayat ini belum dimuat turun (${detail}).`,
    not_mp3: (detail) => `Bukan fail MP3: ${detail}`,
    too_large: (detail) => `Lebih besar daripada yang dibenarkan: ${detail}`,
    write_interrupted: () => "Penulisan fail terganggu.",
    no_timing: (detail) =>
      `Sumber tiada pemasaan ayat bagi surah ${detail} untuk qari ini; pilih qari lain untuk surah ini.`,
    bad_timing: (detail) => `Pemasaan ayat daripada sumber tidak sepadan dengan mushaf: ${detail}`,
    no_playable_timing: () => "Qari ini tidak boleh dimainkan: tiada pemasaan ayat yang boleh digunakan.",
    unplayable: () => "Fail audio tidak boleh dimainkan.",
    other: (detail) => detail,
  },
};
