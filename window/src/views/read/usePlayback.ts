// The reader's play tool and the play buttons of the cards: play from the place
// or the shown pages, pause and go on when the recitation is in view, and ask
// for a reciter when none can play.
import { useCallback } from "preact/hooks";
import type { AyahRow, ReciterRow } from "../../api/types";
import { useLatest } from "../../hooks/useLatest";
import type { Recitation } from "../../player/recitation";
import { pageOf, pageStart, type Ref } from "../../quran/positions";

export interface PlaybackInput {
  recitation: Recitation;
  /** The reciter that plays, or null when none can. */
  reciter: ReciterRow | null;
  mushafView: boolean;
  /** The first and last page shown in the mushaf view. */
  shownPages: readonly [number, number];
  place: Ref;
  /** Explains that a reciter is needed (the reciter sheet). */
  needReciter: () => void;
  /** Drops a pending page-turn restart: the user's choice comes first. */
  cancelRestart: () => void;
  /** Stops the memorisation plan before a new queue starts. */
  stopPlan: () => void;
}

export interface Playback {
  /** The recitation plays in view: the play tool pauses it. */
  pausing: boolean;
  onPlayTool: () => void;
  onPlayAyah: (ref: Ref) => void;
  /** One handler for every card, so that the cards need not be drawn again. */
  onCardPlay: (row: AyahRow) => void;
}

export function usePlayback({ recitation, reciter, mushafView, shownPages, place, needReciter, cancelRestart, stopPlan }: PlaybackInput): Playback {
  const atPage = recitation.at ? pageOf(recitation.at.surah, recitation.at.ayah) : 0;
  const atInView =
    recitation.at !== null &&
    (mushafView ? atPage >= shownPages[0] && atPage <= shownPages[1] : recitation.at.surah === place.surah);
  const pausing = atInView && recitation.playing;
  const onPlayTool = () => {
    if (!reciter) return needReciter();
    cancelRestart();
    if (atInView) return recitation.toggle();
    stopPlan();
    recitation.play(mushafView ? pageStart(shownPages[0]) : place);
  };
  const onPlayAyah = (ref: Ref) => {
    if (!reciter) return needReciter();
    cancelRestart();
    stopPlan();
    recitation.play(ref);
  };
  const latest = useLatest(onPlayAyah);
  const onCardPlay = useCallback((row: AyahRow) => latest.current({ surah: row.surah, ayah: row.ayah }), [latest]);
  return { pausing, onPlayTool, onPlayAyah, onCardPlay };
}
