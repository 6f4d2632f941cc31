import { describe, expect, it } from "vitest";
import { mergeSurahs } from "../../src/quran/surahs";

const row = (n: number) => ({ n, name_ar: `s${n}`, revelation: "meccan", ayat_count: 7, start_page: 1 });

describe("mergeSurahs", () => {
  it("keeps the surah order and drops surahs without a name row", () => {
    const merged = mergeSurahs([row(1), row(2), row(3)], [
      { n: 3, translit: "Ali 'Imran", meaning: "Family of Imran" },
      { n: 1, translit: "Al-Fatihah", meaning: "The Opening" },
    ]);
    expect(merged.map((s) => [s.n, s.name_translit, s.meaning, s.name_ar])).toEqual([
      [1, "Al-Fatihah", "The Opening", "s1"],
      [3, "Ali 'Imran", "Family of Imran", "s3"],
    ]);
  });

  it("is empty until both lists arrived", () => {
    expect(mergeSurahs([row(1)], null)).toEqual([]);
    expect(mergeSurahs(null, [{ n: 1, translit: "a", meaning: "b" }])).toEqual([]);
  });
});
