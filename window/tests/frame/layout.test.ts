import { describe, expect, it } from "vitest";
import { clampSplit, layoutFor, parseSplitWidth, splitMax } from "../../src/frame/layout";

describe("layoutFor", () => {
  it.each([
    [390, "bar", false, false],
    [599, "bar", false, false],
    [600, "bar", true, false],
    [639, "bar", true, false],
    [640, "rail", false, false],
    [1099, "rail", false, false],
    [1100, "rail", false, true],
    [1280, "rail", false, true],
  ])("%i px", (width, mode, labels, twoPane) => {
    expect(layoutFor(width)).toEqual({ mode, labels, twoPane, sideways: false });
  });
});

describe("split width", () => {
  it.each([
    ["100", 416],
    ["abc", 416],
    ["", 416],
    ["Infinity", 416],
    ["279.9", 416],
    ["280", 280],
    ["500.4", 500.4],
  ])("stored %j reads as %d", (stored, width) => expect(parseSplitWidth(stored)).toBe(width));

  it("reads nothing stored as the default", () => expect(parseSplitWidth(null)).toBe(416));

  it("keeps room for the rail and the reader", () => {
    expect(splitMax(1200)).toBe(564);
    expect(clampSplit(900, 1200)).toBe(564);
    // Just over the two-pane threshold the minimum still holds.
    expect(splitMax(1101)).toBe(465);
    expect(clampSplit(100, 1101)).toBe(280);
    expect(splitMax(700)).toBe(280);
    expect(clampSplit(416, 700)).toBe(280);
  });
});
