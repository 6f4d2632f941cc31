import { afterEach, describe, expect, it } from "vitest";
import { askStartUp } from "../src/startUp";
import { setTransport, webkitTransport } from "../src/api/transport";
import { pageOf } from "../src/quran/positions";
import { fakeCore } from "./helpers/fakeCore";

/** Lets the answers arrive and the requests that follow them go out. */
const settle = () => new Promise((done) => setTimeout(done, 0));

afterEach(() => setTransport(webkitTransport));

interface FirstFrameCase {
  name: string;
  settings: Record<string, string>;
  last: { surah: number; ayah: number };
  place: { cmd: string; args: Record<string, unknown> };
}

describe("start-up's requests", () => {
  it.each<FirstFrameCase>([
    {
      name: "the ayat view",
      settings: { locale: "en", tajweed: "on" },
      last: { surah: 2, ayah: 5 },
      place: { cmd: "ayat", args: { surah: 2, from: 1, to: 286, tajweed: true } },
    },
    {
      name: "the mushaf",
      settings: { locale: "en", view: "mushaf" },
      last: { surah: 2, ayah: 5 },
      place: { cmd: "mushaf_page", args: { page: pageOf(2, 5) } },
    },
    {
      name: "a last place that names no ayah (from 1:1)",
      settings: { locale: "en" },
      last: { surah: 2, ayah: 999 },
      place: { cmd: "ayat", args: { surah: 1, from: 1, to: 7, tajweed: false } },
    },
  ])("ask for the first frame of $name once the settings and the last place are in", async ({ settings, last, place }) => {
    const core = fakeCore({ settings, handlers: { last_read: () => ({ ok: last }) } });
    setTransport(core.transport);
    askStartUp();
    await settle();
    const calls = core.transport.calls;
    expect(calls.slice(0, 4).map((c) => c.cmd)).toEqual(["settings", "last_read", "surahs", "bookmarks"]);
    expect(calls.slice(4)).toEqual([{ cmd: "status", args: {} }, { cmd: "surah_names", args: { locale: "en" } }, place]);
  });

  it("ask nothing more while a detected language is still to be stored", async () => {
    const core = fakeCore({ settings: { size: "26" } });
    setTransport(core.transport);
    askStartUp();
    await settle();
    expect(core.transport.calls.map((c) => c.cmd)).toEqual(["settings", "last_read", "surahs", "bookmarks"]);
  });
});
