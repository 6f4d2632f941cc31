import { describe, expect, it } from "vitest";
import type { Surah } from "../../../src/frame/surahs";
import { endMark, filterSurahs, parseAyahInput, parsePageInput, stripTranslationNumber } from "../../../src/views/read/text";

describe("stripTranslationNumber", () => {
  it.each([
    ["12. And we gave", 12, "And we gave"],
    ["12. And we gave", 13, "12. And we gave"],
    ["5[1]. Guide us", 5, "[1] Guide us"],
    ["5[1] Guide us", 5, "[1] Guide us"],
    ["7 Those who", 7, "Those who"],
    ["7.Those who", 7, "7.Those who"],
    ["In the name", 1, "In the name"],
    ["1000 years", 1, "1000 years"],
  ])("%j for ayah %i", (text, ayah, want) => {
    expect(stripTranslationNumber(text, ayah)).toBe(want);
  });
});

describe("go-to inputs", () => {
  it.each([
    ["", 286, 1],
    ["  ", 286, 1],
    ["1", 286, 1],
    ["286", 286, 286],
    ["0", 286, null],
    ["300", 286, null],
    ["2.5", 286, null],
    ["-3", 286, null],
    ["1e2", 286, null],
    ["x", 286, null],
  ])("ayah %j of %i ayat", (raw, count, want) => {
    expect(parseAyahInput(raw, count)).toBe(want);
  });

  it.each([
    ["1", 1],
    ["604", 604],
    ["605", null],
    ["0", null],
    ["", null],
    ["12.0", null],
  ])("page %j", (raw, want) => {
    expect(parsePageInput(raw)).toBe(want);
  });
});

describe("filterSurahs", () => {
  const s = (n: number, name_translit: string, meaning: string): Surah => ({
    n,
    name_translit,
    meaning,
    name_ar: "",
    revelation: "meccan",
    ayat_count: 7,
    start_page: 1,
  });
  const list = [s(1, "Al-Faatiha", "The Opening"), s(2, "Al-Baqara", "The Cow"), s(12, "Yusuf", "Joseph"), s(22, "Al-Hajj", "The Pilgrimage")];

  it.each([
    ["", [1, 2, 12, 22]],
    ["2", [2]],
    [" 12 ", [12]],
    ["cow", [2]],
    ["BAQ", [2]],
    ["al-", [1, 2, 22]],
    ["the", [1, 2, 22]],
    ["zzz", []],
  ])("%j", (filter, want) => {
    expect(filterSurahs(list, filter as string).map((x) => x.n)).toEqual(want);
  });
});

it("writes the end mark with Arabic-Indic digits", () => {
  expect(endMark(255)).toBe("\u06dd\u0662\u0665\u0665");
});
