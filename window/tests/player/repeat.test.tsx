import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransport, webkitTransport } from "../../src/api/transport";
import type { QueueItem } from "../../src/api/types";
import type { Plan } from "../../src/player/plan";
import { RecitationProvider, useRecitation, type Recitation } from "../../src/player/recitation";
import { RepeatProvider, useRepeat, type Repeat } from "../../src/player/repeat";
import { PrefsProvider } from "../../src/prefs/context";
import { DEFAULT_PREFS } from "../../src/prefs/prefs";
import { fakeTransport, type FakeTransport } from "../helpers/fakeTransport";

const flush = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));
const emit = (name: string, payload: unknown) => act(() => window.__lumaraEvent!(name, payload));

interface Harness {
  transport: FakeTransport;
  repeat: () => Repeat;
  recitation: () => Recitation;
  queues: () => { items: QueueItem[]; start: number; repeat: boolean; keepCurrent: boolean }[];
}

function mount(): Harness {
  const transport = fakeTransport(
    Object.fromEntries(
      ["player_set_queue", "player_play", "player_pause", "player_stop", "player_next", "player_prev", "player_set_reciter"].map((cmd) => [
        cmd,
        () => ({ ok: null }),
      ]),
    ),
  );
  setTransport(transport);
  let repeat: Repeat | null = null;
  let recitation: Recitation | null = null;
  function Probe() {
    repeat = useRepeat();
    recitation = useRecitation();
    return null;
  }
  render(
    <PrefsProvider value={{ prefs: DEFAULT_PREFS, set: () => undefined, setLocal: () => undefined }}>
      <RecitationProvider>
        <RepeatProvider>
          <Probe />
        </RepeatProvider>
      </RecitationProvider>
    </PrefsProvider>,
  );
  return {
    transport,
    repeat: () => repeat!,
    recitation: () => recitation!,
    queues: () => transport.calls.filter((c) => c.cmd === "player_set_queue").map((c) => c.args as never),
  };
}

/** Starts a plan the way the reader's form does. */
function begin(h: Harness, plan: Plan) {
  act(() => {
    const { first, queue } = h.repeat().start(plan);
    h.recitation().play(first, queue);
  });
}

const report = (index: number, count: number, over: Record<string, unknown> = {}) =>
  emit("player://state", { index, count, playing: true, loading: false, ended: false, idle: false, ...over });

const TWO_BY_TWO: Plan = { from: { surah: 2, ayah: 1 }, to: { surah: 2, ayah: 2 }, perAyah: 2, rounds: 2 };
const label = (i: QueueItem) => (i.intro ? "intro" : `${i.surah}:${i.ayah}`);

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

describe("memorisation plan over the recitation", () => {
  it("plays the plan's queue and reads the progress off the reported index", async () => {
    const h = mount();
    begin(h, TWO_BY_TWO);
    await flush();
    const [sent] = h.queues();
    const pass = ["intro", "2:1", "intro", "2:1", "2:2", "2:2"];
    expect(sent.items.map(label)).toEqual([...pass, ...pass]);
    expect([sent.start, sent.repeat, sent.keepCurrent]).toEqual([0, false, false]);
    // Before the first report the plan's own progress shows.
    expect(h.repeat().progress).toEqual({ index: 1, length: 2, play: 1, round: 1 });

    const seen = [];
    for (let i = 0; i < 12; i++) {
      report(i, 12);
      seen.push(h.repeat().progress);
    }
    expect(h.repeat().plan).not.toBeNull();
    // The second play of 2:1 in round 2: its intro (item 8) and the ayah (item 9).
    expect(seen[8]).toEqual({ index: 1, length: 2, play: 2, round: 2 });
    expect(seen[9]).toEqual({ index: 1, length: 2, play: 2, round: 2 });
    expect(seen[4]).toEqual({ index: 2, length: 2, play: 1, round: 1 });
    expect(seen[11]).toEqual({ index: 2, length: 2, play: 2, round: 2 });
  });

  it("ends with the queue, and the recitation's ayah stays", async () => {
    const h = mount();
    begin(h, TWO_BY_TWO);
    report(11, 12);
    report(11, 12, { playing: false, ended: true });
    expect(h.repeat().plan).toBeNull();
    expect(h.repeat().progress).toBeNull();
    expect(h.recitation().at).toEqual({ surah: 2, ayah: 2 });
  });

  it.each([
    ["leaving the range", (h: Harness) => act(() => h.repeat().follow({ surah: 2, ayah: 3 }))],
    ["a whole-Qur'an queue played from inside the range", (h: Harness) => act(() => h.recitation().play({ surah: 2, ayah: 2 }))],
    ["a whole-Qur'an queue played from elsewhere", (h: Harness) => act(() => h.recitation().play({ surah: 5, ayah: 1 }))],
    ["the recitation stopping", (h: Harness) => act(() => h.recitation().stop())],
  ])("ends on %s without touching the recitation", async (_, step) => {
    const h = mount();
    begin(h, TWO_BY_TWO);
    report(4, 12);
    const sent = h.transport.calls.length;
    step(h);
    await flush();
    expect(h.repeat().plan).toBeNull();
    // Nothing was sent for the plan's sake (a play sends its own queue).
    expect(h.transport.calls.slice(sent).every((c) => (c.cmd === "player_set_queue" && c.args.keepCurrent === false) || c.cmd === "player_stop")).toBe(true);
  });

  it("keeps running while the recitation stays in the range", () => {
    const h = mount();
    begin(h, { ...TWO_BY_TWO, to: { surah: 2, ayah: 4 }, perAyah: 1, rounds: "endless" });
    act(() => h.repeat().follow({ surah: 2, ayah: 3 }));
    expect(h.repeat().progress).toEqual({ index: 3, length: 4, play: 1, round: 1 });
    report(1, 5);
    expect(h.repeat().plan).not.toBeNull();
  });

  it("the user's stop ends the plan and goes on through the Qur'an from the current item", async () => {
    const h = mount();
    begin(h, { from: { surah: 2, ayah: 3 }, to: { surah: 2, ayah: 4 }, perAyah: 1, rounds: "endless" });
    report(0, 2);
    act(() => h.repeat().stopAndContinue());
    await flush();
    expect(h.repeat().plan).toBeNull();
    const last = h.queues().at(-1)!;
    expect(last.keepCurrent).toBe(true);
    expect(last.repeat).toBe(false);
    expect(last.items[last.start]).toEqual({ surah: 2, ayah: 3, intro: false });
    expect(last.items[last.start + 1]).toEqual({ surah: 2, ayah: 4, intro: false });
    expect(h.recitation().plain).toBe(true);
  });

  it("counts the rounds of an endless plan as its queue starts over", () => {
    const h = mount();
    begin(h, { ...TWO_BY_TWO, rounds: "endless" });
    // One pass: intro, 2:1, intro, 2:1, 2:2, 2:2 (entries 0, 0, 1, 1, 2, 3).
    for (const i of [0, 1, 2, 3, 4, 5]) report(i, 6);
    expect(h.repeat().progress).toEqual({ index: 2, length: 2, play: 2, round: 1 });
    report(0, 6);
    expect(h.repeat().progress).toEqual({ index: 1, length: 2, play: 1, round: 2 });
    report(1, 6);
    expect(h.repeat().progress?.round).toBe(2);
  });

  it("a new plan starts its progress afresh", () => {
    const h = mount();
    begin(h, TWO_BY_TWO);
    report(9, 12);
    begin(h, { from: { surah: 3, ayah: 1 }, to: { surah: 3, ayah: 3 }, perAyah: 1, rounds: 1 });
    expect(h.repeat().progress).toEqual({ index: 1, length: 3, play: 1, round: 1 });
    expect(h.repeat().plan?.from).toEqual({ surah: 3, ayah: 1 });
  });
});
