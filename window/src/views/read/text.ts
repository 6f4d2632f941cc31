// The reader's small text rules: the end-of-ayah mark, the number that some
// translations put in front of each ayah, the surah filter and the go-to inputs.
import { arabicDigits, PAGE_COUNT } from "../../quran/positions";
import type { Surah } from "../../frame/surahs";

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

/** The surahs the go-to filter lists: all for an empty filter, else by number, name or meaning. */
export function filterSurahs(surahs: readonly Surah[], filter: string): Surah[] {
  const f = filter.trim().toLowerCase();
  if (f === "") return [...surahs];
  return surahs.filter(
    (s) => String(s.n) === f || s.name_translit.toLowerCase().includes(f) || s.meaning.toLowerCase().includes(f),
  );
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
