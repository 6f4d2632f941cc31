// Picks the interface language from the web view's preferred languages.
import { isLocale, type Locale } from "./languages";

/**
 * Maps one BCP 47 tag to a supported code, or null. Returns the parsed region
 * alongside so the caller can apply the Indonesian fallback.
 */
function classify(tag: string): { code: Locale | null; region: string | undefined } | null {
  let parsed: Intl.Locale;
  try {
    parsed = new Intl.Locale(tag);
  } catch {
    return null;
  }
  const { language, script, region } = parsed;
  if (language === "zh") {
    // Only Simplified Chinese is offered; Traditional (zh-TW, zh-HK, zh-Hant…) is skipped.
    const simplified = script === "Hans" || (!script && (!region || region === "CN" || region === "SG"));
    return { code: simplified ? "zh-Hans" : null, region };
  }
  // The platform may or may not have canonicalised these legacy and
  // individual-language codes already.
  const base = language === "in" ? "id" : language === "zsm" ? "ms" : language;
  return { code: isLocale(base) ? base : null, region };
}

/**
 * The first preferred language that is supported; otherwise Indonesian when
 * any preferred tag names the region ID, else English.
 */
export function detectLocale(preferred: readonly string[]): Locale {
  let indonesia = false;
  for (const tag of preferred) {
    const found = classify(tag);
    if (!found) continue;
    if (found.code) return found.code;
    if (found.region === "ID") indonesia = true;
  }
  return indonesia ? "id" : "en";
}

/** The web view's preferred languages, most preferred first. */
export function preferredLanguages(): string[] {
  if (typeof navigator === "undefined") return [];
  if (navigator.languages && navigator.languages.length > 0) return [...navigator.languages];
  return navigator.language ? [navigator.language] : [];
}
