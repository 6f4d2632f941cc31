import { describe, expect, it } from "vitest";
import { detectLocale } from "../../src/i18n/detect";

describe("detectLocale", () => {
  const cases: [string[], string][] = [
    [["zh-TW", "fr-CA"], "fr"],
    [["ms-MY"], "ms"],
    [["in-ID"], "id"],
    [["in"], "id"],
    [["zsm"], "ms"],
    [["de-ID"], "id"],
    [["de-DE"], "en"],
    [["zh-Hans"], "zh-Hans"],
    [["zh-CN"], "zh-Hans"],
    [["zh-SG"], "zh-Hans"],
    [["zh"], "zh-Hans"],
    [["zh-Hans-HK"], "zh-Hans"],
    [["zh-HK", "ru-RU"], "ru"],
    [["zh-Hant", "zh-TW"], "en"],
    [["zh-HK", "jv-ID"], "id"],
    [["en-GB", "id-ID"], "en"],
    [["tr-TR"], "tr"],
    [["bn-BD"], "bn"],
    [["not a tag!", "fr"], "fr"],
    [["!!", "x-ID"], "en"],
    [[], "en"],
  ];
  it.each(cases)("%j → %s", (preferred, expected) => {
    expect(detectLocale(preferred)).toBe(expected);
  });
});
