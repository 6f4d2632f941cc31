import { describe, expect, it } from "vitest";
import { CATALOGUES } from "../../src/i18n/catalogues";
import { formatDate, formatNumber, formatPlural, formatters, pluralCategory } from "../../src/i18n/format";
import type { Locale } from "../../src/i18n/languages";

describe("plural selection", () => {
  const cases: [Locale, number, string][] = [
    ["en", 1, "1 ayah"],
    ["en", 0, "0 ayat"],
    ["en", 7, "7 ayat"],
    ["en", 6236, "6,236 ayat"],
    ["ru", 1, "1 аят"],
    ["ru", 21, "21 аят"],
    ["ru", 3, "3 аята"],
    ["ru", 5, "5 аятов"],
    ["ru", 11, "11 аятов"],
    ["ru", 1.5, "1,5 аята"],
    ["fr", 1, "1\u00a0verset"],
    ["fr", 2, "2\u00a0versets"],
    ["tr", 1, "1 ayet"],
    ["ms", 1, "1 ayat"],
    ["id", 286, "286 ayat"],
    ["zh-Hans", 7, "7节"],
    ["bn", 1, "1টি আয়াত"],
    ["bn", 286, "286টি আয়াত"],
  ];
  it.each(cases)("%s %d → %s", (locale, n, expected) => {
    expect(CATALOGUES[locale].reader.ayatCount(n)).toBe(expected);
  });

  it("falls back to other when the forms lack the category", () => {
    expect(pluralCategory("ru", 5)).toBe("many");
    expect(formatPlural("ru", 5, { one: "# one", other: "# other" })).toBe("5 other");
  });

  it("replaces only the first #", () => {
    expect(formatPlural("en", 3, { other: "# of #" })).toBe("3 of #");
  });
});

describe("Latin digits", () => {
  const cases: [Locale, number, string][] = [
    ["bn", 604, "604"],
    ["bn", 123456, "1,23,456"],
    ["en", 123456, "123,456"],
    ["zh-Hans", 6236, "6,236"],
  ];
  it.each(cases)("%s formats %d as %s", (locale, n, expected) => {
    expect(formatNumber(locale, n)).toBe(expected);
  });

  it("keeps Latin digits with options too", () => {
    expect(formatNumber("bn", 12.34, { maximumFractionDigits: 1 })).toBe("12.3");
  });

  it("reuses one formatter object per language", () => {
    expect(formatters("bn")).toBe(formatters("bn"));
  });
});

describe("formatDate", () => {
  const cases: [Locale, string, string][] = [
    ["en", "not a date at all", "not a date"],
    ["en", "2024-13-45T00:00:00Z", "2024-13-45"],
    ["en", "", ""],
    ["bn", "yesterday", "yesterday"],
  ];
  it.each(cases)("%s shows %j as %j", (locale, stamp, expected) => {
    expect(formatDate(locale, stamp)).toBe(expected);
  });

  it("formats a parsable stamp in the medium style with Latin digits", () => {
    const stamp = "2024-03-09T12:00:00+00:00";
    const expected = new Intl.DateTimeFormat("bn-u-nu-latn", { dateStyle: "medium" }).format(new Date(stamp));
    expect(formatDate("bn", stamp)).toBe(expected);
    expect(formatDate("bn", stamp)).toMatch(/2024/);
    expect(formatDate("en", stamp)).toMatch(/Mar 9, 2024/);
  });
});
