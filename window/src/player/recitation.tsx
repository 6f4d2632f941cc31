// The window's side of the core's player: what is queued, which ayah sounds,
// and the operations of the player bar, the reader and the memorisation plan.
import { createContext, type ComponentChildren } from "preact";
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { player } from "../api/api";
import { normaliseError, type AppError } from "../api/errors";
import type { PlayerState } from "../api/types";
import { useEvent } from "../api/useEvent";
import { usePrefs } from "../prefs/context";
import { AYAH_TOTAL, ayahOfGlobal, globalAyah, type Ref } from "../quran/positions";
import { expand, startIndex, wholeQuran, type Expanded, type QueueList } from "./queue";

export interface Recitation {
  /** The current ayah, or null when nothing is queued (the bar is hidden). */
  at: Ref | null;
  playing: boolean;
  /** The audio of the current item is on its way, or a new queue is. */
  loading: boolean;
  error: AppError | null;
  /** Index in the queue list of the entry the core last reported, or null. */
  queueIndex: number | null;
  /** The queue is the whole Qur'an (not a memorisation plan's). */
  plain: boolean;
  /** Starts a new queue at the place: the plan's when given, else the rest of the Qur'an. */
  play: (place: Ref, planQueue?: QueueList) => void;
  /** Pauses or goes on; starts again from `at` when the queue has ended. */
  toggle: () => void;
  stop: () => void;
  /** Stops, then shows the place as loading without a queue. */
  cue: (place: Ref) => void;
  next: () => void;
  prev: () => void;
  /** Turns a plan's queue into the whole Qur'an without cutting the current item. */
  unplan: () => void;
  /**
   * Calls `listener` each time the core reports the end of the queue; returns
   * the function that removes it. The function itself never changes.
   */
  onEnded: (listener: () => void) => () => void;
}

const nothing = () => undefined;

const RecitationContext = createContext<Recitation>({
  at: null,
  playing: false,
  loading: false,
  error: null,
  queueIndex: null,
  plain: true,
  play: nothing,
  toggle: nothing,
  stop: nothing,
  cue: nothing,
  next: nothing,
  prev: nothing,
  unplan: nothing,
  onEnded: () => nothing,
});

export function useRecitation(): Recitation {
  return useContext(RecitationContext);
}

function sameRef(a: Ref | null, b: Ref | null): boolean {
  return a === b || (a !== null && b !== null && a.surah === b.surah && a.ayah === b.ayah);
}

/** The ayah `step` places away over the whole Qur'an, or null past either end. */
function neighbour(ref: Ref, step: 1 | -1): Ref | null {
  const n = globalAyah(ref.surah, ref.ayah) + step;
  return n >= 1 && n <= AYAH_TOTAL ? ayahOfGlobal(n) : null;
}

export function RecitationProvider({ children }: { children: ComponentChildren }) {
  const { prefs } = usePrefs();
  const [at, setAtState] = useState<Ref | null>(null);
  const [playing, setPlaying] = useState(false);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const [queueIndex, setQueueIndex] = useState<number | null>(null);
  const [plain, setPlain] = useState(true);
  // The queue last sent (null when there is none) and the core's last index.
  const queue = useRef<Expanded | null>(null);
  const lastIndex = useRef(0);
  const atRef = useRef<Ref | null>(null);
  const playingRef = useRef(false);
  const plainRef = useRef(true);
  const endedListeners = useRef(new Set<() => void>());

  // Keeps the same object while the ayah stays, so effects keyed on it do not re-run.
  const setAt = useCallback((next: Ref | null) => {
    if (sameRef(atRef.current, next)) return;
    atRef.current = next;
    setAtState(next);
  }, []);
  const setPlayingBoth = useCallback((value: boolean) => {
    playingRef.current = value;
    setPlaying(value);
  }, []);

  // A refused command: its message shows in the bar; the window stops waiting.
  const fail = useCallback((e: unknown) => {
    setError(normaliseError(e));
    setLoading(false);
  }, []);

  // The core's player plays the chosen reciter (none: the empty id); a refusal is ignored.
  useEffect(() => {
    player.setReciter(prefs.reciter).catch(nothing);
  }, [prefs.reciter]);

  const send = useCallback(
    (expanded: Expanded, start: number, repeat: boolean, keepCurrent: boolean, isPlain: boolean) => {
      queue.current = expanded;
      lastIndex.current = start;
      plainRef.current = isPlain;
      setPlain(isPlain);
      player.setQueue(expanded.items, start, repeat, keepCurrent).catch(fail);
    },
    [fail],
  );

  const play = useCallback(
    (place: Ref, planQueue?: QueueList) => {
      const list = planQueue ?? wholeQuran();
      const expanded = expand(list);
      const start = planQueue ? 0 : startIndex(expanded.origins, place);
      setAt({ surah: place.surah, ayah: place.ayah });
      setQueueIndex(null);
      setError(null);
      setLoading(true);
      send(expanded, start, list.loop, false, !planQueue);
    },
    [send, setAt],
  );

  const stop = useCallback(() => {
    queue.current = null;
    setAt(null);
    setQueueIndex(null);
    setPlayingBoth(false);
    setLoading(false);
    setError(null);
    player.stop().catch(fail);
  }, [fail, setAt, setPlayingBoth]);

  const cue = useCallback(
    (place: Ref) => {
      stop();
      setAt({ surah: place.surah, ayah: place.ayah });
      setLoading(true);
    },
    [stop, setAt],
  );

  const toggle = useCallback(() => {
    const current = atRef.current;
    if (!current) return;
    if (!queue.current) return play(current);
    setError(null);
    (playingRef.current ? player.pause() : player.play()).catch(fail);
  }, [play, fail]);

  // Without a queue of the window's (after the end, or while cued) the core's
  // reports would not be understood: moving on starts a new queue instead.
  const step = useCallback(
    (dir: 1 | -1) => {
      const current = atRef.current;
      if (!current) return;
      if (!queue.current) {
        const to = neighbour(current, dir);
        if (to) play(to);
        return;
      }
      setError(null);
      (dir === 1 ? player.next() : player.prev()).catch(fail);
    },
    [play, fail],
  );
  const next = useCallback(() => step(1), [step]);
  const prev = useCallback(() => step(-1), [step]);

  const unplan = useCallback(() => {
    const q = queue.current;
    if (!q || plainRef.current) return;
    const item = q.items[lastIndex.current];
    if (!item) return;
    const whole = expand(wholeQuran());
    const found = whole.items.findIndex((it) => it.surah === item.surah && it.ayah === item.ayah && it.intro === item.intro);
    send(whole, found < 0 ? 0 : found, false, true, true);
  }, [send]);

  const onEnded = useCallback((listener: () => void) => {
    const set = endedListeners.current;
    const entry = () => listener();
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }, []);

  useEvent<PlayerState>("player://state", (state) => {
    if (!state || typeof state !== "object") return;
    const q = queue.current;
    // Without a queue of the window's the report belongs to an earlier one; a
    // report of another length (an empty queue included) comes from the queue
    // this one replaced.
    if (!q) return;
    if (typeof state.count === "number" && state.count !== q.items.length) return;
    const index = typeof state.index === "number" ? state.index : 0;
    const item = q.items[index];
    if (item) setAt({ surah: item.surah, ayah: item.ayah });
    lastIndex.current = index;
    setQueueIndex(item ? q.origins[index] : null);
    setPlayingBoth(state.playing === true);
    setLoading(state.loading === true);
    if (state.ended) {
      queue.current = null;
      for (const listener of [...endedListeners.current]) listener();
    }
  });

  useEvent("player://error", (payload) => {
    setError(normaliseError(payload));
    setPlayingBoth(false);
    setLoading(false);
  });

  const value = useMemo<Recitation>(
    () => ({ at, playing, loading, error, queueIndex, plain, play, toggle, stop, cue, next, prev, unplan, onEnded }),
    [at, playing, loading, error, queueIndex, plain, play, toggle, stop, cue, next, prev, unplan, onEnded],
  );
  return <RecitationContext.Provider value={value}>{children}</RecitationContext.Provider>;
}
