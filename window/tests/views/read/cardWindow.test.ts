import { describe, expect, it } from "vitest";
import { FIRST_CARDS, STEP_CARDS, firstWindow, grownWindow, holdsAyah, isComplete, type CardWindow } from "../../../src/views/read/cardWindow";

describe("card window", () => {
  it.each([
    ["a short surah whole", 7, 1, { lo: 0, hi: 7 }],
    ["the start of a long one", 286, 1, { lo: 0, hi: FIRST_CARDS }],
    ["from the place", 286, 255, { lo: 254, hi: 254 + FIRST_CARDS }],
    ["enough cards near the end", 286, 283, { lo: 286 - FIRST_CARDS, hi: 286 }],
    ["nothing loaded", 0, 1, { lo: 0, hi: 0 }],
  ])("first cards: %s", (_name, count, at, expected) => {
    const first = firstWindow(count, at);
    expect(first).toEqual(expected);
    if (count > 0) expect(holdsAyah(first, Math.min(at, count))).toBe(true);
  });

  it("grows below the place first, then above, by steps, until every card is drawn", () => {
    let window: CardWindow = firstWindow(286, 255);
    const seen: CardWindow[] = [];
    while (!isComplete(window, 286)) {
      const next = grownWindow(window, 286);
      // One side at a time, never more than a step, never losing a card.
      expect(next.lo <= window.lo && next.hi >= window.hi).toBe(true);
      expect(window.lo - next.lo + (next.hi - window.hi)).toBeGreaterThan(0);
      expect(window.lo - next.lo + (next.hi - window.hi)).toBeLessThanOrEqual(STEP_CARDS);
      if (next.lo < window.lo) expect(window.hi).toBe(286);
      seen.push(next);
      window = next;
    }
    expect(window).toEqual({ lo: 0, hi: 286 });
    expect(seen.length).toBe(Math.ceil((286 - 266) / STEP_CARDS) + Math.ceil(254 / STEP_CARDS));
  });

  it("knows which ayat are drawn", () => {
    const window = { lo: 10, hi: 20 };
    expect([10, 11, 20, 21].map((ayah) => holdsAyah(window, ayah))).toEqual([false, true, true, false]);
  });
});
