import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ayahOfTarget, longPress } from "../../../../src/views/read/mushaf/longPress";

function pointer(type: string, target: Element, x: number, y: number, over: PointerEventInit = {}) {
  target.dispatchEvent(new PointerEvent(type, { bubbles: true, isPrimary: true, button: 0, clientX: x, clientY: y, ...over }));
}

describe("longPress", () => {
  let root: HTMLElement;
  let word: HTMLElement;
  let pressed: number[];
  let detach: () => void;

  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<div id="root"><span data-ayah="255"><b>word</b></span><span data-ayah="0">x</span><span id="plain">y</span></div>';
    root = document.getElementById("root")!;
    word = root.querySelector("b")!;
    pressed = [];
    detach = longPress(root, (ayah) => pressed.push(ayah));
  });

  afterEach(() => {
    detach();
    vi.useRealTimers();
  });

  it("fires with the word's ayah after holding still for 500 ms, not before", () => {
    pointer("pointerdown", word, 100, 100);
    vi.advanceTimersByTime(499);
    expect(pressed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(pressed).toEqual([255]);
  });

  it.each([
    { name: "a drift of 11 px", after: () => pointer("pointermove", word, 111, 100) },
    { name: "a diagonal drift just over 10 px", after: () => pointer("pointermove", word, 108, 107) },
    { name: "lifting the pointer", after: () => pointer("pointerup", word, 100, 100) },
    { name: "a cancelled pointer", after: () => pointer("pointercancel", word, 100, 100) },
  ])("is stopped by $name", ({ after }) => {
    pointer("pointerdown", word, 100, 100);
    vi.advanceTimersByTime(300);
    after();
    vi.advanceTimersByTime(1000);
    expect(pressed).toEqual([]);
  });

  it("tolerates a drift of 10 px", () => {
    pointer("pointerdown", word, 100, 100);
    pointer("pointermove", word, 106, 108);
    vi.advanceTimersByTime(500);
    expect(pressed).toEqual([255]);
  });

  it.each([
    { name: "the secondary button", target: () => word, over: { button: 2 } },
    { name: "a second finger", target: () => word, over: { isPrimary: false } },
    { name: "an element without an ayah", target: () => document.getElementById("plain")!, over: {} },
    { name: "ayah 0", target: () => root.querySelector('[data-ayah="0"]')!, over: {} },
  ])("ignores $name", ({ target, over }) => {
    pointer("pointerdown", target(), 100, 100, over);
    vi.advanceTimersByTime(1000);
    expect(pressed).toEqual([]);
  });

  it("opens the word's ayah on a right-click, in place of the context menu, on words only", () => {
    const onWord = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    word.dispatchEvent(onWord);
    const elsewhere = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("plain")!.dispatchEvent(elsewhere);
    expect([onWord.defaultPrevented, elsewhere.defaultPrevented]).toEqual([true, false]);
    expect(pressed).toEqual([ayahOfTarget(word)]);
  });

  it("stops listening once detached", () => {
    detach();
    pointer("pointerdown", word, 100, 100);
    vi.advanceTimersByTime(1000);
    expect(pressed).toEqual([]);
  });
});

describe("ayahOfTarget", () => {
  it.each([
    { html: '<span data-ayah="12">w</span>', ayah: 12 },
    { html: '<span data-ayah="1.5">w</span>', ayah: null },
    { html: '<span data-ayah="-3">w</span>', ayah: null },
    { html: '<span data-ayah="">w</span>', ayah: null },
    { html: "<span>w</span>", ayah: null },
  ])("$html → $ayah", ({ html, ayah }) => {
    document.body.innerHTML = html;
    expect(ayahOfTarget(document.body.firstElementChild)).toBe(ayah);
  });
});
