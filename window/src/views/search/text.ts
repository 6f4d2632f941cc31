// How an ayah's texts are shown in a list: the Arabic without the basmalah
// that opens ayah 1 of most surahs, the translation without its own number,
// both by the reader's rules.
import type { Surah } from "../../quran/surahs";
import { stripBasmalah } from "../../tajweed/segment";

export function shownArabic(surah: number, ayah: number, arabic: string): string {
  return stripBasmalah(surah, ayah, arabic);
}

export { stripTranslationNumber } from "../read/text";

/** The surah's transliterated name, or its number when the list lacks it. */
export function surahName(surahs: readonly Surah[], n: number): string {
  return surahs.find((s) => s.n === n)?.name_translit ?? String(n);
}
