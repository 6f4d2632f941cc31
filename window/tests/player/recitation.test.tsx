import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransport, webkitTransport } from "../../src/api/transport";
import type { QueueItem } from "../../src/api/types";
import { RecitationProvider, useRecitation, type Recitation } from "../../src/player/recitation";
import { PrefsProvider } from "../../src/prefs/context";
import { DEFAULT_PREFS, type Prefs } from "../../src/prefs/prefs";
import type { QueueList } from "../../src/player/queue";
import { playerState, WHOLE_QUEUE } from "../helpers/fakeCore";
import { fakeTransport, type FakeTransport } from "../helpers/fakeTransport";

const flush = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));
const emit = (name: string, payload: unknown) => act(() => window.__lumaraEvent!(name, payload));


interface Harness {
  transport: FakeTransport;
  current: () => Recitation;
  setPrefs: (prefs: Prefs) => void;
  /** The commands sent so far, without the reciter ones. */
  sent: () => { cmd: string; args: Record<string, unknown> }[];
}

function mount(options: { refuse?: string[]; reciter?: string } = {}): Harness {
  const transport = fakeTransport(
    Object.fromEntries(
      ["player_set_queue", "player_play", "player_pause", "player_stop", "player_next", "player_prev", "player_set_reciter"].map((cmd) => [
        cmd,
        () => (options.refuse?.includes(cmd) ? { err: { code: "io", detail: "player gone" } } : { ok: null }),
      ]),
    ),
  );
  setTransport(transport);
  let value: Recitation | null = null;
  function Probe() {
    value = useRecitation();
    return null;
  }
  const prefsValue = (prefs: Prefs) => ({ prefs, set: () => undefined, setLocal: () => undefined });
  const tree = (prefs: Prefs) => (
    <PrefsProvider value={prefsValue(prefs)}>
      <RecitationProvider>
        <Probe />
      </RecitationProvider>
    </PrefsProvider>
  );
  const view = render(tree({ ...DEFAULT_PREFS, reciter: options.reciter ?? "" }));
  return {
    transport,
    current: () => value!,
    setPrefs: (prefs) => view.rerender(tree(prefs)),
    sent: () => transport.calls.filter((c) => c.cmd !== "player_set_reciter"),
  };
}


beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

describe("recitation: play", () => {
  it.each([
    ["2:1 starts on the intro of surah 2", { surah: 2, ayah: 1 }, 7, { surah: 2, ayah: 1, intro: true }],
    ["1:1 starts on the ayah", { surah: 1, ayah: 1 }, 0, { surah: 1, ayah: 1, intro: false }],
    ["9:1 starts on the ayah", { surah: 9, ayah: 1 }, null, { surah: 9, ayah: 1, intro: false }],
    ["2:5 starts on the ayah", { surah: 2, ayah: 5 }, 12, { surah: 2, ayah: 5, intro: false }],
  ])("%s", async (_name, place, index, item) => {
    const h = mount();
    act(() => h.current().play(place));
    await flush();
    const [call] = h.sent();
    expect(call.cmd).toBe("player_set_queue");
    const items = call.args.items as QueueItem[];
    expect(items).toHaveLength(WHOLE_QUEUE);
    if (index !== null) expect(call.args.start).toBe(index);
    expect(items[call.args.start as number]).toEqual(item);
    expect(call.args).toMatchObject({ repeat: false, keepCurrent: false });
    expect(h.current()).toMatchObject({ at: place, loading: true, plain: true, error: null });
  });

  it("sends a plan's queue from its start, looping when the plan does, and clears the plain flag", async () => {
    const h = mount();
    const plan: QueueList = { refs: [{ surah: 2, ayah: 1 }, { surah: 2, ayah: 1 }, { surah: 2, ayah: 2 }], loop: true };
    act(() => h.current().play({ surah: 2, ayah: 1 }, plan));
    await flush();
    expect(h.sent()[0].args).toEqual({
      items: [
        { surah: 2, ayah: 1, intro: true },
        { surah: 2, ayah: 1, intro: false },
        { surah: 2, ayah: 1, intro: true },
        { surah: 2, ayah: 1, intro: false },
        { surah: 2, ayah: 2, intro: false },
      ],
      start: 0,
      repeat: true,
      keepCurrent: false,
    });
    expect(h.current().plain).toBe(false);
    // A report maps the item's index to the plan entry it came from.
    emit("player://state", playerState({ index: 3, count: 5 }));
    expect(h.current()).toMatchObject({ at: { surah: 2, ayah: 1 }, queueIndex: 1, playing: true, loading: false });
  });
});

describe("recitation: state reports", () => {
  it("moves `at` and `queueIndex` with the reports; an intro shows as ayah 1", async () => {
    const h = mount();
    act(() => h.current().play({ surah: 1, ayah: 6 }));
    emit("player://state", playerState({ index: 5, loading: true }));
    expect(h.current()).toMatchObject({ at: { surah: 1, ayah: 6 }, queueIndex: 5, playing: true, loading: true });
    emit("player://state", playerState({ index: 7 }));
    expect(h.current()).toMatchObject({ at: { surah: 2, ayah: 1 }, queueIndex: 7, loading: false });
    emit("player://state", playerState({ index: 8, playing: false }));
    expect(h.current()).toMatchObject({ at: { surah: 2, ayah: 1 }, queueIndex: 7, playing: false });
    emit("player://state", playerState({ index: 9 }));
    expect(h.current()).toMatchObject({ at: { surah: 2, ayah: 2 }, queueIndex: 8 });
  });

  it.each([
    ["an idle report with no queue", playerState({ idle: true, count: 0, playing: false })],
    ["a report of another queue's length", playerState({ index: 2, count: 5 })],
  ])("ignores %s", async (_name, report) => {
    const h = mount();
    act(() => h.current().cue({ surah: 3, ayah: 4 }));
    emit("player://state", report);
    expect(h.current()).toMatchObject({ at: { surah: 3, ayah: 4 }, loading: true, playing: false });
    act(() => h.current().play({ surah: 3, ayah: 4 }));
    emit("player://state", report);
    expect(h.current()).toMatchObject({ at: { surah: 3, ayah: 4 }, loading: true, playing: false, queueIndex: null });
  });

  it("at the end empties the queue, keeps `at`, tells the listeners, and play starts again from `at`", async () => {
    const h = mount();
    let ended = 0;
    const off = h.current().onEnded(() => ended++);
    act(() => h.current().play({ surah: 114, ayah: 5 }));
    emit("player://state", playerState({ index: WHOLE_QUEUE - 1 }));
    emit("player://state", playerState({ index: WHOLE_QUEUE - 1, playing: false, ended: true }));
    expect(ended).toBe(1);
    expect(h.current()).toMatchObject({ at: { surah: 114, ayah: 6 }, playing: false, loading: false });
    // Later reports of the ended queue are not the window's any more.
    emit("player://state", playerState({ index: 3 }));
    expect(h.current().at).toEqual({ surah: 114, ayah: 6 });

    act(() => h.current().toggle());
    await flush();
    const last = h.sent().at(-1)!;
    expect(last.cmd).toBe("player_set_queue");
    expect((last.args.items as QueueItem[])[last.args.start as number]).toEqual({ surah: 114, ayah: 6, intro: false });
    expect(h.current().loading).toBe(true);
    off();
    emit("player://state", playerState({ index: WHOLE_QUEUE - 1, playing: false, ended: true }));
    expect(ended).toBe(1);
  });
});

describe("recitation: operations", () => {
  it("toggle pauses while playing and plays otherwise; without `at` it does nothing", async () => {
    const h = mount();
    act(() => h.current().toggle());
    await flush();
    expect(h.sent()).toEqual([]);
    act(() => h.current().play({ surah: 1, ayah: 1 }));
    emit("player://state", playerState({ index: 0 }));
    act(() => h.current().toggle());
    emit("player://state", playerState({ index: 0, playing: false }));
    act(() => h.current().toggle());
    await flush();
    expect(h.sent().map((c) => c.cmd)).toEqual(["player_set_queue", "player_pause", "player_play"]);
  });

  it("stop empties everything and hides the bar; cue shows the place loading without a queue", async () => {
    const h = mount();
    act(() => h.current().play({ surah: 1, ayah: 1 }));
    emit("player://state", playerState({ index: 2 }));
    act(() => h.current().stop());
    expect(h.current()).toMatchObject({ at: null, queueIndex: null, playing: false, loading: false });
    act(() => h.current().play({ surah: 1, ayah: 1 }));
    emit("player://state", playerState({ index: 2 }));
    act(() => h.current().cue({ surah: 5, ayah: 3 }));
    expect(h.current()).toMatchObject({ at: { surah: 5, ayah: 3 }, queueIndex: null, playing: false, loading: true });
    await flush();
    expect(h.sent().map((c) => c.cmd)).toEqual(["player_set_queue", "player_stop", "player_set_queue", "player_stop"]);
    // Pressing play on the cued ayah starts a queue there.
    act(() => h.current().toggle());
    await flush();
    const last = h.sent().at(-1)!;
    expect((last.args.items as QueueItem[])[last.args.start as number]).toEqual({ surah: 5, ayah: 3, intro: false });
  });

  it("next and previous go through the core's queue, or start one from the neighbouring ayah when there is none", async () => {
    const h = mount();
    act(() => h.current().play({ surah: 1, ayah: 7 }));
    act(() => h.current().next());
    act(() => h.current().prev());
    await flush();
    expect(h.sent().map((c) => c.cmd)).toEqual(["player_set_queue", "player_next", "player_prev"]);
    emit("player://state", playerState({ index: 6, playing: false, ended: true }));
    act(() => h.current().next());
    await flush();
    const last = h.sent().at(-1)!;
    expect((last.args.items as QueueItem[])[last.args.start as number]).toEqual({ surah: 2, ayah: 1, intro: true });
    expect(h.current().at).toEqual({ surah: 2, ayah: 1 });
  });

  it("unplan keeps the current item and continues with the whole Qur'an from it", async () => {
    const h = mount();
    const plan: QueueList = { refs: [{ surah: 2, ayah: 1 }, { surah: 2, ayah: 2 }, { surah: 2, ayah: 3 }], loop: true };
    act(() => h.current().play({ surah: 2, ayah: 1 }, plan));
    emit("player://state", playerState({ index: 3, count: 4 }));
    act(() => h.current().unplan());
    await flush();
    const last = h.sent().at(-1)!;
    expect(last.args).toMatchObject({ start: 10, repeat: false, keepCurrent: true });
    expect((last.args.items as QueueItem[])[10]).toEqual({ surah: 2, ayah: 3, intro: false });
    expect(last.args.items).toHaveLength(WHOLE_QUEUE);
    expect(h.current().plain).toBe(true);
    // A plain queue is left alone.
    act(() => h.current().unplan());
    await flush();
    expect(h.sent()).toHaveLength(2);
  });

  it("unplan on an intro finds the same intro in the whole Qur'an", async () => {
    const h = mount();
    const plan: QueueList = { refs: [{ surah: 3, ayah: 1 }], loop: false };
    act(() => h.current().play({ surah: 3, ayah: 1 }, plan));
    emit("player://state", playerState({ index: 0, count: 2 }));
    act(() => h.current().unplan());
    await flush();
    const last = h.sent().at(-1)!;
    expect((last.args.items as QueueItem[])[last.args.start as number]).toEqual({ surah: 3, ayah: 1, intro: true });
  });
});

describe("recitation: errors and the reciter", () => {
  it("an error report shows its message and clears playing and loading; `at` stays", async () => {
    const h = mount();
    act(() => h.current().play({ surah: 2, ayah: 3 }));
    emit("player://state", playerState({ index: 10, loading: true }));
    emit("player://error", { code: "not_downloaded", detail: "2:3" });
    expect(h.current()).toMatchObject({
      at: { surah: 2, ayah: 3 },
      playing: false,
      loading: false,
      error: { code: "not_downloaded", detail: "2:3" },
    });
    // Play tries the same item again and the message goes away.
    act(() => h.current().toggle());
    await flush();
    expect(h.sent().at(-1)!.cmd).toBe("player_play");
    expect(h.current().error).toBeNull();
  });

  it("a refused command sets the error and ends the wait", async () => {
    const h = mount({ refuse: ["player_set_queue"] });
    act(() => h.current().play({ surah: 1, ayah: 1 }));
    await flush();
    expect(h.current()).toMatchObject({ at: { surah: 1, ayah: 1 }, loading: false, error: { code: "io", detail: "player gone" } });
  });

  it("sends the reciter at start and whenever the preference changes; a refusal is ignored", async () => {
    const h = mount({ refuse: ["player_set_reciter"] });
    await flush();
    h.setPrefs({ ...DEFAULT_PREFS, reciter: "ghamdi_surah" });
    await flush();
    h.setPrefs({ ...DEFAULT_PREFS, reciter: "ghamdi_surah", theme: "dark" });
    await flush();
    const ids = h.transport.calls.filter((c) => c.cmd === "player_set_reciter").map((c) => c.args.id);
    expect(ids).toEqual(["", "ghamdi_surah"]);
    expect(h.current().error).toBeNull();
  });
});
