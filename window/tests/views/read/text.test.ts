import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Surah } from "../../../src/quran/surahs";
import { endMark, filterSurahs, matchSurahs, parseAyahInput, parsePageInput, stripTranslationNumber } from "../../../src/views/read/text";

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

describe("matchSurahs with the shipped names", () => {
  const here = dirname(fileURLToPath(import.meta.url));
  const dataDir = resolve(here, "../../..", process.env.LUMARA_DATA_DIR ?? "../../shared/data");
  const rows = (
    JSON.parse(readFileSync(resolve(dataDir, "tables/surahs.json"), "utf8")) as {
      surahs: { n: number; ar: string; translit: string; translit_intl: string; en: string; ayat: number; start_page: number }[];
    }
  ).surahs;
  // The English interface names surahs the international way, the Indonesian one its own way.
  const names = (key: "translit" | "translit_intl"): Surah[] =>
    rows.map((r) => ({ n: r.n, name_translit: r[key], meaning: r.en, name_ar: r.ar, revelation: "meccan", ayat_count: r.ayat, start_page: r.start_page }));
  const lists = { intl: names("translit_intl"), id: names("translit") };

  it.each([
    ["fatiha", [1]],
    ["Al-Fatihah", [1]],
    ["alfaatiha", [1]],
    ["baqarah", [2]],
    ["al baqara", [2]],
    ["yasin", [36]],
    ["ya sin", [36]],
    ["ikhlas", [112]],
    ["imran", [3]],
    ["maidah", [5]],
    ["rahman", [55]],
    ["nas", [114]],
    ["kahf", [18]],
    ["البقرة", [2]],
    ["بقرة", [2]],
    ["الإخلاص", [112]],
    ["الاخلاص", [112]],
    ["qqq", []],
  ])("%j", (filter, want) => {
    for (const list of Object.values(lists)) {
      const got = matchSurahs(list, filter as string).surahs.map((x) => x.n);
      for (const n of want as number[]) expect(got, `${filter} in ${list[0].name_translit}`).toContain(n);
      if ((want as number[]).length === 0) expect(got).toEqual([]);
    }
  });

  it.each([
    ["2:255", 2, 255],
    ["2.255", 2, 255],
    [" 18 : 10 ", 18, 10],
    ["36", 36, null],
  ])("%j is a surah and an ayah", (filter, surah, ayah) => {
    const got = matchSurahs(lists.intl, filter as string);
    expect(got.surahs.map((x) => x.n)).toEqual([surah]);
    expect(got.ayah).toBe(ayah);
  });
});
