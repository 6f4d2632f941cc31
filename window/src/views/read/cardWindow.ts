// Which ayah cards of a surah are drawn. A long surah is drawn a few cards at a
// time: first the cards at the place, in the same frame as the rest of the
// reader, then the others in steps, one step after each painted frame, those
// below the place before those above it. Surah 2 with tajweed is some 5,000
// coloured stretches; drawn at once they hold the window for most of a second.

/** Cards `lo` up to, not including, `hi`, as indices into the surah's list. */
export interface CardWindow {
  lo: number;
  hi: number;
}

/** Cards in the first frame: more than a tall window shows at the smallest size. */
export const FIRST_CARDS = 12;
/** Cards added per step: small enough that a step never holds up input for long. */
export const STEP_CARDS = 24;

/** The first cards of a list of `count` ayat, starting at ayah `at` where enough follow it. */
export function firstWindow(count: number, at: number): CardWindow {
  const first = Math.min(count, FIRST_CARDS);
  const lo = Math.max(0, Math.min(at - 1, count - first));
  return { lo, hi: lo + first };
}

/** The window one step later: the cards below first, then those above. */
export function grownWindow(window: CardWindow, count: number): CardWindow {
  if (window.hi < count) return { lo: window.lo, hi: Math.min(count, window.hi + STEP_CARDS) };
  return { lo: Math.max(0, window.lo - STEP_CARDS), hi: window.hi };
}

export function isComplete(window: CardWindow, count: number): boolean {
  return window.lo <= 0 && window.hi >= count;
}

/** Whether ayah `ayah` (1-based) has its card drawn. */
export function holdsAyah(window: CardWindow, ayah: number): boolean {
  return ayah - 1 >= window.lo && ayah - 1 < window.hi;
}
