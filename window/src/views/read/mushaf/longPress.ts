// Long press on a word of a page: holding the main button (or a finger) still
// on a word for half a second opens that word's ayah. Moving away, lifting or
// a cancelled pointer stops it. A right-click (the context menu) on a word
// opens its ayah at once, in place of the web view's menu.

export const HOLD_MS = 500;
/** How far the pointer may drift (straight-line distance) before the press is dropped. */
export const SLOP_PX = 10;

/** The global ayah number a press target belongs to, or null. */
export function ayahOfTarget(target: EventTarget | null): number | null {
  const el = target && typeof (target as Element).closest === "function" ? (target as Element).closest("[data-ayah]") : null;
  if (!el) return null;
  const raw = el.getAttribute("data-ayah") ?? "";
  if (!/^\d+$/.test(raw)) return null;
  const n = Number(raw);
  return n >= 1 ? n : null;
}

/** Attaches the long press to `root`; the returned function detaches it. */
export function longPress(root: HTMLElement, onPress: (ayah: number) => void, holdMs = HOLD_MS): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let x = 0;
  let y = 0;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const down = (e: PointerEvent) => {
    stop();
    if (!e.isPrimary || e.button !== 0) return;
    const ayah = ayahOfTarget(e.target);
    if (ayah === null) return;
    x = e.clientX;
    y = e.clientY;
    timer = setTimeout(() => {
      timer = null;
      try {
        navigator.vibrate?.(15);
      } catch {
        // No vibration here.
      }
      onPress(ayah);
    }, holdMs);
  };
  const move = (e: PointerEvent) => {
    if (timer !== null && Math.hypot(e.clientX - x, e.clientY - y) > SLOP_PX) stop();
  };
  const menu = (e: Event) => {
    const ayah = ayahOfTarget(e.target);
    if (ayah === null) return;
    e.preventDefault();
    stop();
    onPress(ayah);
  };
  const listening = new AbortController();
  const { signal } = listening;
  root.addEventListener("pointerdown", down, { signal });
  root.addEventListener("pointermove", move, { signal });
  root.addEventListener("pointerup", stop, { signal });
  root.addEventListener("pointercancel", stop, { signal });
  root.addEventListener("pointerleave", stop, { signal });
  root.addEventListener("contextmenu", menu, { signal });
  return () => {
    stop();
    listening.abort();
  };
}
