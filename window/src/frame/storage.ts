// The frame's own values in the web view's local storage. Storage may be
// unavailable or full; every failure falls back to the default.

export const RAIL_KEY = "quran.rail.expanded";
export const SPLIT_KEY = "quran.split.width";

export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Not kept; the default applies at the next start.
  }
}

/** Absent or anything but "0" means expanded. */
export function readRailExpanded(): boolean {
  return readStored(RAIL_KEY) !== "0";
}

export function writeRailExpanded(expanded: boolean): void {
  writeStored(RAIL_KEY, expanded ? "1" : "0");
}
