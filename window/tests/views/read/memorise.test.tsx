// The memorisation form in the reader, through the whole window: the tool,
// the sheet, the plan's queue, the banner and the ways a plan ends.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App } from "../../../src/App";
import { setTransport, webkitTransport } from "../../../src/api/transport";
import type { QueueItem } from "../../../src/api/types";
import { fakeCore, makeStatus, playerCommands, playerState, reciterRow } from "../../helpers/fakeCore";

function rows(args: Record<string, unknown>) {
  const surah = Number(args.surah);
  const to = surah === 1 ? 7 : Math.min(Number(args.to), 20);
  return Array.from({ length: to }, (_, i) => ({
    surah,
    ayah: i + 1,
    arabic: `نص ${surah}:${i + 1}`,
    page: 1,
    juz: 1,
    translation: `translation ${surah}:${i + 1}`,
    footnotes: "",
    starred: false,
    tajweed: [],
  }));
}

async function open(settings: Record<string, string> = {}) {
  const ok = () => ({ ok: null });
  const core = fakeCore({
    settings: { locale: "en", reciter: "ghamdi", view: "ayat", ...settings },
    status: makeStatus({ reciters: [reciterRow({ id: "ghamdi", name: "Al-Ghamdi", files: 114, installed: true })] }),
    handlers: {
      ayat: (args) => ({ ok: rows(args) }),
      // The reader appears at 2:3, where the form starts.
      last_read: () => ({ ok: { surah: 2, ayah: 3 } }),
      set_last_read: ok,
      ...playerCommands,
    },
  });
  setTransport(core.transport);
  render(<App />);
  await screen.findByRole("navigation", { name: "Main" });
  await screen.findByText("translation 2:3");
  return core;
}

const queues = (core: Awaited<ReturnType<typeof open>>) =>
  core.transport.calls.filter((c) => c.cmd === "player_set_queue").map((c) => c.args as { items: QueueItem[]; start: number; repeat: boolean; keepCurrent: boolean });
const report = (index: number, count: number) => act(() => window.__lumaraEvent!("player://state", playerState({ index, count })));
const tool = () => within(screen.getByRole("toolbar", { name: "Reading navigation" })).getByRole("button", { name: "Repeat to memorise" });
const banner = () => document.querySelector("[data-memorise-progress]")?.textContent ?? null;

beforeEach(() => {
  localStorage.clear();
  Object.defineProperty(window, "innerWidth", { value: 1024, configurable: true });
  Element.prototype.scrollIntoView = function () {};
});

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

/** Opens the form, sets To's ayah and the repeats, and starts. */
async function startPlan(toAyah: string, perAyah: string, rounds: string) {
  fireEvent.click(tool());
  const dialog = await screen.findByRole("dialog", { name: "Repeat to memorise" });
  const to = within(dialog).getByRole("textbox", { name: /^To: ayah/ });
  to.focus();
  fireEvent.input(to, { target: { value: toAyah } });
  fireEvent.change(within(dialog).getByLabelText("Repeat each ayah"), { target: { value: perAyah } });
  fireEvent.change(within(dialog).getByLabelText("Repeat the range"), { target: { value: rounds } });
  fireEvent.click(within(dialog).getByRole("button", { name: "Start" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
}

describe("memorisation in the reader", () => {
  it("opens the form at the place, plays the plan, shows its progress and stops it without cutting the ayah", async () => {
    const core = await open();
    fireEvent.click(tool());
    const dialog = await screen.findByRole("dialog", { name: "Repeat to memorise" });
    expect(within(dialog).getByRole("textbox", { name: /^From: ayah/ })).toHaveProperty("value", "3");
    expect(within(dialog).getByRole("textbox", { name: /^To: ayah/ })).toHaveProperty("value", "7");
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    await startPlan("4", "2", "2");
    const [sent] = queues(core);
    const pass = ["2:3", "2:3", "2:4", "2:4"].map((k) => ({ surah: 2, ayah: Number(k.slice(2)), intro: false }));
    expect(sent).toEqual({ items: [...pass, ...pass], start: 0, repeat: false, keepCurrent: false });
    expect(tool().getAttribute("aria-pressed")).toBe("true");
    expect(banner()).toBe("Memorising: ayah 1/2 · repeat 1/2 · round 1/2");

    report(0, 8);
    report(5, 8);
    expect(banner()).toBe("Memorising: ayah 1/2 · repeat 2/2 · round 2/2");
    report(6, 8);
    expect(banner()).toBe("Memorising: ayah 2/2 · repeat 1/2 · round 2/2");

    // The form keeps its values and shows the progress with a stop button.
    fireEvent.click(tool());
    const again = await screen.findByRole("dialog", { name: "Repeat to memorise" });
    expect(within(again).getByRole("textbox", { name: /^To: ayah/ })).toHaveProperty("value", "4");
    expect(within(again).queryByRole("button", { name: "Start" })).toBeNull();
    expect(within(again).getByText("ayah 2/2 · repeat 1/2 · round 2/2")).toBeTruthy();
    fireEvent.click(within(again).getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    fireEvent.click(screen.getByRole("button", { name: "Stop repeating" }));
    await waitFor(() => expect(banner()).toBeNull());
    const last = queues(core).at(-1)!;
    expect(last.keepCurrent).toBe(true);
    expect(last.items[last.start]).toEqual({ surah: 2, ayah: 4, intro: false });
    expect(tool().getAttribute("aria-pressed")).toBe("false");
    expect(core.transport.calls.some((c) => c.cmd === "player_stop")).toBe(false);
  });

  it("a plan started while page turns wait to restart the recitation keeps its queue", async () => {
    const core = await open({ view: "mushaf" });
    core.transport.calls.length = 0;
    fireEvent.click(within(screen.getByRole("toolbar", { name: "Reading navigation" })).getByRole("button", { name: /^Play the recitation from here/ }));
    await waitFor(() => expect(queues(core)).toHaveLength(1));
    report(0, queues(core)[0].items.length);
    // A page turn while playing stops the audio and waits 2 s to restart it.
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    await waitFor(() => expect(core.transport.calls.some((c) => c.cmd === "player_stop")).toBe(true));
    await startPlan("4", "2", "2");
    const plan = queues(core).at(-1)!;
    expect(plan.items.length).toBeLessThan(100);
    await new Promise((done) => setTimeout(done, 2300));
    expect(queues(core).at(-1)).toBe(plan);
  });

  it("shows a plain play as playing, and going elsewhere while it plays ends it", async () => {
    const core = await open();
    await startPlan("5", "1", "1");
    expect(banner()).toBe("Playing: ayah 1/3");
    expect(document.querySelector("[data-memorise-progress] + button")?.textContent).toBe("Stop");
    report(1, 3);
    expect(banner()).toBe("Playing: ayah 2/3");
    fireEvent.click(screen.getByRole("button", { name: "Next surah" }));
    await waitFor(() => expect(banner()).toBeNull());
    const last = queues(core).at(-1)!;
    expect(last.keepCurrent).toBe(false);
    expect(last.items[last.start]).toEqual({ surah: 3, ayah: 1, intro: true });
  });

  it("ends the plan when an ayah's play button starts the whole Qur'an", async () => {
    const core = await open();
    await startPlan("6", "3", "endless");
    expect(queues(core)[0].repeat).toBe(true);
    expect(banner()).toBe("Memorising: ayah 1/4 · repeat 1/3 · round 1");
    fireEvent.click(within(document.getElementById("ayat-4")!).getByRole("button", { name: "Play the recitation from this ayah" }));
    await waitFor(() => expect(banner()).toBeNull());
    expect(queues(core).at(-1)!.repeat).toBe(false);
  });

  it("hides the banner in full screen", async () => {
    await open();
    await startPlan("4", "2", "1");
    expect(banner()).not.toBeNull();
    await waitFor(() => expect(document.getElementById("ayat-3")).not.toBeNull());
    fireEvent.keyDown(window, { key: "f" });
    await waitFor(() => expect(banner()).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Leave full screen" }));
    await waitFor(() => expect(banner()).not.toBeNull());
  });
});
