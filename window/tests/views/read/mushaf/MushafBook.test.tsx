import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport, webkitTransport } from "../../../../src/api/transport";
import { Sheet } from "../../../../src/ui/Sheet";
import { MushafBook, type MushafBookProps } from "../../../../src/views/read/mushaf/MushafBook";
import { fakeTransport } from "../../../helpers/fakeTransport";
import { Providers } from "../render";

beforeEach(() => {
  setTransport(fakeTransport({ mushaf_page: () => ({ ok: [] }), ayat: () => ({ ok: [] }) }));
});

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
  setTransport(webkitTransport);
});

function book(over: Partial<MushafBookProps> = {}, sheetOpen = false) {
  const props: MushafBookProps = {
    page: 4,
    onPage: vi.fn(),
    translation: false,
    tajweed: false,
    bold: false,
    surahs: [],
    fullscreen: false,
    onFullscreen: vi.fn(),
    controlsHost: null,
    onToggle: vi.fn(),
    onPlayFrom: vi.fn(),
    playLoading: false,
    showControls: true,
    activeAyah: null,
    onAyahPress: vi.fn(),
    onVisible: vi.fn(),
    ...over,
  };
  render(
    <Providers>
      <input aria-label="field" />
      <MushafBook {...props} />
      <Sheet open={sheetOpen} title="A sheet" onClose={() => undefined}>
        text
      </Sheet>
    </Providers>,
  );
  return props;
}

const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) => {
  const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(e);
  return e;
};

describe("MushafBook", () => {
  // The test container has no size, so the book shows one page at a time.
  it("turns with the arrows like a right-to-left book and answers the letter keys", () => {
    const p = book();
    expect(p.onVisible).toHaveBeenLastCalledWith(4, 4);
    key("ArrowLeft");
    key("ArrowRight", { repeat: true });
    expect(vi.mocked(p.onPage).mock.calls).toEqual([[5], [3]]);
    const handled = key("j");
    key("t");
    key("b", { repeat: true });
    expect(vi.mocked(p.onToggle).mock.calls).toEqual([["j"], ["t"]]);
    expect(handled.defaultPrevented).toBe(true);
    key("p");
    expect(p.onPlayFrom).toHaveBeenCalledWith(4);
    key("f");
    expect(p.onFullscreen).toHaveBeenCalledWith(true);
    // Escape outside full screen is left alone.
    expect(key("Escape").defaultPrevented).toBe(false);
  });

  it("leaves keys alone in a text field, with modifiers and while a sheet is open", () => {
    const p = book();
    key("ArrowLeft", {}, screen.getByLabelText("field"));
    key("ArrowLeft", { ctrlKey: true });
    key("t", { altKey: true });
    expect(p.onPage).not.toHaveBeenCalled();
    expect(p.onToggle).not.toHaveBeenCalled();
    cleanup();
    const q = book({}, true);
    key("ArrowLeft");
    key("j");
    expect(q.onPage).not.toHaveBeenCalled();
    expect(q.onToggle).not.toHaveBeenCalled();
  });

  it("disables the next page at the end and the previous page at the start", () => {
    book({ page: 604 });
    expect((screen.getByRole("button", { name: "Next page (←)" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Previous page (→)" }) as HTMLButtonElement).disabled).toBe(false);
    cleanup();
    const p = book({ page: 1 });
    expect((screen.getByRole("button", { name: "Previous page (→)" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Play from page 1 (P)" }));
    expect(p.onPlayFrom).toHaveBeenCalledWith(1);
  });

  it("draws the controls into the reader's bar when it has one, and none when hidden", () => {
    const host = document.createElement("div");
    document.body.append(host);
    book({ controlsHost: host });
    expect(host.querySelector('[aria-label="Next page (←)"]')).not.toBeNull();
    cleanup();
    book({ showControls: false });
    expect(screen.queryByRole("button", { name: "Next page (←)" })).toBeNull();
  });
});
