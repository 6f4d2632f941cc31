import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App } from "../../src/App";
import { setTransport, webkitTransport } from "../../src/api/transport";
import { fakeCore, makeStatus, playerCommands, playerState, reciterRow } from "../helpers/fakeCore";

const emit = (name: string, payload: unknown) => act(() => window.__lumaraEvent!(name, payload));
const flush = () => act(() => new Promise<void>((r) => setTimeout(r, 0)));
const state = (index: number, over: Parameters<typeof playerState>[0] = {}) => playerState({ index, ...over });

function setWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  window.dispatchEvent(new Event("resize"));
}

async function open(width = 1280) {
  setWidth(width);
  const core = fakeCore({
    settings: { locale: "en", reciter: "r1" },
    status: makeStatus({ reciters: [reciterRow({ id: "r1", name: "Reciter One", files: 114, installed: true })] }),
    handlers: { ayat: () => ({ ok: [] }), set_last_read: () => ({ ok: null }), ...playerCommands },
  });
  setTransport(core.transport);
  render(<App />);
  await screen.findByRole("navigation", { name: "Main" });
  await screen.findAllByText(/en-name-1/);
  const sent = () => core.transport.calls.map((c) => c.cmd).filter((c) => c.startsWith("player_") && c !== "player_set_reciter");
  return { core, sent };
}

const bar = () => screen.queryByRole("region", { name: "Recitation player" });

beforeEach(() => {
  localStorage.clear();
  Element.prototype.scrollIntoView = function () {};
});
afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

describe("player bar", () => {
  it.each([1280, 390])("at %i px: hidden until something plays, then shows the reciter, the ayah and its states", async (width) => {
    const { sent } = await open(width);
    expect(bar()).toBeNull();
    act(() => window.__play?.(1, 5));
    const region = bar()!;
    expect(region).not.toBeNull();
    expect(within(region).getByText("Reciter One")).toBeTruthy();
    expect(region.textContent).toContain("en-name-1 1:5");
    expect(region.textContent).toContain("Loading…");
    const toggle = within(region).getByRole("button", { name: "Loading" });
    expect(toggle.getAttribute("title")).toBe("Loading (Ctrl+Space)");

    emit("player://state", state(5));
    expect(region.textContent).toContain("1:6");
    expect(region.textContent).not.toContain("Loading…");
    const pause = within(region).getByRole("button", { name: "Pause" });
    expect(pause.getAttribute("title")).toBe("Pause (Ctrl+Space)");
    expect(within(region).getByRole("button", { name: "Next ayah" }).getAttribute("title")).toBe("Next ayah (Ctrl+↓)");
    expect(within(region).getByRole("button", { name: "Previous ayah" }).getAttribute("title")).toBe("Previous ayah (Ctrl+↑)");

    fireEvent.click(pause);
    emit("player://state", state(5, { playing: false }));
    fireEvent.click(within(region).getByRole("button", { name: "Play" }));
    fireEvent.click(within(region).getByRole("button", { name: "Next ayah" }));
    fireEvent.click(within(region).getByRole("button", { name: "Previous ayah" }));
    fireEvent.click(within(region).getByRole("button", { name: "Stop" }));
    await flush();
    expect(sent()).toEqual(["player_set_queue", "player_pause", "player_play", "player_next", "player_prev", "player_stop"]);
    expect(bar()).toBeNull();
  });

  it("shows an error report's message and keeps the ayah", async () => {
    await open();
    act(() => window.__play?.(2, 3));
    emit("player://state", state(10));
    emit("player://error", { code: "not_downloaded", detail: "2:3" });
    const region = bar()!;
    expect(region.textContent).toContain("2:3");
    expect(within(region).getByRole("button", { name: "Play" })).toBeTruthy();
    const error = region.querySelector(".text-danger")!;
    expect(error.textContent).not.toBe("");
    expect(error.getAttribute("aria-live")).toBe("polite");
  });

  it("answers the player keys while shown, but not in a text field", async () => {
    const { sent } = await open();
    fireEvent.keyDown(window, { key: " ", ctrlKey: true });
    await flush();
    expect(sent()).toEqual([]);
    act(() => window.__play?.(1, 1));
    emit("player://state", state(0));
    fireEvent.keyDown(document.body, { key: " ", ctrlKey: true });
    fireEvent.keyDown(document.body, { key: "ArrowDown", ctrlKey: true });
    fireEvent.keyDown(document.body, { key: "ArrowUp", ctrlKey: true });
    const input = document.createElement("input");
    document.body.append(input);
    fireEvent.keyDown(input, { key: "ArrowDown", ctrlKey: true });
    input.remove();
    fireEvent.keyDown(document.body, { key: "MediaStop" });
    await flush();
    expect(sent()).toEqual(["player_set_queue", "player_pause", "player_next", "player_prev", "player_stop"]);
  });
});
