import { formatters } from "../format";
import type { Catalogue } from "./types";

// Indonesian has no plural forms: a count is the number followed by the noun.
const { num } = formatters("id");

export const id: Catalogue = {
  common: {
    loading: "Memuat…",
    retry: "Coba lagi",
  },
  setup: {
    steps: {
      text: "memasang teks Al-Qur'an",
      tajweed: "memetakan tajwid",
      translation: "memasang terjemahan dan indeks pencarian",
      stems: "menyiapkan pencarian kata dasar",
      mushaf: "memasang 606 fon dan 604 halaman mushaf",
      done: "selesai",
    },
  },
  reader: {
    ayatCount: (n) => `${num(n)} ayat`,
  },
  settings: {
    language: "Bahasa",
    importing: "Memasang terjemahan bahasa ini",
  },
  about: {
    sources: "Sumber dan lisensi",
  },
  errors: {
    database: (detail) => `Kesalahan basis data: ${detail}`,
    io: (detail) => `Kesalahan berkas: ${detail}`,
    download: (detail) => `Unduhan gagal: ${detail}`,
    network: (detail) => `Koneksi internet terputus: ${detail}`,
    invalid: (detail) => `Kesalahan: ${detail}`,
    bundle_missing: (detail) => `Sebuah berkas data tidak ada di dalam paket aplikasi: ${detail}`,
    bundle_mismatch: (detail) => `Sebuah berkas tidak sesuai dengan yang diharapkan: ${detail}`,
    unknown_reciter: (detail) => `Qari tidak dikenal: ${detail}`,
    download_busy: () => "Unduhan lain sedang berjalan.",
    download_stopped: () => "Unduhan dihentikan.",
    download_interrupted: () => "Unduhan terputus.",
    stop_download_first: () => "Hentikan unduhan terlebih dahulu.",
    not_downloaded: (detail) => `Ayat ini belum diunduh (${detail}).`,
    not_mp3: (detail) => `Bukan berkas MP3: ${detail}`,
    too_large: (detail) => `Lebih besar daripada yang diizinkan: ${detail}`,
    write_interrupted: () => "Penulisan berkas terputus.",
    no_timing: (detail) =>
      `Sumber tidak memiliki waktu ayat untuk surah ${detail} dari qari ini; pilih qari lain untuk surah ini.`,
    bad_timing: (detail) => `Waktu ayat dari sumber tidak cocok dengan mushaf: ${detail}`,
    no_playable_timing: () => "Qari ini tidak dapat diputar: tidak ada waktu ayat yang dapat digunakan.",
    unplayable: () => "Berkas audio tidak dapat diputar.",
    other: (detail) => detail,
  },
};
