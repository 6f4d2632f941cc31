// The reader's keys in the ayat view (scrolling, next and previous ayah and
// surah, full screen) and full screen itself, which the reader leaves when it
// goes away.
import type { RefObject } from "preact";
import { useCallback, useEffect } from "preact/hooks";
import { useLatest } from "../../hooks/useLatest";
import { anySheetOpen } from "../../ui/Sheet";
import { isTextTarget } from "../../ui/typing";
import { isControl, readingKey, scrollAmount } from "./keys";

export interface ReaderKeysInput {
  /** The mushaf view is shown: it has keys of its own. */
  mushafView: boolean;
  listRef: RefObject<HTMLElement | null>;
  /** One of the reader's own sheets is open. */
  sheetOpen: boolean;
  fullscreen: boolean;
  onFullscreen: (on: boolean) => void;
  /** Moves to the next or previous ayah or surah. */
  move: (what: "ayah" | "surah", forward: boolean) => void;
}

/** Listens to the keys; returns the full-screen switch for the header's button. */
export function useReaderKeys({ mushafView, listRef, sheetOpen, fullscreen, onFullscreen, move }: ReaderKeysInput): {
  toggleFullscreen: () => void;
} {
  // Full screen, and leaving it when the reader goes away.
  const fullscreenRef = useLatest(fullscreen);
  useEffect(
    () => () => {
      if (fullscreenRef.current) onFullscreen(false);
    },
    [onFullscreen, fullscreenRef],
  );
  const toggleFullscreen = useCallback(() => onFullscreen(!fullscreenRef.current), [onFullscreen, fullscreenRef]);

  const sheetRef = useLatest(sheetOpen);
  const latestMove = useLatest(move);
  useEffect(() => {
    if (mushafView) return;
    const onKey = (e: KeyboardEvent) => {
      const action = readingKey({
        key: e.key,
        shiftKey: e.shiftKey,
        repeat: e.repeat,
        ctrlKey: e.ctrlKey,
        metaKey: e.metaKey,
        altKey: e.altKey,
        inText: isTextTarget(e.target),
        onControl: isControl(e.target),
        sheetOpen: sheetRef.current || anySheetOpen(),
      });
      if (action === null) return;
      if (action.kind === "escape") {
        if (!fullscreenRef.current) return;
        e.preventDefault();
        onFullscreen(false);
        return;
      }
      e.preventDefault();
      if (action.kind === "fullscreen") toggleFullscreen();
      else if (action.kind === "scroll") {
        const list = listRef.current;
        if (!list) return;
        if (action.by === "end") list.scrollTo({ top: action.forward ? list.scrollHeight : 0 });
        else list.scrollBy({ top: (action.forward ? 1 : -1) * scrollAmount(action.by, list.clientHeight) });
      } else latestMove.current(action.kind, action.forward);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mushafView, onFullscreen, toggleFullscreen, fullscreenRef, sheetRef, latestMove, listRef]);

  return { toggleFullscreen };
}
