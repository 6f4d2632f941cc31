// The frame's size rules: which layout a window size gets, and the width of
// the list pane in the two-pane layout. Pure, so the thresholds can be tested.

export interface Layout {
  /** "bar": bottom bar below 640 px; "rail": side rail from 640 px on. */
  mode: "bar" | "rail";
  /** Belongs to the touch variant; always false on the desktop. */
  sideways: boolean;
  /** Bar mode from 600 px: text labels under the bar's icons. */
  labels: boolean;
  /** Rail mode from 1100 px: list and reader side by side. */
  twoPane: boolean;
}

export function layoutFor(width: number): Layout {
  const mode = width < 640 ? "bar" : "rail";
  return {
    mode,
    sideways: false,
    labels: mode === "bar" && width >= 600,
    twoPane: mode === "rail" && width >= 1100,
  };
}

export const SPLIT_MIN = 280;
export const SPLIT_DEFAULT = 416;
/** Keyboard step of the resize handle. */
export const SPLIT_STEP = 32;
// Room kept for the rail and for the reader beside the list.
const RAIL_ALLOWANCE = 216;
const READER_MIN = 420;

/** The stored width, when it is a finite number of at least the minimum. */
export function parseSplitWidth(stored: string | null): number {
  if (stored === null || stored.trim() === "") return SPLIT_DEFAULT;
  const n = Number(stored);
  return Number.isFinite(n) && n >= SPLIT_MIN ? n : SPLIT_DEFAULT;
}

export function splitMax(windowWidth: number): number {
  return Math.max(SPLIT_MIN, windowWidth - RAIL_ALLOWANCE - READER_MIN);
}

export function clampSplit(width: number, windowWidth: number): number {
  return Math.min(Math.max(width, SPLIT_MIN), splitMax(windowWidth));
}
