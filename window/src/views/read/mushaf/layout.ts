// The page view's geometry and navigation rules: how wide a page is drawn in a
// container, whether two facing pages fit, which pages are shown, where a turn
// goes, and which keys the view answers. Pure, so every threshold is testable.
import { PAGE_COUNT } from "../../../quran/positions";

/** Container width from which the view counts as wide. */
export const WIDE = 880;
/** Page height divided by page width. */
export const PAGE_ASPECT = 28.62 / 17.2;
/** Height kept free above and below the page (desktop full screen keeps less). */
export const VERTICAL_ROOM = 80;
export const VERTICAL_ROOM_FULLSCREEN = 54;
/** Width kept free when a page and its translation stand side by side. */
export const BESIDE_GUTTER = 106;
/** Width kept free for two facing pages. */
export const SPREAD_GUTTER = 100;
/** Width kept free around a single page. */
export const SINGLE_MARGIN = 40;
/** A spread needs pages at least this fraction of the height-bound width. */
export const SPREAD_FILL = 0.85;
/** The smallest page that the translation may stand beside; a narrower room puts it under the page. */
export const BESIDE_MIN = 260;
/** The translation panel is this much wider than the page. */
export const PANEL_EXTRA = 42;
export const MIN_PAGE_WIDTH = 200;
export const MAX_PAGE_WIDTH = 1200;

export interface BookLayout {
  /** The translation stands beside the page. */
  beside: boolean;
  /** The translation stands under the page (too little room beside it); the view scrolls. */
  below: boolean;
  /** Two facing pages. */
  spread: boolean;
  /** Width of one page, in pixels. */
  pageWidth: number;
}

/**
 * How the book fits a container of `width` × `height` pixels. The translation,
 * when on, stands beside a single page where that page can be at least
 * BESIDE_MIN wide, and under it otherwise: two columns squeezed into a narrow
 * window would clip both.
 */
export function layoutFor(width: number, height: number, translation: boolean, fullscreen: boolean): BookLayout {
  const wide = width >= WIDE;
  const landscape = wide || width > height;
  const room = fullscreen ? VERTICAL_ROOM_FULLSCREEN : VERTICAL_ROOM;
  const heightBound = (height - room) / PAGE_ASPECT;
  const besideWidth = Math.min((width - BESIDE_GUTTER) / 2, heightBound);
  const spreadWidth = Math.min((width - SPREAD_GUTTER) / 2, heightBound);
  const beside = translation && besideWidth >= BESIDE_MIN;
  const below = translation && !beside;
  const spread = !translation && landscape && spreadWidth >= SPREAD_FILL * heightBound;
  const raw = spread ? spreadWidth : beside ? besideWidth : Math.min(width - SINGLE_MARGIN, heightBound);
  const pageWidth = Math.min(Math.max(Math.floor(raw), MIN_PAGE_WIDTH), MAX_PAGE_WIDTH);
  return { beside, below, spread, pageWidth };
}

export interface Shown {
  /** The first (right-hand) page. */
  first: number;
  /** The second (left-hand) page of a spread, or null. */
  second: number | null;
  /** How far a turn moves. */
  step: number;
}

/** The pages drawn for the current page: in a spread the right-hand page is always odd. */
export function pagesShown(page: number, spread: boolean): Shown {
  const current = Math.min(Math.max(Math.trunc(page) || 1, 1), PAGE_COUNT);
  if (!spread) return { first: current, second: null, step: 1 };
  const first = current % 2 === 0 ? current - 1 : current;
  return { first, second: first + 1 <= PAGE_COUNT ? first + 1 : null, step: 2 };
}

/** The last page shown. */
export function lastShown(shown: Shown): number {
  return shown.second ?? shown.first;
}

/** Shortest time between two page turns by the wheel: one notch or flick turns one page. */
export const WHEEL_TURN_MS = 350;
/** The share of the book's width at each side where a click turns the page. */
export const EDGE_SHARE = 0.2;

/**
 * The turn a click at `x` asks for on a book spanning `left` to `right`: the left
 * edge is the next page (a right-to-left book), the right edge the previous one.
 */
export function edgeTurn(x: number, left: number, right: number): "next" | "prev" | null {
  const edge = (right - left) * EDGE_SHARE;
  if (right <= left) return null;
  if (x < left + edge) return "next";
  if (x > right - edge) return "prev";
  return null;
}

/** The turn a wheel movement asks for: down or left is the next page. */
export function wheelTurn(deltaX: number, deltaY: number): "next" | "prev" | null {
  const d = Math.abs(deltaY) >= Math.abs(deltaX) ? deltaY : -deltaX;
  if (Math.abs(d) < 1) return null;
  return d > 0 ? "next" : "prev";
}

/** The page a forward turn goes to, or null at the end of the book. */
export function nextPage(shown: Shown): number | null {
  const to = shown.first + shown.step;
  return to <= PAGE_COUNT ? to : null;
}

/** The page a backward turn goes to, or null on the first page. */
export function prevPage(shown: Shown): number | null {
  return shown.first > 1 ? Math.max(1, shown.first - shown.step) : null;
}

/** The page numbers as the chip and the play button write them: "3" or "3–4". */
export function pagesLabel(shown: Shown, num: (n: number) => string = String): string {
  return shown.second === null ? num(shown.first) : `${num(shown.first)}\u2013${num(shown.second)}`;
}

export type BookKey = "next" | "prev" | "escape" | "f" | "t" | "j" | "b" | "p";

/** What a key press means to the book, before any context is considered. */
export interface KeyPress {
  key: string;
  repeat: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** The focus is in a text field, a select or an editable element. */
  inText: boolean;
  sheetOpen: boolean;
}

/**
 * The action of a key, or null when the book leaves it alone. Arrows follow a
 * right-to-left book: ArrowLeft is the next page. Only the arrows act on key
 * repeat; letters count on a first press.
 */
export function bookKey(e: KeyPress): BookKey | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.inText || e.sheetOpen) return null;
  if (e.key === "ArrowLeft") return "next";
  if (e.key === "ArrowRight") return "prev";
  if (e.repeat) return null;
  if (e.key === "Escape") return "escape";
  const k = e.key.toLowerCase();
  return k === "f" || k === "t" || k === "j" || k === "b" || k === "p" ? k : null;
}

/** The focused element takes typing (text field, select, editable). */
export function isTextTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable) return true;
  if (tag !== "INPUT") return false;
  const type = (target as HTMLInputElement).type;
  // Buttons, boxes and sliders take no typing; the keys stay the book's.
  return !["button", "checkbox", "radio", "range", "submit", "reset", "color", "file", "image"].includes(type);
}
