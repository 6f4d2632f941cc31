// The result shapes the window reads. Only the keys the views use are typed;
// the core may send more.

export interface CatalogueEntry {
  id: string;
  licence: string;
  attribution_url: string;
  locale: string | null;
}

export interface SourceRow {
  id: string;
  version: string;
  imported_at: string;
  attribution_url: string;
}

export interface AudioHost {
  name: string;
  licence: string;
  url: string;
}

export interface DownloadFailure {
  reciter: string;
  code: string;
  detail: string;
}

/** One reciter of the catalogue, with what of it is on disk. */
export interface ReciterRow {
  id: string;
  name: string;
  style: string;
  bitrate: number;
  /** The approximate size of the whole recitation. */
  bytes: number;
  /** Keys of notes the window translates. */
  notes: string[];
  kind: "per_ayah" | "per_surah";
  host: AudioHost;
  /** Ayat that can be played from the files on disk. */
  files: number;
  /** Surahs with a file on disk. */
  surahs: number;
  /** Ayat without timing at the source, which cannot be played. */
  untimed: number;
  /** Bytes of the reciter's files on disk. */
  on_disk: number;
  installed: boolean;
  downloading: boolean;
}

export interface Status {
  text: boolean;
  tajweed: boolean;
  translation: boolean;
  mushaf: boolean;
  stale: boolean;
  sources: SourceRow[];
  catalogue: CatalogueEntry[];
  reciters: ReciterRow[];
  audio_hosts: AudioHost[];
  download_failure: DownloadFailure | null;
  /** Why the store was opened read-only (nothing can be saved), or null. */
  read_only?: "read_only" | "disk_full" | null;
}

export interface SurahRow {
  n: number;
  name_ar: string;
  revelation: string;
  ayat_count: number;
  start_page: number;
}

export interface SurahName {
  n: number;
  translit: string;
  meaning: string;
}

export interface TajweedSpan {
  rule: string;
  start: number;
  end: number;
}

export interface AyahRow {
  surah: number;
  ayah: number;
  arabic: string;
  page: number;
  juz: number;
  tajweed: TajweedSpan[];
  /** Null when the installed translation has no row for this ayah. */
  translation: string | null;
  footnotes: string | null;
  starred: boolean;
}

export interface SearchResult {
  hits: Record<string, unknown>[];
  all_words: boolean;
  corrections: unknown[];
  /** How many ayat match in all; `hits` is the page from the asked offset. */
  total?: number;
  truncated?: boolean;
}

export interface BookmarkRow {
  id: number;
  surah: number;
  ayah: number;
  page: number;
  created_at: string;
}

export interface StarredRow {
  surah: number;
  ayah: number;
  arabic: string;
  translation: string;
  created_at: string;
}

export interface AyahRef {
  surah: number;
  ayah: number;
}

/** One queue entry of the player; an intro item stands for the basmalah. */
export interface QueueItem {
  surah: number;
  ayah: number;
  intro: boolean;
}

export type MushafLines = unknown[];

/** The player's reported state ("player://state" and player_state). */
export interface PlayerState {
  index: number;
  count: number;
  playing: boolean;
  loading: boolean;
  ended: boolean;
  idle: boolean;
}
