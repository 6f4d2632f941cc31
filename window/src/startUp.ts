// The requests start-up sends before anything is drawn. main.tsx imports this module
// ahead of the rest, so these few small modules are evaluated first and the first
// requests travel while the rest of the script (catalogues, views) is evaluated. The
// first frame's own requests follow as soon as the settings and the last place are
// in, without waiting for App to be drawn and to run its effects. App asks for the
// same things and receives these answers (see api/early.ts).
import { ayatArgs } from "./api/api";
import { askEarly } from "./api/early";
import type { AyahRef } from "./api/types";
import { detectLocale, preferredLanguages } from "./i18n/detect";
import { readPrefs, type Prefs, type ReadPrefs, type StoredSettings } from "./prefs/prefs";
import { ayatIn, pageOf, validPlace, type Ref } from "./quran/positions";

/**
 * The preferences in the stored settings, with the language detected from the
 * system's where none is stored. Start-up's early requests and App read them
 * alike, so that both ask for the same first frame.
 */
export function readStartPrefs(stored: StoredSettings | null | undefined): ReadPrefs {
  return readPrefs(stored ?? {}, () => detectLocale(preferredLanguages()));
}

/** Where reading starts when no last place is stored. */
export const FIRST_PLACE: Ref = { surah: 1, ayah: 1 };

/**
 * The stored last place, when it names an ayah. Start-up's early requests and
 * App read it alike, so that both ask for the same place.
 */
export function lastPlace(last: AyahRef | null | undefined): Ref | null {
  return last ? validPlace(last.surah, last.ayah) : null;
}

/**
 * Asks for the rest of what the first frame shows once the settings are known:
 * the status, the surah names and the place's ayat or page, all at once.
 */
export function askFirstFrame(prefs: Prefs, place: Ref): Promise<unknown>[] {
  const asks = [askEarly("status"), askEarly("surah_names", { locale: prefs.locale })];
  if (prefs.view === "mushaf") asks.push(askEarly("mushaf_page", { page: pageOf(place.surah, place.ayah) }));
  else asks.push(askEarly("ayat", ayatArgs(place.surah, 1, ayatIn(place.surah), prefs.tajweed)));
  return asks;
}

/**
 * Asks for what the first frame needs that depends on nothing else, and then, once
 * the settings and the last place are in, for the first frame itself; not while a
 * detected language is still to be stored, since the status is asked only after
 * that (App stores it).
 */
export function askStartUp(): void {
  const settings = askEarly("settings");
  const last = askEarly("last_read");
  for (const cmd of ["surahs", "bookmarks"]) void askEarly(cmd);
  Promise.all([settings, last]).then(
    ([stored, lastRead]) => {
      const { prefs, storeLocale } = readStartPrefs(stored as StoredSettings | null);
      if (storeLocale) return;
      askFirstFrame(prefs, lastPlace(lastRead as AyahRef | null) ?? FIRST_PLACE);
    },
    () => undefined,
  );
}

// At load, not from main.tsx's own body: that runs only after every module it
// imports has been evaluated.
askStartUp();
