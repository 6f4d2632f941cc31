import { describe, expect, it } from "vitest";
import { bookKey, edgeTurn, layoutFor, wheelTurn, nextPage, pagesLabel, pagesShown, prevPage, type KeyPress } from "../../../../src/views/read/mushaf/layout";

describe("layoutFor", () => {
  it.each([
    // width, height, translation, full screen → spread, beside, page width
    { w: 1300, h: 900, tr: false, fs: false, spread: true, beside: false, page: 492 }, // (900 − 80) ÷ 1.664
    { w: 1300, h: 900, tr: true, fs: false, spread: false, beside: true, page: 492 },
    { w: 700, h: 1000, tr: false, fs: false, spread: false, beside: false, page: 552 }, // height-bound
    { w: 400, h: 1000, tr: false, fs: false, spread: false, beside: false, page: 360 }, // width less 40
    { w: 1300, h: 900, tr: false, fs: true, spread: true, beside: false, page: 508 }, // 54 kept in full screen
    { w: 900, h: 900, tr: false, fs: false, spread: false, beside: false, page: 492 }, // pages too narrow for a spread
    { w: 100, h: 100, tr: false, fs: false, spread: false, beside: false, page: 200 }, // clamped up
    { w: 5000, h: 3000, tr: false, fs: false, spread: true, beside: false, page: 1200 }, // clamped down
  ])("$w × $h, translation $tr, full screen $fs", ({ w, h, tr, fs, spread, beside, page }) => {
    expect(layoutFor(w, h, tr, fs)).toEqual({ spread, beside, below: false, pageWidth: page });
  });

  it("puts a narrow translation beside the page, taking the smaller of both bounds", () => {
    // (800 − 106) ÷ 2 = 347 is below the height bound of 492.
    expect(layoutFor(800, 900, true, false)).toEqual({ spread: false, beside: true, below: false, pageWidth: 347 });
  });

  it.each([
    // (390 − 106) ÷ 2 = 142: too narrow beside; the page takes the width less 40.
    { w: 390, h: 700, page: 350 },
    // (620 − 106) ÷ 2 = 257, just under 260: under the page.
    { w: 620, h: 900, page: 492 },
  ])("puts the translation under the page when it cannot stand beside it ($w × $h)", ({ w, h, page }) => {
    expect(layoutFor(w, h, true, false)).toEqual({ spread: false, beside: false, below: true, pageWidth: page });
  });

  it("keeps the translation beside from a page of 260", () => {
    expect(layoutFor(626, 900, true, false)).toMatchObject({ beside: true, below: false, pageWidth: 260 });
  });
});

describe("turning by wheel and edge clicks", () => {
  it.each([
    { x: 105, turn: "next" }, // the left fifth of a book from 100 to 600
    { x: 350, turn: null },
    { x: 590, turn: "prev" },
  ] as const)("a click at $x", ({ x, turn }) => {
    expect(edgeTurn(x, 100, 600)).toBe(turn);
  });

  it.each([
    { dx: 0, dy: 120, turn: "next" },
    { dx: 0, dy: -3, turn: "prev" },
    { dx: -40, dy: 2, turn: "next" },
    { dx: 40, dy: 0, turn: "prev" },
    { dx: 0, dy: 0, turn: null },
  ] as const)("a wheel of $dx, $dy", ({ dx, dy, turn }) => {
    expect(wheelTurn(dx, dy)).toBe(turn);
  });
});

describe("pages shown and turning", () => {
  it.each([
    { page: 1, spread: true, first: 1, second: 2, next: 3, prev: null, label: "1–2" },
    { page: 4, spread: true, first: 3, second: 4, next: 5, prev: 1, label: "3–4" },
    { page: 3, spread: true, first: 3, second: 4, next: 5, prev: 1, label: "3–4" },
    { page: 604, spread: true, first: 603, second: 604, next: null, prev: 601, label: "603–604" },
    { page: 603, spread: true, first: 603, second: 604, next: null, prev: 601, label: "603–604" },
    { page: 2, spread: true, first: 1, second: 2, next: 3, prev: null, label: "1–2" },
    { page: 4, spread: false, first: 4, second: null, next: 5, prev: 3, label: "4" },
    { page: 1, spread: false, first: 1, second: null, next: 2, prev: null, label: "1" },
    { page: 604, spread: false, first: 604, second: null, next: null, prev: 603, label: "604" },
  ])("page $page, spread $spread", ({ page, spread, first, second, next, prev, label }) => {
    const shown = pagesShown(page, spread);
    expect([shown.first, shown.second]).toEqual([first, second]);
    expect(nextPage(shown)).toBe(next);
    expect(prevPage(shown)).toBe(prev);
    expect(pagesLabel(shown)).toBe(label);
  });

  it("steps two pages in a spread and one otherwise", () => {
    expect(pagesShown(10, true).step).toBe(2);
    expect(pagesShown(10, false).step).toBe(1);
  });
});

describe("bookKey", () => {
  const press = (over: Partial<KeyPress>): KeyPress => ({
    key: "ArrowLeft",
    repeat: false,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    inText: false,
    sheetOpen: false,
    ...over,
  });

  it.each([
    { over: { key: "ArrowLeft" }, action: "next" },
    { over: { key: "ArrowRight" }, action: "prev" },
    { over: { key: "ArrowLeft", repeat: true }, action: "next" },
    { over: { key: "ArrowRight", repeat: true }, action: "prev" },
    { over: { key: "f" }, action: "f" },
    { over: { key: "F" }, action: "f" },
    { over: { key: "f", repeat: true }, action: null },
    { over: { key: "t" }, action: "t" },
    { over: { key: "j" }, action: "j" },
    { over: { key: "b" }, action: "b" },
    { over: { key: "p" }, action: "p" },
    { over: { key: "p", repeat: true }, action: null },
    { over: { key: "Escape" }, action: "escape" },
    { over: { key: "x" }, action: null },
    { over: { key: "ArrowUp" }, action: null },
    { over: { inText: true }, action: null },
    { over: { key: "t", inText: true }, action: null },
    { over: { ctrlKey: true }, action: null },
    { over: { metaKey: true }, action: null },
    { over: { key: "t", altKey: true }, action: null },
    { over: { sheetOpen: true }, action: null },
    { over: { key: "f", sheetOpen: true }, action: null },
  ])("$over → $action", ({ over, action }) => {
    expect(bookKey(press(over))).toBe(action);
  });
});
