import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { askStartUp } from "../src/startUp";
import { deliverEvent } from "../src/api/events";
import { setTransport, webkitTransport } from "../src/api/transport";
import { fakeCore, makeStatus, reciterRow } from "./helpers/fakeCore";

function setWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  window.dispatchEvent(new Event("resize"));
}

/** Lets the registrations of event listeners complete. */
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

beforeEach(() => {
  localStorage.clear();
  setWidth(1024);
});

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
  document.documentElement.lang = "id";
  document.documentElement.dataset.theme = "";
});

describe("start-up", () => {
  it("stores the detected language before asking for the status", async () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["zh-TW", "fr-CA"]);
    const core = fakeCore({ settings: { size: "26" }, status: makeStatus({ text: false, translation: false }) });
    setTransport(core.transport);
    render(<App />);
    await screen.findByRole("combobox");
    const cmds = core.transport.calls.map((c) => c.cmd);
    expect(cmds.indexOf("set_setting")).toBeLessThan(cmds.indexOf("status"));
    expect(core.transport.calls.find((c) => c.cmd === "set_setting")?.args).toEqual({ key: "locale", value: "fr" });
    expect(document.documentElement.lang).toBe("fr");
  });

  it("asks for the status, the names and the place's ayat together and draws them in one frame", async () => {
    const core = fakeCore({
      settings: { locale: "en", tajweed: "on" },
      handlers: {
        last_read: () => ({ ok: { surah: 2, ayah: 5 } }),
        ayat: () => ({
          ok: [{ surah: 2, ayah: 1, arabic: "x", page: 2, juz: 1, translation: "first of 2", footnotes: "", starred: false, tajweed: [] }],
        }),
      },
    });
    setTransport(core.transport);
    askStartUp();
    render(<App />);
    await screen.findByRole("navigation", { name: "Main" });
    // Already in the frame's first drawing.
    expect(screen.getByText("first of 2")).toBeTruthy();
    expect(screen.getByText(/en-name-2/)).toBeTruthy();
    await settle();
    const cmds = core.transport.calls.map((c) => c.cmd);
    expect(cmds.filter((c) => c === "ayat" || c === "surah_names" || c === "status")).toEqual(["status", "surah_names", "ayat"]);
    expect(cmds.indexOf("status")).toBeGreaterThan(cmds.indexOf("settings"));
    expect(core.transport.calls.find((c) => c.cmd === "ayat")?.args).toEqual({ surah: 2, from: 1, to: 286, tajweed: true });
  });

  it("draws nothing until the status arrives, and a first failure with a retry", async () => {
    let fail = true;
    const core = fakeCore({
      handlers: { status: () => (fail ? { err: { code: "database", detail: "no such table" } } : { ok: makeStatus() }) },
    });
    setTransport(core.transport);
    render(<App />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("no such table");
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("navigation", { name: "Main" });
  });

  it.each([
    ["read_only", "Changes cannot be saved: Lumara's data folder is read-only. Reading and search work as usual."],
    ["disk_full", "Changes cannot be saved: the disk is full. Reading and search work as usual."],
    [null, null],
  ] as const)("a store opened read-only (%s) is said so above the screens", async (why, text) => {
    setTransport(fakeCore({ status: makeStatus({ read_only: why }) }).transport);
    render(<App />);
    await screen.findByRole("navigation", { name: "Main" });
    const notice = screen.queryAllByRole("status").find((e) => e.textContent?.startsWith("Changes cannot be saved"));
    expect(notice?.textContent ?? null).toBe(text);
  });

  it("applies the theme preference to the root element", async () => {
    setTransport(fakeCore({ settings: { locale: "en", theme: "dark" } }).transport);
    render(<App />);
    await screen.findByRole("navigation", { name: "Main" });
    expect(document.documentElement.dataset.theme).toBe("dark");
  });
});

describe("setup screen", () => {
  it("waits for Start when no text is installed, then shows progress and enters the frame", async () => {
    const core = fakeCore({ status: makeStatus({ text: false, translation: false }) });
    setTransport(core.transport);
    render(<App />);
    const start = await screen.findByRole("button", { name: "Start" });
    expect(screen.getByText("Choose the app's language, then start.")).toBeTruthy();
    expect(core.transport.calls.some((c) => c.cmd === "run_setup")).toBe(false);
    // The English list: the shared sources and the English translation only.
    const names = [...document.querySelectorAll("li[data-state] .font-medium")].map((e) => e.textContent);
    expect(names).toEqual(["Qur'an text", "Tajweed colours", "Translation", "Mushaf pages"]);

    fireEvent.click(start);
    await waitFor(() => expect(core.transport.calls.filter((c) => c.cmd === "run_setup")).toHaveLength(1));
    expect((screen.getByRole("combobox") as HTMLSelectElement).disabled).toBe(true);
    await settle();
    // Another process holds the data folder: the screen says the run waits, until its
    // first step starts.
    act(() => deliverEvent("setup://waiting", { folder: "/data" }));
    expect(screen.getByRole("status").textContent).toBe("waiting for another copy of Lumara to finish preparing the data…");
    act(() => deliverEvent("setup://progress", { source: "quranenc-english-saheeh", phase: "run", step: "stems" }));
    expect(screen.queryByText(/waiting for another copy/)).toBeNull();
    const states = [...document.querySelectorAll("li[data-state]")].map((e) => e.getAttribute("data-state"));
    expect(states).toEqual(["done", "done", "busy", "wait"]);
    expect(screen.getByText("preparing root-word search")).toBeTruthy();

    core.state.status = makeStatus();
    await act(async () => core.setup.resolve({ ok: null }));
    await screen.findByRole("navigation", { name: "Main" });
    expect(core.transport.calls.filter((c) => c.cmd === "run_setup")).toHaveLength(1);
  });

  it("starts by itself when only the translation is stale, and retries after a failure", async () => {
    let attempt = 0;
    const core = fakeCore({
      status: makeStatus({ stale: true }),
      handlers: {
        run_setup: () => (++attempt === 1 ? { err: { code: "bundle_missing", detail: "translations.zip" } } : { ok: null }),
      },
    });
    setTransport(core.transport);
    render(<App />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("translations.zip");
    expect(screen.queryByRole("button", { name: "Start" })).toBeNull();
    expect(document.querySelector('li[data-state="error"]')).toBeTruthy();
    // The picker is usable again after the failure.
    expect((screen.getByRole("combobox") as HTMLSelectElement).disabled).toBe(false);
    core.state.status = makeStatus();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await screen.findByRole("navigation", { name: "Main" });
    expect(attempt).toBe(2);
  });

  it("stores a language chosen before the data is ready without installing it", async () => {
    const core = fakeCore({ status: makeStatus({ text: false, translation: false }) });
    setTransport(core.transport);
    render(<App />);
    const select = (await screen.findByRole("combobox")) as HTMLSelectElement;
    fireEvent.change(select, { target: { value: "id" } });
    await waitFor(() => expect(document.documentElement.lang).toBe("id"));
    expect(core.transport.calls.some((c) => c.cmd === "set_locale")).toBe(false);
    expect(core.transport.calls.filter((c) => c.cmd === "set_setting").pop()?.args).toEqual({ key: "locale", value: "id" });
    // The list now shows the Indonesian translation instead of the English one.
    expect(document.querySelectorAll("li[data-state]")).toHaveLength(4);
  });
});

describe("frame", () => {
  async function ready(width = 1024, settings?: Record<string, string>) {
    setWidth(width);
    const core = fakeCore({ settings });
    setTransport(core.transport);
    render(<App />);
    await screen.findByRole("navigation", { name: "Main" });
    await screen.findByText(/en-name-1/);
    return core;
  }

  it("shows the rail with the version and keeps its collapsed state", async () => {
    await ready(800);
    expect(screen.getByText("v1.2.3")).toBeTruthy();
    expect(screen.getByRole("button", { name: /^Read\b/ }).getAttribute("aria-current")).toBe("page");
    fireEvent.click(screen.getByRole("button", { name: "Collapse menu" }));
    expect(localStorage.getItem("quran.rail.expanded")).toBe("0");
    expect(screen.queryByText("v1.2.3")).toBeNull();
    screen.getByRole("button", { name: "Expand menu" });
  });

  it("uses the bar below 640 px, with a home row and a context row", async () => {
    await ready(639);
    const nav = screen.getByRole("navigation", { name: "Main" });
    expect(nav.tagName).toBe("NAV");
    fireEvent.click(screen.getByRole("button", { name: "Main menu" }));
    const buttons = nav.querySelectorAll("li button");
    expect([...buttons].map((b) => b.textContent)).toEqual(["Read", "Search", "History", "Recitation", "Info"]);
    fireEvent.click(buttons[3]);
    // Choosing a screen returns to the context row, named by the screen.
    expect(nav.textContent).toContain("Recitation");
    expect(screen.getByRole("button", { name: "Main menu" })).toBeTruthy();
  });

  it("opens the reader at the recitation's ayah", async () => {
    const core = await ready(800);
    act(() => window.__place?.(2, 255));
    await screen.findByText(/2:255/);
    act(() => window.__play?.(18, 10));
    const queue = core.transport.calls.find((c) => c.cmd === "player_set_queue");
    expect(queue?.args.start).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole("button", { name: /Search/ }));
    fireEvent.click(screen.getByRole("button", { name: /^Read\b/ }));
    // The reader announces its place (the player bar shows the same ayah).
    await waitFor(() => expect(document.querySelector("#read-title ~ [aria-live]")?.textContent).toBe("18:10"));
  });

  it("hands web and mail links to the system and stays put", async () => {
    const core = await ready(800);
    const link = document.createElement("a");
    link.href = "mailto:someone@example.org";
    link.textContent = "mail";
    document.body.appendChild(link);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await waitFor(() =>
      expect(core.transport.windowCalls).toContainEqual({ op: "open_url", url: "mailto:someone@example.org" }),
    );
    link.remove();
  });

  it("splits list and reader from 1100 px with a clamped, stored width", async () => {
    localStorage.setItem("quran.split.width", "900");
    await ready(1200);
    act(() => window.__show?.("search"));
    const handle = await screen.findByRole("separator");
    expect(handle.getAttribute("aria-valuenow")).toBe("564");
    expect(handle.getAttribute("aria-valuemax")).toBe("564");
    fireEvent.keyDown(handle, { key: "ArrowLeft" });
    expect(handle.getAttribute("aria-valuenow")).toBe("532");
    expect(localStorage.getItem("quran.split.width")).toBe("532");
    // The reader stands beside the list.
    expect(screen.getByRole("heading", { name: "Read" })).toBeTruthy();
  });

  it("keeps the list and what is typed in it across the two-pane width, and the reader when it takes the screen", async () => {
    await ready(1200);
    act(() => window.__show?.("search"));
    const field = (await screen.findByRole("searchbox")) as HTMLInputElement;
    fireEvent.input(field, { target: { value: "mercy" } });
    act(() => setWidth(1000));
    await waitFor(() => expect(screen.queryByRole("separator")).toBeNull());
    expect(screen.getByRole("searchbox")).toBe(field);
    expect(field.value).toBe("mercy");
    act(() => setWidth(1200));
    await screen.findByRole("separator");
    expect(screen.getByRole("searchbox")).toBe(field);
    const reader = screen.getByRole("heading", { name: "Read" });
    fireEvent.click(screen.getByRole("button", { name: /^Read\b/ }));
    await waitFor(() => expect(screen.queryByRole("searchbox")).toBeNull());
    expect(screen.getByRole("heading", { name: "Read" })).toBe(reader);
  });

  it("minimises through the shell and changes preferences only for the session with __set", async () => {
    const core = await ready(800);
    fireEvent.click(screen.getByRole("button", { name: "Minimise window" }));
    await waitFor(() => expect(core.transport.windowCalls).toContainEqual({ op: "minimise" }));
    const before = core.transport.calls.filter((c) => c.cmd === "set_setting").length;
    act(() => window.__set?.("theme", "dark"));
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(core.transport.calls.filter((c) => c.cmd === "set_setting")).toHaveLength(before);
    await act(async () => {
      await window.__shot?.("frame");
    });
    expect(core.transport.calls.find((c) => c.cmd === "debug_shot")?.args).toEqual({ name: "frame" });
  });

  it("refreshes the status when a reciter's first file lands and when its download stops", async () => {
    const core = await ready(800);
    core.state.status = makeStatus({ reciters: [reciterRow({ id: "r1", files: 0 })] });
    act(() => window.__show?.("murattal"));
    await settle();
    // The screen reads the status once as it appears; count from there.
    const start = core.transport.calls.filter((c) => c.cmd === "status").length;
    const count = () => core.transport.calls.filter((c) => c.cmd === "status").length - start;
    // Make the frame hold a status that lists r1 without files.
    act(() => deliverEvent("audio://progress", { reciter: "r1", state: "stopped", done: 0 }));
    await waitFor(() => expect(count()).toBe(1));
    act(() => deliverEvent("audio://progress", { reciter: "r1", state: "downloading", done: 1 }));
    await waitFor(() => expect(count()).toBe(2));
    act(() => deliverEvent("audio://progress", { reciter: "r1", state: "downloading", done: 2 }));
    await settle();
    expect(count()).toBe(2);
    act(() => deliverEvent("audio://progress", { reciter: "r1", state: "done", done: 3 }));
    await waitFor(() => expect(count()).toBe(3));
  });
});

describe("without a core", () => {
  it("shows the failure instead of crashing", async () => {
    setTransport(webkitTransport);
    render(<App />);
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("no connection to the core"));
  });
});
