import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../../../src/i18n";
import {
  correctionLine,
  countLine,
  moreToLoad,
  orderHits,
  readOutcome,
  shownMarks,
  withMore,
  type Hit,
} from "../../../src/views/search/results";
import { shownArabic, stripTranslationNumber } from "../../../src/views/search/text";
import { shippedText } from "./harness";

const en = CATALOGUES.en;
const CLOSEST = en.search.closest;

describe("count line", () => {
  it.each([
    [0, true, "No results."],
    [0, false, "No results."],
    [1, true, "1 result"],
    [2, true, "2 results"],
    [99, true, "99 results"],
    // The core counts every matching ayah, so the count is never a lower bound.
    [100, true, "100 results"],
    [1746, true, "1,746 results"],
    [100, false, `100 results · ${CLOSEST}`],
    [3, false, `3 results · ${CLOSEST}`],
  ])("%i hits, all words %s", (count, allWords, line) => {
    expect(countLine(en, count, allWords)).toBe(line);
  });

  it("uses the language's own plural and number forms", () => {
    expect(countLine(CATALOGUES.ru, 101, true)).toBe(CATALOGUES.ru.search.results(101, false));
    expect(countLine(CATALOGUES.ru, 101, true)).not.toContain("+");
  });
});

describe("corrections", () => {
  it("writes each as from → to, joined by commas", () => {
    expect(
      correctionLine(en, [
        { from: "mercyy", to: "mercy" },
        { from: "lrod", to: "lord" },
      ]),
    ).toBe("Spelling adjusted: mercyy → mercy, lrod → lord");
  });
});

const hit = (surah: number, ayah: number): Hit => ({ surah, ayah, page: 1, arabic: "", translation: "" });

describe("order of hits", () => {
  const received = [hit(18, 10), hit(2, 255), hit(2, 3), hit(1, 7)];

  it("keeps the core's order for best match", () => {
    expect(orderHits(received, "relevance")).toEqual(received);
  });

  it("sorts by surah, then ayah, for mushaf order, leaving the received list alone", () => {
    expect(orderHits(received, "mushaf").map((h) => `${h.surah}:${h.ayah}`)).toEqual(["1:7", "2:3", "2:255", "18:10"]);
    expect(received[0]).toEqual(hit(18, 10));
  });
});

describe("reading the result", () => {
  it("keeps well-formed hits and corrections and drops the rest", () => {
    const outcome = readOutcome({
      hits: [
        { surah: 2, ayah: 5, page: 2, arabic: "x", translation: "t" },
        { surah: "2", ayah: 5, page: 2, arabic: "x", translation: "t" },
        null,
        { surah: 1, ayah: 1, page: 1, arabic: "y", translation: null },
      ],
      all_words: false,
      corrections: [{ from: "a", to: "b" }, { from: 1 }],
    });
    expect(outcome).toEqual({
      hits: [
        { surah: 2, ayah: 5, page: 2, arabic: "x", translation: "t", marks: [] },
        { surah: 1, ayah: 1, page: 1, arabic: "y", translation: "", marks: [] },
      ],
      allWords: false,
      corrections: [{ from: "a", to: "b" }],
      // Without a total from the core, the hits received are all there are.
      total: 2,
      truncated: false,
    });
  });

  it("reads the total, the truncation and the marks that fit the text", () => {
    const outcome = readOutcome({
      hits: [{ surah: 2, ayah: 43, page: 7, arabic: "abcdefgh", translation: "", arabic_marks: [[0, 3], [5, 9], [4, 4], ["1", 2], [6, 8]] }],
      all_words: true,
      corrections: [],
      total: 250,
      truncated: true,
    });
    expect(outcome.total).toBe(250);
    expect(outcome.truncated).toBe(true);
    expect(outcome.hits[0].marks).toEqual([
      [0, 3],
      [6, 8],
    ]);
  });
});

describe("pages of hits", () => {
  const page = (from: number, count: number, total: number) =>
    readOutcome({ hits: Array.from({ length: count }, (_, i) => hit(2, from + i)), all_words: true, corrections: [], total });

  it("adds the next page after the loaded hits until all are there", () => {
    let outcome = page(1, 100, 230);
    expect(moreToLoad(outcome)).toBe(100);
    outcome = withMore(outcome, page(101, 100, 230));
    expect(outcome.hits).toHaveLength(200);
    expect(moreToLoad(outcome)).toBe(30);
    outcome = withMore(outcome, page(201, 30, 230));
    expect(outcome.hits.map((h) => h.ayah)).toEqual(Array.from({ length: 230 }, (_, i) => i + 1));
    expect(moreToLoad(outcome)).toBe(0);
  });

  it("never shows a hit twice when a page overlaps what is loaded", () => {
    const outcome = withMore(page(1, 100, 150), page(91, 60, 150));
    expect(outcome.hits).toHaveLength(150);
    expect(new Set(outcome.hits.map((h) => h.ayah)).size).toBe(150);
  });
});

describe("marks on the shown Arabic", () => {
  it.each([
    ["kept when nothing is cut", "aa bb cc", "aa bb cc", [[3, 5]], [[3, 5]]],
    ["shifted past the basmalah", "xx yy aa bb", "aa bb", [[6, 8], [9, 11]], [[0, 2], [3, 5]]],
    ["those in the cut part dropped", "xx yy aa", "aa", [[0, 2], [6, 8]], [[0, 2]]],
    ["none when the shown text is not the stored one's end", "aa bb", "zz", [[0, 2]], []],
  ] as const)("%s", (_, stored, shown, marks, expected) => {
    expect(shownMarks(stored, shown, marks)).toEqual(expected);
  });
});

// The opening ayah and surah 9 keep their first ayah whole; every other
// surah's ayah 1 starts after the four words of the basmalah that the shipped
// text puts there.

describe("shown texts", () => {
  it.each([
    [2, 1, false],
    [18, 1, false],
    [96, 1, false],
    [1, 1, true],
    [9, 1, true],
    [2, 2, true],
  ])("%i:%i with the shipped text (kept whole: %s)", (surah, ayah, whole) => {
    const text = shippedText(surah, ayah);
    const shown = shownArabic(surah, ayah, text);
    if (whole) {
      expect(shown).toBe(text);
    } else {
      expect(shown).toBe(text.split(" ").slice(4).join(" "));
    }
  });

  it.each([
    [5, "5. Those are upon guidance", "Those are upon guidance"],
    [5, "5 Those", "Those"],
    [5, "5[1]. Those", "[1] Those"],
    [5, "5[1] Those", "[1] Those"],
    [5, "6. Those", "6. Those"],
    [5, "5.Those", "5.Those"],
    [5, "Those 5. are", "Those 5. are"],
    [255, "255. <mark>Allah</mark>", "<mark>Allah</mark>"],
  ])("translation of ayah %i: %s", (ayah, text, shown) => {
    expect(stripTranslationNumber(text, ayah)).toBe(shown);
  });
});
