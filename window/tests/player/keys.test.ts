import { describe, expect, it } from "vitest";
import { playerKey, type PlayerKeyPress } from "../../src/player/keys";

const press = (key: string, over: Partial<PlayerKeyPress> = {}): PlayerKeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  repeat: false,
  inText: false,
  sheetOpen: false,
  ...over,
});
const ctrl = (key: string, over: Partial<PlayerKeyPress> = {}) => press(key, { ctrlKey: true, ...over });

describe("player keys", () => {
  it.each([
    ["Ctrl+Space", ctrl(" "), "toggle"],
    ["Ctrl+ArrowDown", ctrl("ArrowDown"), "next"],
    ["Ctrl+ArrowUp", ctrl("ArrowUp"), "prev"],
    ["MediaPlayPause", press("MediaPlayPause"), "toggle"],
    ["MediaTrackNext", press("MediaTrackNext"), "next"],
    ["MediaTrackPrevious", press("MediaTrackPrevious"), "prev"],
    ["MediaStop", press("MediaStop"), "stop"],
    // The reader's own keys, without Ctrl, stay the reader's.
    ["Space", press(" "), null],
    ["ArrowDown", press("ArrowDown"), null],
    ["Shift+ArrowUp", press("ArrowUp", { shiftKey: true }), null],
    ["ArrowLeft", press("ArrowLeft"), null],
    ["Ctrl+ArrowLeft", ctrl("ArrowLeft"), null],
    ["Ctrl+Shift+Space", ctrl(" ", { shiftKey: true }), null],
    ["Ctrl+Alt+ArrowDown", ctrl("ArrowDown", { altKey: true }), null],
    ["Ctrl+Meta+Space", ctrl(" ", { metaKey: true }), null],
    ["Ctrl+Space held", ctrl(" ", { repeat: true }), null],
    ["Ctrl+Space in a text field", ctrl(" ", { inText: true }), null],
    ["MediaPlayPause in a text field", press("MediaPlayPause", { inText: true }), null],
    ["Ctrl+ArrowDown under a sheet", ctrl("ArrowDown", { sheetOpen: true }), null],
    ["Ctrl+p", ctrl("p"), null],
    ["toString is no key", ctrl("toString"), null],
  ])("%s", (_name, e, action) => {
    expect(playerKey(e)).toBe(action);
  });
});
