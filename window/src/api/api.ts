// The command client: one member per core command, with the argument keys the
// core decodes. Every member resolves with the result or rejects with an
// AppError (see invoke).
import { invoke } from "./invoke";
import type {
  AyahRef,
  AyahRow,
  BookmarkRow,
  MushafLines,
  PlayerState,
  QueueItem,
  SearchResult,
  StarredRow,
  Status,
  SurahName,
  SurahRow,
} from "./types";

/** Calls a command whose outcome nobody waits for; failures are dropped. */
function fireAndForget(cmd: string, args: Record<string, unknown>): Promise<void> {
  return invoke(cmd, args).then(
    () => undefined,
    () => undefined,
  );
}

/** The arguments of `ayat`, also for asking for it early (see early.ts). */
export function ayatArgs(surah: number, from: number, to: number, tajweed: boolean) {
  return { surah, from, to, tajweed };
}

export const api = {
  status: () => invoke<Status>("status"),
  runSetup: () => invoke<null>("run_setup"),
  setLocale: (locale: string) => invoke<null>("set_locale", { locale }),
  surahs: () => invoke<SurahRow[]>("surahs"),
  surahNames: (locale: string) => invoke<SurahName[]>("surah_names", { locale }),
  ayat: (surah: number, from: number, to: number, tajweed: boolean) =>
    invoke<AyahRow[]>("ayat", ayatArgs(surah, from, to, tajweed)),
  search: (query: string, remember: boolean, offset = 0) =>
    invoke<SearchResult>("search", offset > 0 ? { query, remember, offset } : { query, remember }),
  history: () => invoke<string[]>("history"),
  clearHistory: () => invoke<null>("clear_history"),
  bookmarks: () => invoke<BookmarkRow[]>("bookmarks"),
  toggleBookmark: (surah: number, ayah: number) => invoke<boolean>("toggle_bookmark", { surah, ayah }),
  removeBookmark: (id: number) => invoke<null>("remove_bookmark", { id }),
  starred: () => invoke<StarredRow[]>("starred"),
  toggleStar: (surah: number, ayah: number) => invoke<boolean>("toggle_star", { surah, ayah }),
  settings: () => invoke<Record<string, string>>("settings"),
  /**
   * Stores one setting. Callers do not wait for it and its failure is not
   * reported; the promise settles when the core answered (start-up waits for
   * the first stored language) and never rejects.
   */
  setSetting: (key: string, value: string) => fireAndForget("set_setting", { key, value }),
  lastRead: () => invoke<AyahRef | null>("last_read"),
  /** Stores the last place read; like setSetting it never rejects. */
  setLastRead: (surah: number, ayah: number) => fireAndForget("set_last_read", { surah, ayah }),
  mushafPage: (page: number) => invoke<MushafLines | null>("mushaf_page", { page }),
  downloadReciter: (id: string) => invoke<null>("download_reciter", { id }),
  cancelAudioDownload: () => invoke<null>("cancel_audio_download"),
  dismissDownloadFailure: () => invoke<null>("dismiss_download_failure"),
  removeReciter: (id: string) => invoke<null>("remove_reciter", { id }),
  /** The ayah's MP3 stream, base64-encoded: replies travel as JSON text. */
  audioBytes: (id: string, surah: number, ayah: number) => invoke<string>("audio_bytes", { id, surah, ayah }),
  audioWindow: (id: string, surah: number, ayah: number) => invoke<unknown>("audio_window", { id, surah, ayah }),
};

/** The player's commands, called directly by the player bar. */
export const player = {
  setReciter: (id: string) => invoke<null>("player_set_reciter", { id }),
  setQueue: (items: QueueItem[], start: number, repeat: boolean, keepCurrent: boolean) =>
    invoke<null>("player_set_queue", { items, start, repeat, keepCurrent }),
  play: () => invoke<null>("player_play"),
  pause: () => invoke<null>("player_pause"),
  stop: () => invoke<null>("player_stop"),
  next: () => invoke<null>("player_next"),
  prev: () => invoke<null>("player_prev"),
  state: () => invoke<PlayerState>("player_state"),
};

/** Asks the core to capture the window (automation hooks, debugging builds only). */
export function debugShot(name: string): Promise<null> {
  return invoke<null>("debug_shot", { name });
}
