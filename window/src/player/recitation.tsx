// The window's side of the core's player: what is queued, which ayah sounds,
// and the play and stop operations the frame and the automation hooks use.
import { createContext, type ComponentChildren } from "preact";
import { useCallback, useContext, useMemo, useRef, useState } from "preact/hooks";
import { player } from "../api/api";
import { normaliseError, type AppError } from "../api/errors";
import type { PlayerState } from "../api/types";
import { useEvent } from "../api/useEvent";
import type { Ref } from "../quran/positions";
import { expand, startIndex, wholeQuran, type Expanded } from "./queue";

export interface Recitation {
  /** The current ayah, or null when nothing is queued. */
  at: Ref | null;
  playing: boolean;
  loading: boolean;
  error: AppError | null;
  /** Plays from the place through the rest of the Qur'an. */
  play: (place: Ref) => void;
  stop: () => void;
}

const RecitationContext = createContext<Recitation>({
  at: null,
  playing: false,
  loading: false,
  error: null,
  play: () => undefined,
  stop: () => undefined,
});

export function useRecitation(): Recitation {
  return useContext(RecitationContext);
}

export function RecitationProvider({ children }: { children: ComponentChildren }) {
  const [at, setAt] = useState<Ref | null>(null);
  const [playing, setPlaying] = useState(false);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const queue = useRef<Expanded | null>(null);

  const fail = useCallback((e: unknown) => {
    setError(normaliseError(e));
    setPlaying(false);
    setLoading(false);
  }, []);

  const play = useCallback(
    (place: Ref) => {
      const expanded = expand(wholeQuran());
      const start = startIndex(expanded.origins, place);
      queue.current = expanded;
      setAt({ surah: place.surah, ayah: place.ayah });
      setError(null);
      setLoading(true);
      player.setQueue(expanded.items, start, false, false).catch(fail);
    },
    [fail],
  );

  const stop = useCallback(() => {
    queue.current = null;
    setAt(null);
    setPlaying(false);
    setLoading(false);
    player.stop().catch(fail);
  }, [fail]);

  useEvent<PlayerState>("player://state", (state) => {
    if (!state || typeof state !== "object") return;
    const q = queue.current;
    if (state.idle && !q) return;
    const item = q?.items[state.index];
    if (item) setAt({ surah: item.surah, ayah: item.ayah });
    setPlaying(state.playing === true);
    setLoading(state.loading === true);
    if (state.ended) queue.current = null;
  });

  useEvent("player://error", (payload) => fail(payload));

  const value = useMemo(() => ({ at, playing, loading, error, play, stop }), [at, playing, loading, error, play, stop]);
  return <RecitationContext.Provider value={value}>{children}</RecitationContext.Provider>;
}
