// Page, juz and ayah positions, answered from the compiled-in page map without
// asking the core.
import { ayat as AYAT, juz as JUZ, pages as PAGES } from "virtual:page-map";

export interface Ref {
  surah: number;
  ayah: number;
}

/** One run of consecutive ayat of one surah on a page. */
export interface Segment {
  surah: number;
  first: number;
  last: number;
}

export const PAGE_COUNT = 604;
export const JUZ_COUNT = 30;
export const SURAH_COUNT = 114;

/** Surah × 1000 + ayah: orders references the way the mushaf does. */
export function refKey(surah: number, ayah: number): number {
  return surah * 1000 + ayah;
}

function ref(pair: readonly [number, number]): Ref {
  return { surah: pair[0], ayah: pair[1] };
}

// Ayat before each surah, so globalAyah is one look-up.
const before: number[] = [0];
for (const count of AYAT) before.push(before[before.length - 1] + count);

/** Every ayah of the Qur'an; 6236. */
export const AYAH_TOTAL = before[before.length - 1];

export function ayatIn(surah: number): number {
  return Number.isInteger(surah) && surah >= 1 && surah <= SURAH_COUNT ? AYAT[surah - 1] : 0;
}

/** The place named by a surah and an ayah, when that ayah exists. */
export function validPlace(surah: unknown, ayah: unknown): Ref | null {
  const s = Number(surah);
  const a = Number(ayah);
  if (!Number.isInteger(s) || !Number.isInteger(a) || a < 1 || a > ayatIn(s)) return null;
  return { surah: s, ayah: a };
}

/** The last page whose start is not after the ayah (1 when none is). */
export function pageOf(surah: number, ayah: number): number {
  const key = refKey(surah, ayah);
  for (let page = 2; page <= PAGE_COUNT; page++) {
    const [s, a] = PAGES[page - 1];
    if (refKey(s, a) > key) return page - 1;
  }
  return PAGE_COUNT;
}

export function pageStart(page: number): Ref {
  if (!Number.isInteger(page) || page < 1 || page > PAGE_COUNT) return { surah: 1, ayah: 1 };
  return ref(PAGES[page - 1]);
}

/** The ayat of a page as runs per surah, from its start up to the next page's start. */
export function pageSegments(page: number): Segment[] {
  if (!Number.isInteger(page) || page < 1 || page > PAGE_COUNT) return [];
  const start = pageStart(page);
  const next = page < PAGE_COUNT ? pageStart(page + 1) : { surah: SURAH_COUNT + 1, ayah: 1 };
  const runs: Segment[] = [];
  const lastSurah = Math.min(next.surah, SURAH_COUNT);
  for (let s = start.surah; s <= lastSurah; s++) {
    const first = s === start.surah ? start.ayah : 1;
    const last = s === next.surah ? next.ayah - 1 : ayatIn(s);
    if (last >= first) runs.push({ surah: s, first, last });
  }
  return runs;
}

export function juzStart(juz: number): Ref {
  if (!Number.isInteger(juz) || juz < 1 || juz > JUZ_COUNT) return { surah: 1, ayah: 1 };
  return ref(JUZ[juz - 1]);
}

/** The juz of an ayah: the last juz whose start is not after it. */
export function juzOf(surah: number, ayah: number): number {
  const key = refKey(surah, ayah);
  let found = 1;
  for (let j = 1; j <= JUZ_COUNT; j++) {
    const [s, a] = JUZ[j - 1];
    if (refKey(s, a) <= key) found = j;
    else break;
  }
  return found;
}

/** The juz that holds the page's first ayah. */
export function juzOfPage(page: number): number {
  const start = pageStart(page);
  return juzOf(start.surah, start.ayah);
}

/** 1 for 1:1 … 6236 for 114:6. */
export function globalAyah(surah: number, ayah: number): number {
  const s = Math.min(Math.max(Math.trunc(surah), 1), SURAH_COUNT);
  return before[s - 1] + ayah;
}

/** The ayah with a global number; numbers past the end give 114:6, before the start 1:1. */
export function ayahOfGlobal(n: number): Ref {
  let rest = Math.trunc(n);
  let surah = 1;
  while (surah < SURAH_COUNT && rest > AYAT[surah - 1]) {
    rest -= AYAT[surah - 1];
    surah++;
  }
  return { surah, ayah: Math.min(Math.max(rest, 1), AYAT[surah - 1]) };
}

/** The following ayah in mushaf order, or null after 114:6. */
export function nextAyah(surah: number, ayah: number): Ref | null {
  if (ayah < ayatIn(surah)) return { surah, ayah: ayah + 1 };
  if (surah < SURAH_COUNT) return { surah: surah + 1, ayah: 1 };
  return null;
}

const ARABIC_INDIC = "٠١٢٣٤٥٦٧٨٩";

/** Writes a number with the Arabic-Indic digits U+0660..U+0669. */
export function arabicDigits(n: number): string {
  return String(n).replace(/[0-9]/g, (d) => ARABIC_INDIC[Number(d)]);
}
