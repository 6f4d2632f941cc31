// The reader's small text rules: the end-of-ayah mark, the number that some
// translations put in front of each ayah, the surah filter and the go-to inputs.
import { arabicDigits, PAGE_COUNT } from "../../quran/positions";
import type { Surah } from "../../quran/surahs";

/** "۝" and the ayah number in Arabic-Indic digits. */
export function endMark(ayah: number): string {
  return `\u06dd${arabicDigits(ayah)}`;
}

const LEADING_NUMBER = /^(\d+)(\[\d+\])?\.?\s+/;

/**
 * Removes a leading "12. " (or "12[1]. ") when 12 is this ayah's number; a
 * bracketed note number found there stays in front of the rest.
 */
export function stripTranslationNumber(text: string, ayah: number): string {
  const m = LEADING_NUMBER.exec(text);
  if (!m || Number(m[1]) !== ayah) return text;
  const rest = text.slice(m[0].length);
  return m[2] ? `${m[2]} ${rest}` : rest;
}

/**
 * A transliterated name as people type it: lower case, without accents,
 * apostrophes, hyphens or spaces, with long vowels written once ("aa", "ee",
 * "oo" → "a", "i", "u") and without the "h" that some spellings put after a
 * final vowel ("Baqarah" and "Baqara" meet).
 */
export function foldName(name: string): string {
  return name
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]/gu, "")
    .replace(/ee/g, "i")
    .replace(/oo/g, "u")
    .replace(/([aiu])\1+/g, "$1")
    .replace(/([aiu])h$/, "$1");
}

/** The Arabic article at the start of a transliterated name ("Al-", "An-", "Ash-" …), with its separator. */
const ARTICLE = /^\s*(?:a[lnrstdz]|ash|adh|ath|ad|az)[-\s'’]+/i;

/** An Arabic name without vowel marks, tatweel, spaces or the article, with alef and yeh forms made one. */
export function foldArabic(name: string): string {
  return name
    .replace(/[\u064b-\u065f\u0670\u06d6-\u06ed\u0640\s]/g, "")
    .replace(/[\u0622\u0623\u0625\u0671]/g, "\u0627")
    .replace(/\u0649/g, "\u064a")
    .replace(/\u0629/g, "\u0647")
    .replace(/^\u0627\u0644/, "");
}

export interface SurahMatch {
  surahs: Surah[];
  /** The ayah typed after the surah's number ("2:255"), else null. */
  ayah: number | null;
}

/**
 * The surahs the go-to filter lists: all for an empty filter; for a number, that
 * surah; for "2:255" (or "2.255", "2 255"), surah 2 with ayah 255; otherwise every
 * surah whose transliterated name, with or without its article, whose Arabic
 * name or whose meaning holds what was typed, folded as `foldName` and
 * `foldArabic` fold them.
 */
export function matchSurahs(surahs: readonly Surah[], filter: string): SurahMatch {
  const f = filter.trim();
  if (f === "") return { surahs: [...surahs], ayah: null };
  const ref = /^(\d+)\s*[:.\s]\s*(\d+)$/.exec(f);
  if (ref) return { surahs: surahs.filter((s) => s.n === Number(ref[1])), ayah: Number(ref[2]) };
  if (/^\d+$/.test(f)) return { surahs: surahs.filter((s) => s.n === Number(f)), ayah: null };
  const latin = foldName(f.replace(ARTICLE, ""));
  const withArticle = foldName(f);
  const arabic = /[\u0600-\u06ff]/.test(f) ? foldArabic(f) : "";
  const lower = f.toLowerCase();
  return {
    surahs: surahs.filter((s) => {
      if (arabic !== "") return foldArabic(s.name_ar).includes(arabic);
      if (s.meaning.toLowerCase().includes(lower)) return true;
      if (latin !== "" && foldName(s.name_translit.replace(ARTICLE, "")).includes(latin)) return true;
      return withArticle !== "" && foldName(s.name_translit).includes(withArticle);
    }),
    ayah: null,
  };
}

/** The surahs the go-to filter lists (see `matchSurahs`). */
export function filterSurahs(surahs: readonly Surah[], filter: string): Surah[] {
  return matchSurahs(surahs, filter).surahs;
}

/** A whole number written in plain digits, or null. */
function wholeNumber(raw: string): number | null {
  const t = raw.trim();
  return /^\d+$/.test(t) ? Number(t) : null;
}

/** The ayah the surah form opens: 1 for an empty field, null unless a whole number 1..count. */
export function parseAyahInput(raw: string, count: number): number | null {
  if (raw.trim() === "") return 1;
  const n = wholeNumber(raw);
  return n !== null && n >= 1 && n <= count ? n : null;
}

/** The page the page form opens, or null unless a whole number 1..604. */
export function parsePageInput(raw: string): number | null {
  const n = wholeNumber(raw);
  return n !== null && n >= 1 && n <= PAGE_COUNT ? n : null;
}
