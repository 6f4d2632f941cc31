// The surah list the views use: the core's surah rows with the names of the
// interface language.
import type { SurahName, SurahRow } from "../api/types";

export interface Surah extends SurahRow {
  name_translit: string;
  meaning: string;
}

/** Keeps the order of `rows`; a surah without a name row is left out. */
export function mergeSurahs(rows: readonly SurahRow[] | null, names: readonly SurahName[] | null): Surah[] {
  if (!rows || !names) return [];
  const byNumber = new Map(names.map((n) => [n.n, n]));
  const merged: Surah[] = [];
  for (const row of rows) {
    const name = byNumber.get(row.n);
    if (name) merged.push({ ...row, name_translit: name.translit, meaning: name.meaning });
  }
  return merged;
}

/** "2:255" — the key of an ayah in the bookmark set. */
export function ayahKey(surah: number, ayah: number): string {
  return `${surah}:${ayah}`;
}
