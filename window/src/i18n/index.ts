export { CATALOGUES, lookup, SETUP_STEPS } from "./catalogues";
export type { Catalogue, SetupStep } from "./catalogues";
export { detectLocale, preferredLanguages } from "./detect";
export { formatDate, formatNumber, formatPlural, formatters, latnTag, pluralCategory } from "./format";
export type { Formatters, PluralForms } from "./format";
export { DEFAULT_LOCALE, isLocale, LANGUAGES } from "./languages";
export type { Locale } from "./languages";
export {
  LanguageChangeProvider,
  LanguageProvider,
  useLanguage,
  useLanguageChange,
} from "./context";
export type { LanguageChangeValue, LanguageContextValue } from "./context";
