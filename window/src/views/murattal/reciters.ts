// What the recitation screen shows of the reciters: derived values, texts,
// avatars, trouble categories and the two lists. Pure: texts come from the
// catalogue and numbers through the language's formatter.
import type { ReciterRow, Status } from "../../api/types";
import { lookup, type Catalogue } from "../../i18n/catalogues";
import { AYAH_TOTAL, SURAH_COUNT } from "../../quran/positions";
import { byName, isUsable } from "../reader-settings/reciters";

/** Formats a number in the interface language. */
export type Num = (n: number, options?: Intl.NumberFormatOptions) => string;

/** Ayat the reciter can ever have: those the source has timing for. */
export function totalOf(r: Pick<ReciterRow, "untimed">): number {
  return AYAH_TOTAL - r.untimed;
}

export function isPartial(r: Pick<ReciterRow, "installed" | "on_disk">): boolean {
  return !r.installed && r.on_disk > 0;
}

/** Whole percent done; a download shows 100 only once it is complete. */
export function percentage(done: number, total: number): number {
  const ceiling = done < total ? 99 : 100;
  return Math.min(ceiling, Math.round((done / Math.max(1, total)) * 100));
}

export function progressText(t: Catalogue, num: Num, kind: string, done: number, total: number, surahs: number): string {
  const count = kind === "per_surah" ? t.murattal.surahs(surahs, SURAH_COUNT) : t.murattal.files(done, total);
  return `${num(percentage(done, total))}% · ${count}`;
}

/** Decimal units: GB with one decimal from 10^9 bytes on, else whole MB. */
export function sizeText(num: Num, bytes: number): string {
  if (bytes >= 1e9) {
    return `${num(bytes / 1e9, { minimumFractionDigits: 1, maximumFractionDigits: 1 })} GB`;
  }
  return `${num(Math.round(bytes / 1e6))} MB`;
}

export function detailLine(t: Catalogue, num: Num, r: ReciterRow): string {
  const parts = r.notes.map((key) => lookup(t.murattal.notes, key) ?? key);
  parts.push(lookup(t.murattal.styles, r.style) ?? r.style);
  parts.push(`${num(r.bitrate)} kbps`);
  parts.push(`≈ ${sizeText(num, r.bytes)}`);
  if (r.installed) parts.push(t.murattal.installed);
  else if (isPartial(r)) parts.push(progressText(t, num, r.kind, r.files, totalOf(r), r.surahs));
  if (r.untimed > 0) parts.push(t.murattal.untimed(r.untimed));
  return parts.join(" · ");
}

const ARTICLES: ReadonlySet<string> = new Set(["Al", "As", "Ash", "Ar", "Abdus", "Ad", "An"]);

/** First letters of the first and last capitalised words, articles left out. */
export function initials(name: string): string {
  const words = name.split(/[ -]+/).filter((w) => /^[A-Z]/.test(w) && !ARTICLES.has(w));
  if (words.length === 0) return "";
  if (words.length === 1) return words[0][0];
  return words[0][0] + words[words.length - 1][0];
}

export const AVATAR_COLOURS = ["#1f7a5b", "#2f6fb0", "#8a5a2b", "#7b4fa0", "#a8433a", "#2b7f86", "#5f6f2a", "#9c3f74"] as const;

export function avatarColour(name: string): string {
  let sum = 0;
  for (let i = 0; i < name.length; i++) sum += name.charCodeAt(i);
  return AVATAR_COLOURS[sum % AVATAR_COLOURS.length];
}

export type TroubleCategory = "network" | "server" | "storage" | "other";

const SERVER_CODES: ReadonlySet<string> = new Set([
  "download",
  "download_interrupted",
  "not_mp3",
  "too_large",
  "no_timing",
  "bad_timing",
  "no_playable_timing",
]);
const STORAGE_CODES: ReadonlySet<string> = new Set(["io", "write_interrupted", "database"]);

export function troubleCategory(code: string): TroubleCategory {
  if (code === "network") return "network";
  if (SERVER_CODES.has(code)) return "server";
  if (STORAGE_CODES.has(code)) return "storage";
  return "other";
}

/** The usable reciters, without the one the running job fetches, by name. */
export function mineList(reciters: readonly ReciterRow[], jobId: string | null): ReciterRow[] {
  return byName(reciters.filter((r) => isUsable(r) && r.id !== jobId));
}

/** The reciters with no file yet, without the one the running job fetches, by name. */
export function othersList(reciters: readonly ReciterRow[], jobId: string | null): ReciterRow[] {
  return byName(reciters.filter((r) => r.files === 0 && r.id !== jobId));
}

export type Tab = "mine" | "others";

export function initialTab(status: Pick<Status, "reciters">): Tab {
  return (status.reciters ?? []).some(isUsable) ? "mine" : "others";
}
