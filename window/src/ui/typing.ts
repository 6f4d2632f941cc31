// Whether the focus is where typed keys belong, so that key shortcuts leave them be.

/** The focused element takes typed text or a choice from the keys (text field, select, editable). */
export function isTextTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}
