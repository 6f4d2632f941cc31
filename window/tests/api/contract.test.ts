// The commands the window calls against the commands the core registers: every name
// the window sends is in the core's table with the same argument keys. The core's table
// is read from its registration sources.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { api, player } from "../../src/api/api";
import { setTransport, webkitTransport } from "../../src/api/transport";
import { fakeTransport } from "../helpers/fakeTransport";

const APP_SOURCES = join(__dirname, "..", "..", "..", "src", "app");

/** name → argument keys, from every `.sync(`/`.task(` registration under src/app. */
function coreCommands(): Map<string, string[]> {
  const table = new Map<string, string[]>();
  const registration = /\.(?:sync|task)(?:<[^>]*>)?\(\s*"([a-z_]+)",\s*\{([^}]*)\}/g;
  for (const file of readdirSync(APP_SOURCES).filter((f) => f.endsWith(".cpp"))) {
    const text = readFileSync(join(APP_SOURCES, file), "utf8");
    for (const [, name, keys] of text.matchAll(registration)) {
      expect(table.has(name), `${name} registered twice`).toBe(false);
      table.set(name, [...keys.matchAll(/"([A-Za-z_]+)"/g)].map((m) => m[1]));
    }
  }
  return table;
}

/** name → the union of the argument keys the window sends, over `calls`. */
async function windowCommands(calls: (() => Promise<unknown>)[]): Promise<Map<string, Set<string>>> {
  const transport = fakeTransport(new Proxy({}, { get: () => () => ({ ok: null }) }));
  setTransport(transport);
  for (const call of calls) await call().catch(() => undefined);
  const used = new Map<string, Set<string>>();
  for (const { cmd, args } of transport.calls) {
    const keys = used.get(cmd) ?? new Set<string>();
    for (const key of Object.keys(args)) keys.add(key);
    used.set(cmd, keys);
  }
  return used;
}

// Every member of the command client, with arguments that reach each variant of its
// argument object (a search with and without an offset).
const CALLS: (() => Promise<unknown>)[] = [
  () => api.status(),
  () => api.runSetup(),
  () => api.setLocale("en"),
  () => api.surahs(),
  () => api.surahNames("en"),
  () => api.ayat(1, 1, 7, true),
  () => api.search("mercy", true),
  () => api.search("mercy", true, 100),
  () => api.history(),
  () => api.clearHistory(),
  () => api.bookmarks(),
  () => api.toggleBookmark(1, 1),
  () => api.removeBookmark(1),
  () => api.starred(),
  () => api.toggleStar(1, 1),
  () => api.settings(),
  () => api.setSetting("theme", "dark"),
  () => api.lastRead(),
  () => api.setLastRead(1, 1),
  () => api.mushafPage(1),
  () => api.downloadReciter("r"),
  () => api.cancelAudioDownload(),
  () => api.dismissDownloadFailure(),
  () => api.removeReciter("r"),
  () => api.audioBytes("r", 1, 1),
  () => api.audioWindow("r", 1, 1),
  () => player.setReciter("r"),
  () => player.setQueue([], 0, false, false),
  () => player.play(),
  () => player.pause(),
  () => player.stop(),
  () => player.next(),
  () => player.prev(),
  () => player.state(),
];

describe("the command contract", () => {
  afterEach(() => {
    setTransport(webkitTransport);
  });

  it("calls every member of the command client once in CALLS", () => {
    expect(CALLS.length - 1).toBe(Object.keys(api).length + Object.keys(player).length);
  });

  it("sends only commands the core registers, with its keys", async () => {
    const core = coreCommands();
    const used = await windowCommands(CALLS);
    for (const [name, keys] of used) {
      expect(core.has(name), `${name} is not registered by the core`).toBe(true);
      expect([...keys].sort(), name).toEqual([...core.get(name)!].sort());
    }
  });

  // Besides the diagnostics, audio_paths stays unused: it serves a player kept in the
  // window, and this window plays through the core's own player.
  it("leaves no registered command unused but the diagnostics and audio_paths", async () => {
    const used = await windowCommands(CALLS);
    const unused = [...coreCommands().keys()].filter((name) => !used.has(name));
    expect(unused.sort()).toEqual(["audio_paths", "debug_log", "debug_shot"]);
  });
});
