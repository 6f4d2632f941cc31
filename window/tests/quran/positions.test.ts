import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import {
  AYAH_TOTAL,
  arabicDigits,
  ayahOfGlobal,
  ayatIn,
  globalAyah,
  juzOfPage,
  juzStart,
  nextAyah,
  pageOf,
  pageSegments,
  pageStart,
} from "../../src/quran/positions";

// The same file the build compiles in; the helpers must agree with it.
const dataDir = resolve(__dirname, "../..", process.env.LUMARA_DATA_DIR ?? "../../shared/data");
const map = JSON.parse(readFileSync(resolve(dataDir, "tables/page-map.json"), "utf8")) as {
  pages: [number, number][];
  juz: [number, number][];
  ayat: number[];
};

describe("position tables", () => {
  it("match the shared page map", () => {
    expect(map.pages).toHaveLength(604);
    expect(map.juz).toHaveLength(30);
    expect(map.ayat).toHaveLength(114);
    map.pages.forEach(([s, a], i) => expect(pageStart(i + 1)).toEqual({ surah: s, ayah: a }));
    map.juz.forEach(([s, a], i) => expect(juzStart(i + 1)).toEqual({ surah: s, ayah: a }));
    map.ayat.forEach((n, i) => expect(ayatIn(i + 1)).toBe(n));
    expect(AYAH_TOTAL).toBe(6236);
  });

  it("give every ayah exactly one page, and pages cover the Qur'an in order", () => {
    let expected = 1;
    for (let page = 1; page <= 604; page++) {
      for (const seg of pageSegments(page)) {
        for (let a = seg.first; a <= seg.last; a++) {
          expect(globalAyah(seg.surah, a)).toBe(expected);
          expect(pageOf(seg.surah, a)).toBe(page);
          expected++;
        }
      }
    }
    expect(expected - 1).toBe(6236);
  });

  it.each([
    ["1", 1, "1:1"],
    ["2", 2, "2:1"],
    ["3", 3, "2:6"],
    ["50", 50, "3:1"],
    ["77", 77, "4:1"],
    ["106", 106, "4:176"],
    ["107", 107, "5:3"],
    ["600", 600, "100:6"],
    ["604", 604, "112:1"],
    ["0 is outside", 0, "1:1"],
    ["605 is outside", 605, "1:1"],
  ])("pageStart of page %s", (_name, page, expected) => {
    const r = pageStart(page);
    expect(`${r.surah}:${r.ayah}`).toBe(expected);
  });

  it.each([
    [2, 5, 2],
    [2, 6, 3],
    [1, 1, 1],
    [114, 6, 604],
    [4, 176, 106],
  ])("pageOf %i:%i is %i", (s, a, page) => expect(pageOf(s, a)).toBe(page));

  it.each([
    [1, "1:1-7"],
    [2, "2:1-5"],
    [106, "4:176-176 5:1-2"],
    [604, "112:1-4 113:1-5 114:1-6"],
    [0, ""],
  ])("pageSegments of %i", (page, expected) => {
    const text = pageSegments(page)
      .map((s) => `${s.surah}:${s.first}-${s.last}`)
      .join(" ");
    expect(text).toBe(expected);
  });

  it.each([
    [1, 1],
    [21, 1],
    [22, 2],
    [604, 30],
  ])("juzOfPage %i is %i", (page, juz) => expect(juzOfPage(page)).toBe(juz));

  it("has the juz starts and the ayah counts outside their ranges", () => {
    expect(juzStart(2)).toEqual({ surah: 2, ayah: 142 });
    expect(juzStart(31)).toEqual({ surah: 1, ayah: 1 });
    expect(ayatIn(0)).toBe(0);
    expect(ayatIn(115)).toBe(0);
    expect(ayatIn(2)).toBe(286);
  });

  it.each([
    [1, "1:1"],
    [7, "1:7"],
    [8, "2:1"],
    [6236, "114:6"],
    [7000, "114:6"],
    [0, "1:1"],
  ])("ayahOfGlobal %i", (n, expected) => {
    const r = ayahOfGlobal(n);
    expect(`${r.surah}:${r.ayah}`).toBe(expected);
  });

  it("round-trips global numbers and steps through the Qur'an with nextAyah", () => {
    let at: { surah: number; ayah: number } | null = { surah: 1, ayah: 1 };
    let n = 1;
    while (at) {
      expect(globalAyah(at.surah, at.ayah)).toBe(n);
      expect(ayahOfGlobal(n)).toEqual(at);
      at = nextAyah(at.surah, at.ayah);
      n++;
    }
    expect(n - 1).toBe(6236);
    expect(nextAyah(1, 7)).toEqual({ surah: 2, ayah: 1 });
    expect(nextAyah(114, 6)).toBeNull();
  });

  it("writes Arabic-Indic digits", () => {
    expect(arabicDigits(0)).toBe("٠");
    expect(arabicDigits(604)).toBe("٦٠٤");
    expect(arabicDigits(1234567890)).toBe("١٢٣٤٥٦٧٨٩٠");
  });
});
