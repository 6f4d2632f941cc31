import { describe, expect, it } from "vitest";
import { bandFor, continuation, type BandLine, type Rect } from "../../../../src/views/read/mushaf/band";

const a = (...ayat: number[]): BandLine => ({ kind: "a", ayat });
const header: BandLine = { kind: "s", ayat: [] };
const basmalah: BandLine = { kind: "b", ayat: [] };
const word = (left: number, right: number, top = 10, bottom = 40): Rect => ({ left, right, top, bottom });

describe("continuation", () => {
  // Ayah 9 runs over three lines: it starts at the end of line 0 and ends early on line 2.
  const page = [a(8, 8, 9), a(9, 9, 9), a(9, 10, 10), header, basmalah, a(10, 11)];

  it.each([
    { index: 0, active: 9, edges: { fromPrev: false, toNext: true } },
    { index: 1, active: 9, edges: { fromPrev: true, toNext: true } },
    { index: 2, active: 9, edges: { fromPrev: true, toNext: false } },
    { index: 0, active: 8, edges: { fromPrev: false, toNext: false } },
    // A header and a basmalah between two lines of the same number break the run.
    { index: 5, active: 10, edges: { fromPrev: false, toNext: false } },
    { index: 2, active: 10, edges: { fromPrev: false, toNext: false } },
    { index: 3, active: 10, edges: { fromPrev: false, toNext: false } },
  ])("line $index, ayah $active", ({ index, active, edges }) => {
    expect(continuation(page, index, active)).toEqual(edges);
  });

  it("does not look past the first or last line", () => {
    expect(continuation([a(5, 5)], 0, 5)).toEqual({ fromPrev: false, toNext: false });
  });
});

describe("bandFor", () => {
  const em = 25; // 0.12 em = 3 px
  const width = 400;

  it("draws nothing without words of the ayah", () => {
    expect(bandFor([], width, em, { fromPrev: false, toNext: false })).toBeNull();
  });

  it("spans the words, widened on both sides, from the highest top to the lowest bottom", () => {
    const band = bandFor([word(200, 260, 12, 40), word(120, 180, 8, 44)], width, em, { fromPrev: false, toNext: false });
    expect(band).toEqual({ left: 117, top: 8, width: 146, height: 36, fromPrev: false, toNext: false });
  });

  it("makes one band over an ayah of three lines, meeting the edges where it runs on", () => {
    const page = [a(8, 9, 9), a(9, 9, 9), a(9, 9, 10)];
    // Right to left: the first word of a line is the rightmost.
    const words: Rect[][] = [
      [word(150, 240), word(20, 140)], // the two words of 9 at the left end of line 0
      [word(280, 390), word(150, 270), word(10, 140)],
      [word(300, 395), word(180, 290)], // the first two words of line 2
    ];
    const bands = words.map((w, i) => bandFor(w, width, em, continuation(page, i, 9)));
    expect(bands[0]).toMatchObject({ left: 0, width: 243, fromPrev: false, toNext: true });
    expect(bands[1]).toMatchObject({ left: 0, width: 400, fromPrev: true, toNext: true });
    expect(bands[2]).toMatchObject({ left: 177, width: 223, fromPrev: true, toNext: false });
  });
});
