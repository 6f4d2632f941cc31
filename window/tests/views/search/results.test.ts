import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../../../src/i18n";
import { correctionLine, countLine, orderHits, readOutcome, type Hit } from "../../../src/views/search/results";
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
    [100, true, "100+ results"],
    [100, false, `100+ results · ${CLOSEST}`],
    [3, false, `3 results · ${CLOSEST}`],
  ])("%i hits, all words %s", (count, allWords, line) => {
    expect(countLine(en, count, allWords)).toBe(line);
  });

  it("uses the language's own plural and number forms", () => {
    expect(countLine(CATALOGUES.ru, 100, true)).toBe(CATALOGUES.ru.search.results(100, true));
    expect(CATALOGUES.ru.search.results(100, true)).toContain("100+");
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
        { surah: 2, ayah: 5, page: 2, arabic: "x", translation: "t" },
        { surah: 1, ayah: 1, page: 1, arabic: "y", translation: "" },
      ],
      allWords: false,
      corrections: [{ from: "a", to: "b" }],
    });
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
