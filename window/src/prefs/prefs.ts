// The reader's preferences as stored in the core's settings (strings only),
// with the rules for reading them back and encoding them for storage.
import { DEFAULT_LOCALE, isLocale, type Locale } from "../i18n/languages";

export const FONTS = ["amiri", "amiri-quran", "kitab"] as const;
export type Font = (typeof FONTS)[number];

/** The CSS family of each Arabic text font. */
export const FONT_FAMILIES: Readonly<Record<Font, string>> = {
  amiri: "Amiri",
  "amiri-quran": "Amiri Quran",
  kitab: "Kitab",
};

export const SIZES = [18, 20, 22, 24, 26, 28, 32, 36] as const;
export type Size = (typeof SIZES)[number];

export const THEMES = ["system", "light", "dark"] as const;
export type Theme = (typeof THEMES)[number];

export type View = "ayat" | "mushaf";

export interface Prefs {
  /** The translation under each ayah of the ayat view. */
  translation: boolean;
  /** The translation panel beside the mushaf's page; a switch of its own. */
  mushafTranslation: boolean;
  tajweed: boolean;
  bold: boolean;
  view: View;
  font: Font;
  size: Size;
  theme: Theme;
  /** A reciter id, or "" for none. */
  reciter: string;
  locale: Locale;
}

export type PrefKey = keyof Prefs;

/** The record before the stored settings are known. */
export const DEFAULT_PREFS: Readonly<Prefs> = {
  translation: true,
  mushafTranslation: true,
  tajweed: false,
  bold: false,
  view: "ayat",
  font: "amiri",
  size: 24,
  theme: "system",
  reciter: "",
  locale: DEFAULT_LOCALE,
};

export type StoredSettings = Readonly<Record<string, string | undefined>>;

function own(stored: StoredSettings, key: string): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(stored, key)) return undefined;
  const v = stored[key];
  return typeof v === "string" ? v : undefined;
}

type Flag = "translation" | "mushafTranslation" | "tajweed" | "bold";

/** The settings key each preference is stored under, where it differs from its name. */
export const STORED_KEYS: Readonly<Partial<Record<PrefKey, string>>> = { mushafTranslation: "mushaf_translation" };

/** The settings key of a preference. */
export function storedKey(key: PrefKey): string {
  return STORED_KEYS[key] ?? key;
}

function flag(stored: StoredSettings, key: Flag): boolean {
  const v = own(stored, storedKey(key));
  return v === undefined ? DEFAULT_PREFS[key] : v === "on";
}

function parseSize(raw: string | undefined): Size {
  // Only the exact decimal spelling of an offered size counts ("24", not "24.0" or " 24").
  const hit = SIZES.find((s) => String(s) === raw);
  return hit ?? DEFAULT_PREFS.size;
}

export interface ReadPrefs {
  prefs: Prefs;
  /** The detected language when the stored one was missing or unsupported: store it. */
  storeLocale: Locale | null;
}

/**
 * Reads the stored settings into the record. A value outside its list reads as
 * the key's default; the stored string is left as it is. The language falls
 * back to `detect()`, which the caller then stores.
 */
export function readPrefs(stored: StoredSettings, detect: () => Locale): ReadPrefs {
  const view = own(stored, "view");
  const font = own(stored, "font");
  const theme = own(stored, "theme");
  const locale = own(stored, "locale");
  const detected = isLocale(locale) ? null : detect();
  return {
    prefs: {
      translation: flag(stored, "translation"),
      mushafTranslation: flag(stored, "mushafTranslation"),
      tajweed: flag(stored, "tajweed"),
      bold: flag(stored, "bold"),
      view: view === "mushaf" ? "mushaf" : "ayat",
      font: (FONTS as readonly string[]).includes(font ?? "") ? (font as Font) : DEFAULT_PREFS.font,
      size: parseSize(own(stored, "size")),
      theme: theme === "light" || theme === "dark" ? theme : "system",
      reciter: own(stored, "reciter") ?? DEFAULT_PREFS.reciter,
      locale: detected ?? (locale as Locale),
    },
    storeLocale: detected,
  };
}

/** The string a preference value is stored as: booleans as "on"/"off". */
export function encodePref(value: Prefs[PrefKey]): string {
  if (typeof value === "boolean") return value ? "on" : "off";
  return String(value);
}

/**
 * Reads one preference given from outside (a script): the stored string form
 * or the value itself. Null when the key is unknown or the value is not one of
 * the key's values.
 */
export function decodePref(key: string, value: unknown): { key: PrefKey; value: Prefs[PrefKey] } | null {
  const text = typeof value === "boolean" ? (value ? "on" : "off") : typeof value === "number" ? String(value) : value;
  if (typeof text !== "string") return null;
  if (key === "mushaf_translation") key = "mushafTranslation";
  switch (key) {
    case "translation":
    case "mushafTranslation":
    case "tajweed":
    case "bold":
      return text === "on" || text === "off" ? { key, value: text === "on" } : null;
    case "view":
      return text === "ayat" || text === "mushaf" ? { key, value: text } : null;
    case "font":
      return (FONTS as readonly string[]).includes(text) ? { key, value: text as Font } : null;
    case "size": {
      const size = SIZES.find((s) => String(s) === text);
      return size === undefined ? null : { key, value: size };
    }
    case "theme":
      return (THEMES as readonly string[]).includes(text) ? { key, value: text as Theme } : null;
    case "reciter":
      return { key, value: text };
    case "locale":
      return isLocale(text) ? { key, value: text } : null;
    default:
      return null;
  }
}
