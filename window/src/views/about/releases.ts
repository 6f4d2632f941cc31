// The release notes shown on the About screen, newest first. Indonesian notes
// are shown to Indonesian readers, the English ones to everyone else.

export interface Release {
  version: string;
  /** ISO date of the release. */
  date: string;
  notes: { id: readonly string[]; en: readonly string[] };
}

export const RELEASES: readonly Release[] = [
  {
    version: "0.5.1",
    date: "2026-12-14",
    notes: {
      id: [
        "Pembaca ayat: satu surah utuh dengan terjemahan, catatan kaki, penanda dan ayat favorit.",
        "Warna tajwid dengan keterangan warnanya; huruf tetap bersambung saat warna berganti.",
        "Pengaturan bacaan: huruf Arab, ukuran, cetak tebal, tema, dan bahasa.",
        "Pergi ke surah, juz atau halaman; layar penuh dengan tombol F.",
      ],
      en: [
        "Ayat reader: a whole surah with its translation, footnotes, bookmarks and starred ayat.",
        "Tajweed colours with their legend; letters stay joined where the colour changes.",
        "Reading settings: Arabic font, size, bold, theme and language.",
        "Go to a surah, juz or page; full screen with the F key.",
      ],
    },
  },
  {
    version: "0.5.0",
    date: "2026-12-01",
    notes: {
      id: [
        "Penyiapan data pertama kali tanpa internet: teks Al-Qur'an, tajwid, terjemahan dan mushaf.",
        "Delapan bahasa antarmuka, masing-masing dengan terjemahannya sendiri.",
      ],
      en: [
        "First-run setup without the internet: the Qur'an text, tajweed, translations and the mushaf.",
        "Eight interface languages, each with its own translation.",
      ],
    },
  },
];

/** The notes in the reader's language: Indonesian for "id", English otherwise. */
export function releaseNotes(release: Release, locale: string): readonly string[] {
  return locale === "id" ? release.notes.id : release.notes.en;
}
