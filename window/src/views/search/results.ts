// The search result as the view keeps it, and the pure rules of its display:
// the count line and the two orders.
import type { Catalogue } from "../../i18n";

export interface Hit {
  surah: number;
  ayah: number;
  page: number;
  arabic: string;
  translation: string;
}

export interface Correction {
  from: string;
  to: string;
}

export interface Outcome {
  hits: Hit[];
  allWords: boolean;
  corrections: Correction[];
}

export type Order = "mushaf" | "relevance";

/** The core sends at most this many hits; reaching it means there may be more. */
export const HIT_LIMIT = 100;

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const isStr = (v: unknown): v is string => typeof v === "string";

/** Reads the core's answer, leaving out any hit or correction of the wrong shape. */
export function readOutcome(result: { hits?: unknown; all_words?: unknown; corrections?: unknown } | null): Outcome {
  const hits: Hit[] = [];
  for (const h of Array.isArray(result?.hits) ? result.hits : []) {
    const r = h as Record<string, unknown> | null;
    if (r && isNum(r.surah) && isNum(r.ayah) && isNum(r.page) && isStr(r.arabic)) {
      hits.push({ surah: r.surah, ayah: r.ayah, page: r.page, arabic: r.arabic, translation: isStr(r.translation) ? r.translation : "" });
    }
  }
  const corrections: Correction[] = [];
  for (const c of Array.isArray(result?.corrections) ? result.corrections : []) {
    const r = c as Record<string, unknown> | null;
    if (r && isStr(r.from) && isStr(r.to)) corrections.push({ from: r.from, to: r.to });
  }
  return { hits, allWords: result?.all_words !== false, corrections };
}

export function countLine(t: Catalogue, count: number, allWords: boolean): string {
  if (count === 0) return t.search.none;
  const line = t.search.results(count, count >= HIT_LIMIT);
  return allWords ? line : `${line} · ${t.search.closest}`;
}

export function correctionLine(t: Catalogue, corrections: readonly Correction[]): string {
  return t.search.corrected(corrections.map((c) => `${c.from} → ${c.to}`).join(", "));
}

/** Relevance keeps the core's order; mushaf order sorts a copy by surah, then ayah. */
export function orderHits(hits: readonly Hit[], order: Order): readonly Hit[] {
  if (order === "relevance") return hits;
  return [...hits].sort((a, b) => a.surah - b.surah || a.ayah - b.ayah);
}
