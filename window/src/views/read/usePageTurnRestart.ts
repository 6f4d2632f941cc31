// Turning mushaf pages while the recitation plays: the audio stops at once and
// the shown page's first ayah waits as loading; 2 s after the last turn the
// recitation starts again there. A run of turns leads to one restart.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { useLatest } from "../../hooks/useLatest";
import type { Recitation } from "../../player/recitation";
import { pageStart } from "../../quran/positions";

/** How long after the last page turn the recitation starts again. */
export const RESTART_DELAY_MS = 2000;

export interface PageTurnRestartInput {
  recitation: Recitation;
  /** A reciter can play. */
  canPlay: boolean;
  /** The first page shown (in a spread, its right-hand page). */
  firstPage: number;
  /** Stops the memorisation plan, if one runs. */
  stopPlan: () => void;
}

export interface PageTurnRestart {
  /** Called after each page turn by the reader, with the page turned to. */
  onTurn: (page: number) => void;
  /** Drops a pending restart (going to an ayah, playing from elsewhere). */
  cancel: () => void;
}

export function usePageTurnRestart({ recitation, canPlay, firstPage, stopPlan }: PageTurnRestartInput): PageTurnRestart {
  const latest = useLatest({ recitation, canPlay, firstPage, stopPlan });
  const timer = useRef<number | null>(null);
  // Counts the turns that call for a restart; each one is handled after the page is drawn.
  const [turns, setTurns] = useState(0);
  const turnsNow = useRef(0);
  const handled = useRef(0);
  const cuedPage = useRef(0);
  const turnedTo = useRef(0);

  const clear = useCallback(() => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
  }, []);

  // The restart, unless the recitation moved elsewhere (or stopped) meanwhile.
  const restart = useCallback(() => {
    clear();
    const { recitation: r, stopPlan: stop } = latest.current;
    const cued = pageStart(cuedPage.current);
    if (!r.at || r.at.surah !== cued.surah || r.at.ayah !== cued.ayah) return;
    stop();
    r.play(cued);
  }, [clear, latest]);

  const onTurn = useCallback(
    (page: number) => {
      const { recitation: r, canPlay: can } = latest.current;
      if (!can || !(r.playing || r.loading || timer.current !== null)) return;
      clear();
      turnedTo.current = page;
      turnsNow.current += 1;
      setTurns(turnsNow.current);
    },
    [clear, latest],
  );

  const cancel = useCallback(() => {
    clear();
    handled.current = turnsNow.current;
  }, [clear]);

  const cueAt = useCallback(
    (page: number) => {
      cuedPage.current = page;
      const { recitation: r, stopPlan: stop } = latest.current;
      stop();
      r.cue(pageStart(page));
    },
    [latest],
  );

  // Right after the turned page is drawn: stop, show its first ayah loading, and wait.
  useEffect(() => {
    if (turns === handled.current) return;
    handled.current = turns;
    cueAt(turnedTo.current);
    clear();
    timer.current = window.setTimeout(restart, RESTART_DELAY_MS);
  }, [turns, cueAt, clear, restart]);

  // The book reports the first page it shows a moment after a turn; when that
  // is another page than the one turned to (a spread), that page is cued.
  useEffect(() => {
    if (timer.current !== null && firstPage !== cuedPage.current) cueAt(firstPage);
  }, [firstPage, cueAt]);

  // Stopping the recitation drops a pending restart.
  const stopped = recitation.at === null;
  useEffect(() => {
    if (stopped) clear();
  }, [stopped, clear]);

  // The reader going away restarts at once.
  useEffect(
    () => () => {
      if (timer.current !== null) restart();
    },
    [restart],
  );

  return { onTurn, cancel };
}
