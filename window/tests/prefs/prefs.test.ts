import { describe, expect, it, vi } from "vitest";
import { DEFAULT_PREFS, decodePref, encodePref, readPrefs, type Prefs } from "../../src/prefs/prefs";

const detect = () => "en" as const;

describe("readPrefs", () => {
  const cases: [string, Record<string, string>, Partial<Prefs>][] = [
    ["nothing stored", {}, { ...DEFAULT_PREFS, locale: "en" }],
    ["size 25 is not offered", { size: "25" }, { size: 24 }],
    ["size 36", { size: "36" }, { size: 36 }],
    ["size 18", { size: "18" }, { size: 18 }],
    ["size with spaces", { size: " 36" }, { size: 24 }],
    ["size 24.0", { size: "24.0" }, { size: 24 }],
    ["translation yes", { translation: "yes" }, { translation: false }],
    ["translation off", { translation: "off" }, { translation: false }],
    ["translation absent", { tajweed: "on" }, { translation: true, tajweed: true }],
    ["the two translation switches are stored apart", { translation: "off" }, { translation: false, mushafTranslation: true }],
    ["mushaf translation off", { mushaf_translation: "off" }, { translation: true, mushafTranslation: false }],
    ["bold on", { bold: "on" }, { bold: true }],
    ["bold ON", { bold: "ON" }, { bold: false }],
    ["view mushaf", { view: "mushaf" }, { view: "mushaf" }],
    ["view other", { view: "pages" }, { view: "ayat" }],
    ["theme dark", { theme: "dark" }, { theme: "dark" }],
    ["theme unknown", { theme: "sepia" }, { theme: "system" }],
    ["font kitab", { font: "kitab" }, { font: "kitab" }],
    ["font amiri-quran", { font: "amiri-quran" }, { font: "amiri-quran" }],
    ["font unknown", { font: "naskh" }, { font: "amiri" }],
    ["reciter of any text", { reciter: "gone-reciter" }, { reciter: "gone-reciter" }],
    ["locale stored", { locale: "zh-Hans" }, { locale: "zh-Hans" }],
  ];
  it.each(cases)("%s", (_name, stored, expected) => {
    expect(readPrefs(stored, detect).prefs).toMatchObject(expected);
  });

  describe("locale", () => {
    const localeCases: [string, Record<string, string>, string, string | null][] = [
      ["supported code is kept and not detected", { locale: "bn" }, "bn", null],
      ["missing code is detected and to be stored", {}, "en", "en"],
      ["unsupported code is detected and to be stored", { locale: "de" }, "en", "en"],
      ["wrong case is unsupported", { locale: "zh-hans" }, "en", "en"],
    ];
    it.each(localeCases)("%s", (_name, stored, locale, store) => {
      const probe = vi.fn(detect);
      const read = readPrefs(stored, probe);
      expect(read.prefs.locale).toBe(locale);
      expect(read.storeLocale).toBe(store);
      expect(probe).toHaveBeenCalledTimes(store === null ? 0 : 1);
    });
  });

  it("ignores inherited keys", () => {
    const stored = Object.create({ theme: "dark" }) as Record<string, string>;
    expect(readPrefs(stored, detect).prefs.theme).toBe("system");
  });
});

describe("encodePref", () => {
  const cases: [Prefs[keyof Prefs], string][] = [
    [true, "on"],
    [false, "off"],
    [26, "26"],
    ["mushaf", "mushaf"],
    ["", ""],
  ];
  it.each(cases)("%j → %j", (value, expected) => {
    expect(encodePref(value)).toBe(expected);
  });
});

describe("decodePref", () => {
  it.each([
    ["theme", "dark", { key: "theme", value: "dark" }],
    ["theme", "sepia", null],
    ["size", 28, { key: "size", value: 28 }],
    ["size", "25", null],
    ["translation", false, { key: "translation", value: false }],
    ["tajweed", "on", { key: "tajweed", value: true }],
    ["mushaf_translation", "off", { key: "mushafTranslation", value: false }],
    ["mushafTranslation", true, { key: "mushafTranslation", value: true }],
    ["bold", "yes", null],
    ["view", "mushaf", { key: "view", value: "mushaf" }],
    ["font", "kitab", { key: "font", value: "kitab" }],
    ["reciter", "", { key: "reciter", value: "" }],
    ["locale", "ru", { key: "locale", value: "ru" }],
    ["locale", "de", null],
    ["colour", "red", null],
    ["size", { n: 24 }, null],
  ])("%s = %j", (key, value, expected) => {
    expect(decodePref(key, value)).toEqual(expected);
  });
});
