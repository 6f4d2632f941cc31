// The ayat view's reading keys: scrolling the list wherever the focus rests
// (not only once it is inside a card), and moving to the next or previous ayah
// or surah. Pure, so that every rule is testable.

export type ReadingKey =
  | { kind: "scroll"; by: "line" | "page" | "end"; forward: boolean }
  | { kind: "ayah"; forward: boolean }
  | { kind: "surah"; forward: boolean }
  | { kind: "fullscreen" }
  | { kind: "escape" };

export interface ReadingKeyPress {
  key: string;
  shiftKey: boolean;
  repeat: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** The focus is in a text field, a select or an editable element. */
  inText: boolean;
  /** The focus is on a control that answers these keys itself (a button, a link, a disclosure). */
  onControl: boolean;
  sheetOpen: boolean;
}

/**
 * What a key does in the ayat view, or null when the web view keeps it. Shift
 * with the up and down arrows moves by an ayah, Shift with Page Up and Page
 * Down by a surah; the plain scrolling keys (arrows, Page Up and Down, Space,
 * Home, End) scroll the list unless a control has the focus. Scrolling goes on
 * while a key is held; the moves and "f" count on a first press.
 */
export function readingKey(e: ReadingKeyPress): ReadingKey | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.inText || e.sheetOpen) return null;
  if (e.shiftKey && !e.repeat) {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") return { kind: "ayah", forward: e.key === "ArrowDown" };
    if (e.key === "PageDown" || e.key === "PageUp") return { kind: "surah", forward: e.key === "PageDown" };
  }
  if (!e.onControl) {
    switch (e.key) {
      case "ArrowDown":
      case "ArrowUp":
        if (!e.shiftKey) return { kind: "scroll", by: "line", forward: e.key === "ArrowDown" };
        break;
      case "PageDown":
      case "PageUp":
        return { kind: "scroll", by: "page", forward: e.key === "PageDown" };
      case " ":
        return { kind: "scroll", by: "page", forward: !e.shiftKey };
      case "Home":
      case "End":
        return { kind: "scroll", by: "end", forward: e.key === "End" };
    }
  }
  if (e.repeat) return null;
  if (e.key === "Escape") return { kind: "escape" };
  if (e.key === "f" || e.key === "F") return { kind: "fullscreen" };
  return null;
}

/** Pixels a scrolling key moves a list `height` pixels tall. */
export function scrollAmount(by: "line" | "page", height: number): number {
  return by === "line" ? 40 : Math.max(40, Math.round(height * 0.9));
}

/** Whether the focused element answers the scrolling keys itself. */
export function isControl(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  return target.closest("button, a[href], summary, [role='listbox'], [role='slider'], [role='radiogroup'], [role='toolbar']") !== null;
}
