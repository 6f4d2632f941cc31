// A small stand-in for the core behind the bridge, for tests of the root
// component: settings, status, the surah lists and the commands it records.
import type { WindowOp } from "../../src/api/transport";
import type { ReciterRow, Status } from "../../src/api/types";
import { deferred, fakeTransport, type CommandHandler } from "./fakeTransport";

export function makeStatus(over: Partial<Status> = {}): Status {
  return {
    text: true,
    tajweed: true,
    translation: true,
    mushaf: true,
    stale: false,
    sources: [],
    catalogue: [
      { id: "tanzil-uthmani", locale: null, licence: "cc-by-3.0-tanzil", attribution_url: "https://tanzil.net" },
      { id: "tajweed-dunvel-hafs", locale: null, licence: "cc-by-4.0-dunvel", attribution_url: "" },
      { id: "quranenc-english-saheeh", locale: "en", licence: "quranenc", attribution_url: "" },
      { id: "quranenc-indonesian-affairs", locale: "id", licence: "quranenc", attribution_url: "" },
      { id: "kfgqpc-v4", locale: null, licence: "kfgqpc", attribution_url: "" },
    ],
    reciters: [],
    audio_hosts: [],
    download_failure: null,
    ...over,
  };
}

/** A reciter row of the status: nothing on disk unless `over` says so. */
export function reciterRow(over: Partial<ReciterRow> & { id: string }): ReciterRow {
  return {
    name: over.id,
    style: "murattal",
    bitrate: 128,
    bytes: 0,
    notes: [],
    kind: "per_surah",
    host: { name: "", licence: "", url: "" },
    files: 0,
    surahs: 0,
    untimed: 0,
    on_disk: 0,
    installed: false,
    downloading: false,
    ...over,
  };
}

const surahRows = [1, 2, 18].map((n) => ({
  n,
  name_ar: `سورة ${n}`,
  revelation: "meccan",
  ayat_count: n === 1 ? 7 : n === 2 ? 286 : 110,
  start_page: 1,
}));

export function fakeCore(options: { settings?: Record<string, string>; status?: Status; handlers?: Record<string, CommandHandler> } = {}) {
  const state = { status: options.status ?? makeStatus() };
  const setup = deferred<unknown>();
  const transport = fakeTransport(
    {
      settings: () => ({ ok: options.settings ?? { locale: "en" } }),
      set_setting: () => ({ ok: null }),
      status: () => ({ ok: state.status }),
      last_read: () => ({ ok: null }),
      surahs: () => ({ ok: surahRows }),
      surah_names: (args) => ({
        ok: surahRows.map((r) => ({ n: r.n, translit: `${args.locale}-name-${r.n}`, meaning: "m" })),
      }),
      bookmarks: () => ({ ok: [] }),
      run_setup: () => setup.promise,
      debug_shot: () => ({ ok: null }),
      ...options.handlers,
    },
    (message: WindowOp) => (message.op === "version" ? "1.2.3" : null),
  );
  return { transport, state, setup };
}

/** Items of the whole-Qur'an queue: every ayah and an intro before ayah 1 of the 112 surahs that have one. */
export const WHOLE_QUEUE = 6236 + 112;

/** The player's commands, each answered ok. */
export const playerCommands: Record<string, CommandHandler> = Object.fromEntries(
  ["player_set_reciter", "player_set_queue", "player_play", "player_pause", "player_stop", "player_next", "player_prev"].map((cmd) => [
    cmd,
    () => ({ ok: null }),
  ]),
);

/** A "player://state" report of the whole-Qur'an queue, playing, with `over` in place. */
export function playerState(over: Partial<{ index: number; count: number; playing: boolean; loading: boolean; ended: boolean; idle: boolean }> = {}) {
  return { index: 0, count: WHOLE_QUEUE, playing: true, loading: false, ended: false, idle: false, ...over };
}
