// One catalogue per interface language.
import type { Locale } from "../languages";
import { bn } from "./bn";
import { en } from "./en";
import { fr } from "./fr";
import { id } from "./id";
import { ms } from "./ms";
import { ru } from "./ru";
import { tr } from "./tr";
import type { Catalogue } from "./types";
import { zhHans } from "./zh-Hans";

export const CATALOGUES: Readonly<Record<Locale, Catalogue>> = {
  id,
  en,
  ms,
  tr,
  fr,
  bn,
  ru,
  "zh-Hans": zhHans,
};

/**
 * Looks an id from the core up in a catalogue group, using only the group's
 * own entries (an id such as "constructor" must not find an inherited member).
 */
export function lookup<T>(group: Readonly<Record<string, T>>, id: string): T | undefined {
  return Object.prototype.hasOwnProperty.call(group, id) ? group[id] : undefined;
}

export type { Catalogue, SetupStep, SourceEntry, SourceKind } from "./types";
export { SETUP_STEPS, SOURCE_KINDS } from "./types";
