// The search result as the view keeps it, and the pure rules of its display:
// the count line, the two orders, the pages of hits and the marked Arabic words.
import type { Catalogue } from "../../i18n";

/** A stretch of `arabic` to mark: [start, end) in string offsets, whole words. */
export type Span = readonly [number, number];

export interface Hit {
  surah: number;
  ayah: number;
  page: number;
  arabic: string;
  translation: string;
  /** The Arabic words an Arabic query matched; empty for a translation search. */
  marks?: readonly Span[];
}

export interface Correction {
  from: string;
  to: string;
}

export interface Outcome {
  hits: Hit[];
  allWords: boolean;
  corrections: Correction[];
  /** How many ayat match in all; the hits are the pages loaded so far. */
  total: number;
  /** Only the query's first 120 characters were searched. */
  truncated: boolean;
}

export type Order = "mushaf" | "relevance";

/** The core sends the hits a page of at most this many at a time. */
export const HIT_LIMIT = 100;

const isNum = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const isStr = (v: unknown): v is string => typeof v === "string";

function readMarks(value: unknown, length: number): Span[] {
  const marks: Span[] = [];
  for (const m of Array.isArray(value) ? value : []) {
    if (Array.isArray(m) && isNum(m[0]) && isNum(m[1]) && 0 <= m[0] && m[0] < m[1] && m[1] <= length) {
      marks.push([m[0], m[1]]);
    }
  }
  return marks;
}

type Answer = { hits?: unknown; all_words?: unknown; corrections?: unknown; total?: unknown; truncated?: unknown };

/** Reads the core's answer, leaving out any hit, mark or correction of the wrong shape. */
export function readOutcome(result: Answer | null): Outcome {
  const hits: Hit[] = [];
  for (const h of Array.isArray(result?.hits) ? result.hits : []) {
    const r = h as Record<string, unknown> | null;
    if (r && isNum(r.surah) && isNum(r.ayah) && isNum(r.page) && isStr(r.arabic)) {
      hits.push({
        surah: r.surah,
        ayah: r.ayah,
        page: r.page,
        arabic: r.arabic,
        translation: isStr(r.translation) ? r.translation : "",
        marks: readMarks(r.arabic_marks, r.arabic.length),
      });
    }
  }
  const corrections: Correction[] = [];
  for (const c of Array.isArray(result?.corrections) ? result.corrections : []) {
    const r = c as Record<string, unknown> | null;
    if (r && isStr(r.from) && isStr(r.to)) corrections.push({ from: r.from, to: r.to });
  }
  const total = isNum(result?.total) && result.total >= hits.length ? result.total : hits.length;
  return { hits, allWords: result?.all_words !== false, corrections, total, truncated: result?.truncated === true };
}

/** The outcome with the next page's hits added after those already loaded. */
export function withMore(outcome: Outcome, next: Outcome): Outcome {
  const seen = new Set(outcome.hits.map(hitKey));
  const added = next.hits.filter((h) => !seen.has(hitKey(h)));
  return { ...outcome, hits: [...outcome.hits, ...added], total: Math.max(next.total, outcome.hits.length + added.length) };
}

/** How many hits the next page adds, 0 when all are loaded. */
export function moreToLoad(outcome: Outcome): number {
  return Math.max(0, Math.min(HIT_LIMIT, outcome.total - outcome.hits.length));
}

export const hitKey = (h: Hit): string => `${h.surah}:${h.ayah}`;

/** The count line: the true number of matching ayat. */
export function countLine(t: Catalogue, count: number, allWords: boolean): string {
  if (count === 0) return t.search.none;
  const line = t.search.results(count, false);
  return allWords ? line : `${line} · ${t.search.closest}`;
}

/**
 * The marks of a hit over the Arabic as shown, which leaves out a leading part
 * of the stored text (the basmalah of an ayah 1): shifted by what was left out,
 * those in it dropped.
 */
export function shownMarks(stored: string, shown: string, marks: readonly Span[]): Span[] {
  if (!stored.endsWith(shown)) return [];
  const cut = stored.length - shown.length;
  return marks.filter(([, end]) => end > cut).map(([start, end]) => [Math.max(0, start - cut), end - cut] as const);
}

export function correctionLine(t: Catalogue, corrections: readonly Correction[]): string {
  return t.search.corrected(corrections.map((c) => `${c.from} → ${c.to}`).join(", "));
}

/** Relevance keeps the core's order; mushaf order sorts a copy by surah, then ayah. */
export function orderHits(hits: readonly Hit[], order: Order): readonly Hit[] {
  if (order === "relevance") return hits;
  return [...hits].sort((a, b) => a.surah - b.surah || a.ayah - b.ayah);
}
