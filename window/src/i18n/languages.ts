// The interface languages, in the order the language picker lists them.

export const LANGUAGES = [
  { code: "id", name: "Bahasa Indonesia" },
  { code: "en", name: "English" },
  { code: "ms", name: "Bahasa Melayu" },
  { code: "tr", name: "Türkçe" },
  { code: "fr", name: "Français" },
  { code: "bn", name: "বাংলা" },
  { code: "ru", name: "Русский" },
  { code: "zh-Hans", name: "简体中文" },
] as const;

export type Locale = (typeof LANGUAGES)[number]["code"];

/** The language of the document until the stored preferences are known. */
export const DEFAULT_LOCALE: Locale = "id";

const codes: ReadonlySet<string> = new Set(LANGUAGES.map((l) => l.code));

export function isLocale(value: unknown): value is Locale {
  return typeof value === "string" && codes.has(value);
}
