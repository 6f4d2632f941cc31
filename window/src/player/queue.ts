// Queues for the core's player: ayah lists expanded with the basmalah intro
// items the core plays before ayah 1 of a surah.
import type { QueueItem } from "../api/types";
import { AYAH_TOTAL, ayahOfGlobal, globalAyah, type Ref } from "../quran/positions";

export interface QueueList {
  refs: readonly Ref[];
  /** The core repeats the queue from its start when it ends. */
  loop: boolean;
}

export interface Expanded {
  items: QueueItem[];
  /** For each item, the index in the list of the entry it came from. */
  origins: number[];
}

let whole: QueueList | null = null;

/** 1:1 to 114:6, built once. */
export function wholeQuran(): QueueList {
  if (!whole) {
    const refs: Ref[] = [];
    for (let n = 1; n <= AYAH_TOTAL; n++) refs.push(ayahOfGlobal(n));
    whole = { refs, loop: false };
  }
  return whole;
}

/** Surahs 1 and 9 have no basmalah before their first ayah. */
function hasIntro(ref: Ref): boolean {
  return ref.ayah === 1 && ref.surah !== 1 && ref.surah !== 9;
}

export function expand(list: QueueList): Expanded {
  const items: QueueItem[] = [];
  const origins: number[] = [];
  list.refs.forEach((ref, i) => {
    if (hasIntro(ref)) {
      items.push({ surah: ref.surah, ayah: ref.ayah, intro: true });
      origins.push(i);
    }
    items.push({ surah: ref.surah, ayah: ref.ayah, intro: false });
    origins.push(i);
  });
  return { items, origins };
}

/** Where a whole-Qur'an queue starts for a place: its intro when it has one. */
export function startIndex(origins: readonly number[], place: Ref): number {
  const at = origins.indexOf(globalAyah(place.surah, place.ayah) - 1);
  return at < 0 ? 0 : at;
}
