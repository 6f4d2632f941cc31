import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../../src/App";
import { setTransport, webkitTransport } from "../../../src/api/transport";
import { fakeCore } from "../../helpers/fakeCore";

function setWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  window.dispatchEvent(new Event("resize"));
}

function rows(args: Record<string, unknown>) {
  const surah = Number(args.surah);
  const to = surah === 1 ? 7 : Math.min(Number(args.to), 20);
  return Array.from({ length: to }, (_, i) => ({
    surah,
    ayah: i + 1,
    arabic: `نص ${surah}:${i + 1}`,
    page: 1,
    juz: 1,
    translation: `${i + 1}. translation ${surah}:${i + 1}`,
    footnotes: "",
    starred: false,
    tajweed: [],
  }));
}

/** Every ayah of surah 2. */
function full(count: number) {
  const [template] = rows({ surah: 1 });
  return Array.from({ length: count }, (_, i) => ({ ...template, surah: 2, ayah: i + 1, arabic: `نص 2:${i + 1}`, translation: `translation 2:${i + 1}` }));
}

async function open(settings: Record<string, string> = { locale: "en" }) {
  const starred = new Set<string>();
  const core = fakeCore({
    settings,
    handlers: {
      ayat: (args) => ({ ok: rows(args) }),
      set_last_read: () => ({ ok: null }),
      toggle_star: (args) => {
        const key = `${args.surah}:${args.ayah}`;
        if (starred.has(key)) starred.delete(key);
        else starred.add(key);
        return { ok: starred.has(key) };
      },
      toggle_bookmark: () => ({ ok: true }),
    },
  });
  setTransport(core.transport);
  render(<App />);
  await screen.findByRole("navigation", { name: "Main" });
  await screen.findByText(/en-name-1/);
  return core;
}

const ayatCalls = (core: Awaited<ReturnType<typeof open>>) => core.transport.calls.filter((c) => c.cmd === "ayat").map((c) => c.args);

beforeEach(() => {
  localStorage.clear();
  setWidth(1024);
  Element.prototype.scrollIntoView = function () {};
});

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
  document.documentElement.dataset.theme = "";
});

describe("ayat reader", () => {
  it("loads the whole surah of the place and shows the opening line except for surah 1", async () => {
    const core = await open({ locale: "en", tajweed: "on" });
    await screen.findByText("translation 1:7");
    expect(ayatCalls(core)[0]).toEqual({ surah: 1, from: 1, to: 7, tajweed: true });
    expect(document.querySelector(".ar-opening")).toBeNull();
    act(() => window.__place?.(2, 5));
    await screen.findByText("translation 2:5");
    expect(ayatCalls(core).at(-1)).toEqual({ surah: 2, from: 1, to: 286, tajweed: true });
    expect(document.querySelector(".ar-opening")).not.toBeNull();
    await waitFor(() => expect(core.transport.calls.filter((c) => c.cmd === "set_last_read").at(-1)?.args).toEqual({ surah: 2, ayah: 5 }));
  });

  it("stars an ayah with the answer of the core and bookmarks it through the list", async () => {
    const core = await open();
    await screen.findByText("translation 1:3");
    const card = document.getElementById("ayat-3")!;
    fireEvent.click(within(card).getByRole("button", { name: "Add to favourites" }));
    await within(card).findByRole("button", { name: "Remove from favourites" });
    expect(core.transport.calls.find((c) => c.cmd === "toggle_star")?.args).toEqual({ surah: 1, ayah: 3 });
    const before = core.transport.calls.filter((c) => c.cmd === "bookmarks").length;
    fireEvent.click(within(card).getByRole("button", { name: "Bookmark this ayah" }));
    await waitFor(() => expect(core.transport.calls.filter((c) => c.cmd === "bookmarks").length).toBe(before + 1));
  });

  it("opens the recitation-not-ready sheet from play, memorise and an ayah's play button", async () => {
    await open();
    await screen.findByText("translation 1:1");
    const toolbar = screen.getByRole("toolbar", { name: "Reading navigation" });
    const triggers = [
      () => within(toolbar).getByRole("button", { name: "Play the recitation" }),
      () => within(toolbar).getByRole("button", { name: "Repeat to memorise" }),
      () => within(document.getElementById("ayat-2")!).getByRole("button", { name: "Play the recitation from this ayah" }),
    ];
    for (const trigger of triggers) {
      fireEvent.click(trigger());
      const dialog = await screen.findByRole("dialog", { name: "Recitation not ready yet" });
      fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    }
    fireEvent.click(within(toolbar).getByRole("button", { name: "Play the recitation" }));
    const dialog = await screen.findByRole("dialog", { name: "Recitation not ready yet" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Open the Recitation menu" }));
    await waitFor(() => expect(screen.queryByRole("toolbar", { name: "Reading navigation" })).toBeNull());
  });

  it("goes to a surah and ayah only for a whole number in range", async () => {
    const core = await open();
    await screen.findByText("translation 1:1");
    fireEvent.click(screen.getByRole("button", { name: "Go to" }));
    const dialog = await screen.findByRole("dialog");
    const filter = within(dialog).getByRole("searchbox");
    fireEvent.input(filter, { target: { value: "2" } });
    const options = within(dialog).getAllByRole("option");
    expect(options).toHaveLength(1);
    fireEvent.click(options[0]);
    const ayah = within(dialog).getByRole("spinbutton");
    for (const bad of ["0", "300", "2.5"]) {
      fireEvent.input(ayah, { target: { value: bad } });
      fireEvent.click(within(dialog).getByRole("button", { name: "Open" }));
      expect(ayatCalls(core).some((a) => a.surah === 2)).toBe(false);
    }
    fireEvent.input(ayah, { target: { value: "" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Open" }));
    await screen.findByText("translation 2:1");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("goes to the first ayah of a juz or a page, the page field taking only 1 to 604", async () => {
    const core = await open();
    await screen.findByText("translation 1:1");
    fireEvent.click(screen.getByRole("button", { name: "Go to" }));
    let dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("radio", { name: "Juz" }));
    const juz = within(dialog).getAllByRole("button").filter((b) => b.getAttribute("aria-current") === "true");
    expect(juz.map((b) => b.textContent)).toEqual(["1"]);
    fireEvent.click(within(dialog).getByRole("button", { name: /\b2$/ }));
    // Juz 2 starts at 2:142.
    await waitFor(() => expect(ayatCalls(core).some((a) => a.surah === 2)).toBe(true));
    fireEvent.click(screen.getByRole("button", { name: "Go to" }));
    dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("radio", { name: "Page" }));
    const field = within(dialog).getByRole("spinbutton");
    const openButton = within(dialog).getByRole("button", { name: "Open" }) as HTMLButtonElement;
    for (const bad of ["0", "605", "1.5"]) {
      fireEvent.input(field, { target: { value: bad } });
      expect(openButton.disabled).toBe(true);
    }
    fireEvent.input(field, { target: { value: "1" } });
    expect(openButton.disabled).toBe(false);
    fireEvent.click(openButton);
    await waitFor(() => expect(core.transport.calls.filter((c) => c.cmd === "set_last_read").at(-1)?.args).toEqual({ surah: 1, ayah: 1 }));
  });

  it("draws a long surah from the place first and then every card in order", async () => {
    const core = fakeCore({
      settings: { locale: "en" },
      handlers: {
        ayat: (args) => ({ ok: Number(args.surah) === 2 ? full(286) : rows(args) }),
        set_last_read: () => ({ ok: null }),
      },
    });
    setTransport(core.transport);
    render(<App />);
    await screen.findByText("translation 1:7");
    act(() => window.__place?.(2, 255));
    await screen.findByText("translation 2:255");
    const ids = () => [...document.querySelectorAll('li[id^="ayat-"]')].map((li) => Number(li.id.slice(5)));
    // The first drawing holds the place and what follows it, not the start of the surah.
    expect(ids()[0]).toBe(255);
    expect(ids()).not.toContain(1);
    // One step per painted frame: a busy machine takes a while.
    await waitFor(() => expect(ids()).toHaveLength(286), { timeout: 15000 });
    expect(ids()).toEqual(Array.from({ length: 286 }, (_, i) => i + 1));
  }, 20000);

  it("toggles full screen with f and leaves it with Escape, not while typing", async () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    const core = await open();
    await screen.findByText("translation 1:1");
    const fs = () => core.transport.windowCalls.filter((w) => w.op === "set_fullscreen");
    // The list is drawn in the reader's first frame; its key listener comes with the
    // effects after it, among them the scroll to the place.
    await waitFor(() => expect(scrolled).toHaveBeenCalled());
    fireEvent.keyDown(window, { key: "f" });
    await screen.findByRole("button", { name: "Leave full screen" });
    expect(fs().at(-1)).toEqual({ op: "set_fullscreen", on: true });
    const input = document.createElement("input");
    document.body.appendChild(input);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(screen.getByRole("button", { name: "Leave full screen" })).toBeTruthy();
    input.remove();
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("button", { name: "Leave full screen" })).toBeNull());
    expect(fs().at(-1)).toEqual({ op: "set_fullscreen", on: false });
  });
});

describe("reading settings", () => {
  it("writes each control to the settings and bounds the size", async () => {
    const core = await open({ locale: "en", size: "32" });
    await screen.findByText("translation 1:1");
    fireEvent.click(screen.getByRole("button", { name: "Reading settings" }));
    const dialog = await screen.findByRole("dialog");
    const larger = within(dialog).getByRole("button", { name: /larger/i });
    fireEvent.click(larger);
    expect((larger as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(dialog).getByRole("radio", { name: "Kitab" }));
    fireEvent.click(within(dialog).getByRole("switch", { name: /Tajweed/ }));
    fireEvent.click(within(dialog).getByRole("radio", { name: "Dark" }));
    const stored = core.transport.calls.filter((c) => c.cmd === "set_setting").map((c) => c.args);
    expect(stored).toEqual(
      expect.arrayContaining([
        { key: "size", value: "36" },
        { key: "font", value: "kitab" },
        { key: "tajweed", value: "on" },
        { key: "theme", value: "dark" },
      ]),
    );
    // The legend follows the tajweed switch, and the reload asks for spans.
    expect(within(dialog).getAllByText("Tajweed colours").length).toBeGreaterThan(0);
    await waitFor(() => expect(ayatCalls(core).at(-1)?.tajweed).toBe(true));
    expect(within(dialog).getByText(/download a reciter/)).toBeTruthy();
  });

  it("hides font and size in the mushaf view and shows them again in the ayat view", async () => {
    await open({ locale: "en", size: "18" });
    await screen.findByText("translation 1:1");
    fireEvent.click(screen.getByRole("button", { name: "Reading settings" }));
    const dialog = await screen.findByRole("dialog");
    expect((within(dialog).getByRole("button", { name: /smaller/i }) as HTMLButtonElement).disabled).toBe(true);
    const view = within(dialog).getAllByRole("radiogroup")[0];
    fireEvent.click(within(view).getAllByRole("radio")[1]);
    expect(within(dialog).queryByRole("button", { name: /smaller/i })).toBeNull();
    fireEvent.click(within(view).getAllByRole("radio")[0]);
    expect((within(dialog).getByRole("button", { name: /smaller/i }) as HTMLButtonElement).disabled).toBe(true);
  });
});
