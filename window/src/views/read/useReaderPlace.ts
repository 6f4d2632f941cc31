// The reader's place: every change of it is stored as the last place read, and
// it follows the ayah the recitation is at.
import { useEffect, useRef } from "preact/hooks";
import { api } from "../../api/api";
import type { Ref } from "../../quran/positions";
import { ayahKey } from "../../quran/surahs";

export function useReaderPlace(place: Ref, setPlace: (place: Ref) => void, recitationAt: Ref | null): void {
  // Every change of the place is the last place read.
  const firstPlace = useRef(true);
  useEffect(() => {
    if (firstPlace.current) {
      firstPlace.current = false;
      return;
    }
    void api.setLastRead(place.surah, place.ayah);
  }, [place.surah, place.ayah]);

  // The reader follows the recitation.
  const lastAt = useRef<string | null>(recitationAt ? ayahKey(recitationAt.surah, recitationAt.ayah) : null);
  useEffect(() => {
    const at = recitationAt;
    const key = at ? ayahKey(at.surah, at.ayah) : null;
    if (key !== null && key !== lastAt.current && at) setPlace({ surah: at.surah, ayah: at.ayah });
    lastAt.current = key;
  }, [recitationAt, setPlace]);
}
