// The page layouts asked of the core, kept for the life of the document. A
// request that fails (or finds no page) is forgotten so that the page is asked
// for again the next time it is drawn.
import { api } from "../../../api/api";
import { PAGE_COUNT } from "../../../quran/positions";

/** One line of a page: a surah header, a basmalah or a line of words. */
export type PageLine =
  | { t: "s"; w: string; s: number }
  | { t: "b"; s: number }
  | {
      t: "a";
      words: string[];
      ayat: number[];
      c: boolean;
      /** Per word: it is the last word of its ayah on the page, the ayah's end ornament. */
      ends: boolean[];
    };

/** Reads the core's line list; null when it is not a list. */
export function parseLines(raw: unknown): PageLine[] | null {
  if (!Array.isArray(raw)) return null;
  const lines: PageLine[] = [];
  for (const item of raw) {
    const o = (item && typeof item === "object" ? item : {}) as Record<string, unknown>;
    const w = typeof o.w === "string" ? o.w : "";
    const s = typeof o.s === "number" ? o.s : 0;
    if (o.t === "s") lines.push({ t: "s", w, s });
    else if (o.t === "b") lines.push({ t: "b", s });
    else {
      const words = w.split(" ").filter((x) => x !== "");
      const a = Array.isArray(o.a) ? o.a : [];
      const ayat = words.map((_, i) => (typeof a[i] === "number" ? (a[i] as number) : 0));
      lines.push({ t: "a", words, ayat, c: o.c === true, ends: words.map(() => false) });
    }
  }
  // A page holds whole ayat, so the last word of each number is its end ornament.
  const last = new Map<number, [number, number]>();
  lines.forEach((line, i) => {
    if (line.t === "a") line.ayat.forEach((a, j) => a >= 1 && last.set(a, [i, j]));
  });
  for (const [i, j] of last.values()) {
    const line = lines[i];
    if (line.t === "a") line.ends[j] = true;
  }
  return lines;
}

export type Fetch = (page: number) => Promise<unknown>;

export interface PageCache {
  /** The page's lines, or null when the core has none (asked once while it succeeds). */
  get(page: number): Promise<PageLine[] | null>;
  /** The page's lines when they have already arrived. */
  peek(page: number): PageLine[] | undefined;
  /** Asks for the pages after `page` so that turning forward finds them ready. */
  prefetch(page: number, ahead?: number): void;
}

export function makePageCache(fetch: Fetch): PageCache {
  const pages = new Map<number, Promise<PageLine[] | null>>();
  const settled = new Map<number, PageLine[]>();
  const get = (page: number) => {
    const known = pages.get(page);
    if (known) return known;
    const pending = fetch(page).then(
      (raw) => {
        const lines = parseLines(raw);
        if (lines === null) pages.delete(page);
        else settled.set(page, lines);
        return lines;
      },
      () => {
        pages.delete(page);
        return null;
      },
    );
    pages.set(page, pending);
    return pending;
  };
  return {
    get,
    peek: (page) => settled.get(page),
    prefetch(page, ahead = 2) {
      for (let p = page + 1; p <= Math.min(page + ahead, PAGE_COUNT); p++) void get(p);
    },
  };
}

/** The document's cache of page layouts. */
export const pageCache = makePageCache((page) => api.mushafPage(page));

export type PageState = { state: "loading" } | { state: "failed" } | { state: "ready"; lines: PageLine[] };

/**
 * Follows one page's request: `onState` hears the answer unless `cancel` was
 * called first (the page changed), so a late answer for an earlier page is dropped.
 */
export function watchPage(cache: PageCache, page: number, onState: (state: PageState) => void): () => void {
  let live = true;
  void cache.get(page).then((lines) => {
    if (live) onState(lines === null ? { state: "failed" } : { state: "ready", lines });
  });
  cache.prefetch(page);
  return () => {
    live = false;
  };
}
