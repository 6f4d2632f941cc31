import { describe, expect, it } from "vitest";
import { readingKey, scrollAmount, type ReadingKeyPress } from "../../../src/views/read/keys";

const press = (key: string, over: Partial<ReadingKeyPress> = {}): ReadingKeyPress => ({
  key,
  shiftKey: false,
  repeat: false,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  inText: false,
  onControl: false,
  sheetOpen: false,
  ...over,
});

describe("readingKey", () => {
  it.each([
    ["PageDown scrolls a page", press("PageDown"), { kind: "scroll", by: "page", forward: true }],
    ["Space scrolls a page", press(" "), { kind: "scroll", by: "page", forward: true }],
    ["Shift+Space scrolls back", press(" ", { shiftKey: true }), { kind: "scroll", by: "page", forward: false }],
    ["ArrowUp scrolls a line", press("ArrowUp"), { kind: "scroll", by: "line", forward: false }],
    ["held ArrowDown keeps scrolling", press("ArrowDown", { repeat: true }), { kind: "scroll", by: "line", forward: true }],
    ["End", press("End"), { kind: "scroll", by: "end", forward: true }],
    ["Shift+ArrowDown is the next ayah", press("ArrowDown", { shiftKey: true }), { kind: "ayah", forward: true }],
    ["Shift+ArrowUp is the previous ayah", press("ArrowUp", { shiftKey: true }), { kind: "ayah", forward: false }],
    ["Shift+PageDown is the next surah", press("PageDown", { shiftKey: true }), { kind: "surah", forward: true }],
    ["Shift+PageUp is the previous surah", press("PageUp", { shiftKey: true }), { kind: "surah", forward: false }],
    ["moves work from a card's button too", press("ArrowDown", { shiftKey: true, onControl: true }), { kind: "ayah", forward: true }],
    ["f", press("F"), { kind: "fullscreen" }],
    ["Escape", press("Escape"), { kind: "escape" }],
  ])("%s", (_name, e, want) => {
    expect(readingKey(e)).toEqual(want);
  });

  it.each([
    ["a button keeps Space", press(" ", { onControl: true })],
    ["a button keeps the arrows", press("ArrowDown", { onControl: true })],
    ["a text field", press("PageDown", { inText: true })],
    ["an open sheet", press("PageDown", { sheetOpen: true })],
    ["Ctrl", press("End", { ctrlKey: true })],
    ["Alt with a move", press("ArrowDown", { shiftKey: true, altKey: true })],
    ["a held move", press("ArrowDown", { shiftKey: true, repeat: true })],
    ["a held f", press("f", { repeat: true })],
    ["another letter", press("x")],
  ])("leaves alone: %s", (_name, e) => {
    expect(readingKey(e)).toBeNull();
  });

  it("scrolls a line by 40 px and a page by most of the view", () => {
    expect(scrollAmount("line", 800)).toBe(40);
    expect(scrollAmount("page", 800)).toBe(720);
  });
});
