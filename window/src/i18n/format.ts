// Locale-aware numbers, plurals and dates. Every formatter is created for the
// language code with "-u-nu-latn" appended, so all languages (Bengali too)
// show Latin digits.
import type { Locale } from "./languages";

export type PluralForms = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };

const numberFormats = new Map<string, Intl.NumberFormat>();
const pluralRules = new Map<string, Intl.PluralRules>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

export function latnTag(locale: Locale): string {
  return `${locale}-u-nu-latn`;
}

function cached<T>(cache: Map<string, T>, locale: Locale, make: (tag: string) => T): T {
  let value = cache.get(locale);
  if (value === undefined) {
    value = make(latnTag(locale));
    cache.set(locale, value);
  }
  return value;
}

/** Formats a number with the language's grouping; options build a one-off formatter. */
export function formatNumber(locale: Locale, n: number, options?: Intl.NumberFormatOptions): string {
  if (options) return new Intl.NumberFormat(latnTag(locale), options).format(n);
  return cached(numberFormats, locale, (tag) => new Intl.NumberFormat(tag)).format(n);
}

/** The CLDR plural category of n in the language. */
export function pluralCategory(locale: Locale, n: number): Intl.LDMLPluralRule {
  return cached(pluralRules, locale, (tag) => new Intl.PluralRules(tag)).select(n);
}

/**
 * Picks the form for n's plural category (the `other` form when the language's
 * forms lack that category) and puts the formatted number in place of its
 * first "#".
 */
export function formatPlural(locale: Locale, n: number, forms: PluralForms): string {
  const category = pluralCategory(locale, n);
  const form = Object.prototype.hasOwnProperty.call(forms, category) ? forms[category] : undefined;
  const chosen = form ?? forms.other;
  const number = formatNumber(locale, n);
  return chosen.replace("#", () => number);
}

/**
 * Shows a stored timestamp as a date in the medium style of the language, or
 * its first ten characters when it does not parse as a date.
 */
export function formatDate(locale: Locale, stamp: string): string {
  const time = Date.parse(stamp);
  if (Number.isNaN(time)) return stamp.slice(0, 10);
  return cached(dateFormats, locale, (tag) => new Intl.DateTimeFormat(tag, { dateStyle: "medium" })).format(time);
}

export interface Formatters {
  num: (n: number, options?: Intl.NumberFormatOptions) => string;
  plural: (n: number, forms: PluralForms) => string;
  date: (stamp: string) => string;
}

const bound = new Map<Locale, Formatters>();

/** The three formatters bound to one language (one object per language). */
export function formatters(locale: Locale): Formatters {
  let f = bound.get(locale);
  if (!f) {
    f = {
      num: (n, options) => formatNumber(locale, n, options),
      plural: (n, forms) => formatPlural(locale, n, forms),
      date: (stamp) => formatDate(locale, stamp),
    };
    bound.set(locale, f);
  }
  return f;
}
