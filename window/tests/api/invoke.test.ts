import { afterEach, describe, expect, it, vi } from "vitest";
import { api, debugShot, player } from "../../src/api/api";
import { invoke } from "../../src/api/invoke";
import { shell } from "../../src/api/shell";
import { setTransport, webkitTransport } from "../../src/api/transport";
import { fakeTransport } from "../helpers/fakeTransport";

afterEach(() => {
  setTransport(webkitTransport);
  delete (globalThis as { webkit?: unknown }).webkit;
});

describe("invoke", () => {
  const cases: [string, () => unknown, { ok: unknown } | { err: unknown }][] = [
    ["result", () => ({ ok: [1, 2] }), { ok: [1, 2] }],
    ["null result", () => ({ ok: null }), { ok: null }],
    ["false result", () => ({ ok: false }), { ok: false }],
    ["command error", () => ({ err: { code: "invalid", detail: "bad range" } }), { err: { code: "invalid", detail: "bad range" } }],
    ["unknown code", () => ({ err: { code: "nope", detail: "x" } }), { err: { code: "other", detail: "x" } }],
    ["error as text", () => ({ err: "serialiser failed" }), { err: { code: "other", detail: "serialiser failed" } }],
    ["refusal with an Error", () => { throw new Error("invalid type: string \"a\", expected u16"); },
      { err: { code: "other", detail: 'invalid type: string "a", expected u16' } }],
    ["refusal with a string", () => Promise.reject("Unknown command"), { err: { code: "other", detail: "Unknown command" } }],
    ["reply without ok or err", () => ({}), { err: { code: "other", detail: "ayat: unexpected reply from the core" } }],
    ["reply that is not an object", () => "hello", { err: { code: "other", detail: "ayat: unexpected reply from the core" } }],
  ];
  it.each(cases)("%s", async (_name, answer, expected) => {
    setTransport(fakeTransport({ ayat: answer }));
    const outcome = await invoke("ayat", {}).then(
      (ok) => ({ ok }),
      (err) => ({ err }),
    );
    expect(outcome).toEqual(expected);
  });

  it("fails with other when no web view bridge exists", async () => {
    await expect(invoke("status")).rejects.toMatchObject({ code: "other" });
    await expect(shell.version()).rejects.toMatchObject({ code: "other" });
  });

  it("posts {cmd, args} to the lumara handler of the web view", async () => {
    const posted: unknown[] = [];
    (globalThis as { webkit?: unknown }).webkit = {
      messageHandlers: {
        lumara: { postMessage: (m: unknown) => (posted.push(m), Promise.resolve({ ok: true })) },
        lumaraWindow: { postMessage: (m: unknown) => (posted.push(m), Promise.resolve("0.5.1")) },
      },
    };
    await expect(api.toggleStar(2, 255)).resolves.toBe(true);
    await expect(shell.version()).resolves.toBe("0.5.1");
    expect(posted).toEqual([{ cmd: "toggle_star", args: { surah: 2, ayah: 255 } }, { op: "version" }]);
  });

  it("folds a synchronous throw of postMessage into a rejection", async () => {
    (globalThis as { webkit?: unknown }).webkit = {
      messageHandlers: {
        lumara: {
          postMessage: () => {
            throw new TypeError("cannot serialise");
          },
        },
      },
    };
    await expect(invoke("status")).rejects.toEqual({ code: "other", detail: "cannot serialise" });
  });
});

describe("arguments that cannot be sent and answers that never come", () => {
  const cyclic: Record<string, unknown> = { a: 1 };
  cyclic.self = cyclic;
  const cases: [string, Record<string, unknown>, string][] = [
    ["a function", { query: () => 1 }, "search: args.query is a function"],
    ["a cycle", { items: [cyclic] }, "search: args.items[0].self refers to itself"],
    ["a big integer", { id: 10n }, "search: args.id is a bigint"],
    ["not a number", { surah: Number.NaN }, "search: args.surah is not a finite number"],
    ["a symbol", { key: Symbol("k") }, "search: args.key is a symbol"],
    ["a date", { when: new Date(0) }, "search: args.when is not a plain object"],
    ["undefined in an array", { items: [1, undefined] }, "search: args.items[1] is a undefined"],
  ];
  it.each(cases)("refuses %s before sending anything", async (_name, args, detail) => {
    const fake = fakeTransport({ search: () => ({ ok: null }) });
    setTransport(fake);
    await expect(invoke("search", args)).rejects.toEqual({ code: "invalid", detail });
    expect(fake.calls).toEqual([]);
  });

  it("sends plain values, leaving undefined properties out as JSON does", async () => {
    const fake = fakeTransport({ search: () => ({ ok: 1 }) });
    setTransport(fake);
    await expect(invoke("search", { query: "x", extra: undefined, nested: [{ a: [true, null, 1.5] }] })).resolves.toBe(1);
  });

  it.each([
    ["ayat", 60],
    ["run_setup", 1800],
  ])("gives %s an answer time limit of %i s", async (cmd, seconds) => {
    vi.useFakeTimers();
    try {
      setTransport(fakeTransport({ [cmd]: () => new Promise(() => {}) }));
      const outcome = invoke(cmd, {}).catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(seconds * 1000 - 1);
      let settled = false;
      void outcome.then(() => (settled = true));
      await Promise.resolve();
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await expect(outcome).resolves.toEqual({
        code: "other",
        detail: `${cmd}: no answer from the core within ${seconds} s`,
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it("lets a recitation download run for as long as the core keeps it going", async () => {
    vi.useFakeTimers();
    try {
      let finish: (reply: unknown) => void = () => undefined;
      setTransport(fakeTransport({ download_reciter: () => new Promise((done) => (finish = done)) }));
      const outcome = invoke("download_reciter", { id: "alafasy" });
      await vi.advanceTimersByTimeAsync(6 * 60 * 60_000);
      finish({ ok: null });
      await expect(outcome).resolves.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("api argument keys", () => {
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["status", () => api.status(), "status", {}],
    ["runSetup", () => api.runSetup(), "run_setup", {}],
    ["setLocale", () => api.setLocale("fr"), "set_locale", { locale: "fr" }],
    ["surahNames", () => api.surahNames("bn"), "surah_names", { locale: "bn" }],
    ["ayat", () => api.ayat(2, 1, 286, true), "ayat", { surah: 2, from: 1, to: 286, tajweed: true }],
    ["search", () => api.search("mercy", false), "search", { query: "mercy", remember: false }],
    ["toggleBookmark", () => api.toggleBookmark(18, 10), "toggle_bookmark", { surah: 18, ayah: 10 }],
    ["removeBookmark", () => api.removeBookmark(4), "remove_bookmark", { id: 4 }],
    ["setSetting", () => api.setSetting("size", "26"), "set_setting", { key: "size", value: "26" }],
    ["setLastRead", () => api.setLastRead(36, 1), "set_last_read", { surah: 36, ayah: 1 }],
    ["mushafPage", () => api.mushafPage(604), "mushaf_page", { page: 604 }],
    ["downloadReciter", () => api.downloadReciter("alafasy"), "download_reciter", { id: "alafasy" }],
    ["removeReciter", () => api.removeReciter("alafasy"), "remove_reciter", { id: "alafasy" }],
    ["audioWindow", () => api.audioWindow("a", 1, 2), "audio_window", { id: "a", surah: 1, ayah: 2 }],
    ["player.setReciter", () => player.setReciter("a"), "player_set_reciter", { id: "a" }],
    [
      "player.setQueue",
      () => player.setQueue([{ surah: 1, ayah: 1, intro: true }], 0, false, true),
      "player_set_queue",
      { items: [{ surah: 1, ayah: 1, intro: true }], start: 0, repeat: false, keepCurrent: true },
    ],
    ["player.next", () => player.next(), "player_next", {}],
    ["debugShot", () => debugShot("reader"), "debug_shot", { name: "reader" }],
  ];
  it.each(cases)("%s", async (_name, call, cmd, args) => {
    const fake = fakeTransport({ [cmd]: () => ({ ok: null }) });
    setTransport(fake);
    await call();
    expect(fake.calls).toEqual([{ cmd, args }]);
  });

  it("setSetting and setLastRead swallow failures", async () => {
    setTransport(
      fakeTransport({
        set_setting: () => ({ err: { code: "database", detail: "database: disk I/O error" } }),
        set_last_read: () => {
          throw new Error("refused");
        },
      }),
    );
    await expect(api.setSetting("theme", "dark")).resolves.toBeUndefined();
    await expect(api.setLastRead(1, 1)).resolves.toBeUndefined();
  });
});

describe("shell", () => {
  it("sends the window operations and reads their answers", async () => {
    const fake = fakeTransport({}, (m) => {
      if (m.op === "is_fullscreen") return true;
      if (m.op === "inner_size") return { width: 1280, height: 860 };
      if (m.op === "version") return "0.5.1";
      return null;
    });
    setTransport(fake);
    await shell.minimise();
    await shell.setFullscreen(true);
    expect(await shell.isFullscreen()).toBe(true);
    expect(await shell.innerSize()).toEqual({ width: 1280, height: 860 });
    expect(await shell.version()).toBe("0.5.1");
    await shell.openUrl("mailto:someone@example.org");
    expect(fake.windowCalls).toEqual([
      { op: "minimise" },
      { op: "set_fullscreen", on: true },
      { op: "is_fullscreen" },
      { op: "inner_size" },
      { op: "version" },
      { op: "open_url", url: "mailto:someone@example.org" },
    ]);
  });
});
