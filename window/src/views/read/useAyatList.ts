// The ayat of the place's surah in the ayat view: loading them, drawing their cards
// a few at a time, scrolling to the place, and keeping the ayah at the top of the
// view where it was when the cards are drawn again.
import type { RefObject } from "preact";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { api, ayatArgs } from "../../api/api";
import { arrivedEarly } from "../../api/early";
import type { AyahRow } from "../../api/types";
import { useLatest } from "../../hooks/useLatest";
import type { Prefs } from "../../prefs/prefs";
import type { Ref } from "../../quran/positions";
import { ayahKey, type Surah } from "../../quran/surahs";
import { firstWindow, grownWindow, holdsAyah, isComplete, type CardWindow } from "./cardWindow";

export interface AyatListInput {
  place: Ref;
  surahs: Surah[];
  prefs: Prefs;
  locale: string;
  /** The mushaf view is shown instead: nothing is loaded or scrolled. */
  mushafView: boolean;
}

export interface AyatList {
  /** The scrolling list the cards are drawn in. */
  listRef: RefObject<HTMLDivElement | null>;
  ayat: AyahRow[];
  /** The cards drawn, a window onto `ayat`. */
  drawn: CardWindow;
  /** The place's surah's ayah count. */
  count: number;
  /** Notes the ayah at the top of the view, to be put back there after the next drawing. */
  keepAnchor: () => void;
  /**
   * The ayah at the top of the view: the place itself until the list has been
   * scrolled to it (a move just made is not yet on screen), then the first card in view.
   */
  topAyah: () => number;
  /** Stars or unstars a card's ayah and shows the answer. */
  onCardStar: (row: AyahRow) => void;
}

export function useAyatList({ place, surahs, prefs, locale, mushafView }: AyatListInput): AyatList {
  const scrolled = useRef<string | null>(null);
  const listRef = useRef<HTMLDivElement>(null);

  // The web view does not anchor scrolling: when the list is drawn again without the
  // place moving (another language, tajweed, font, size, bold, translation) or cards
  // are added above, the ayah that stood at the top of the view is put back where it was.
  const anchor = useRef<{ surah: number; ayah: number; offset: number } | null>(null);
  /** The surah of the list on screen, and the place as it is now (for answers that arrive later). */
  const listedSurah = useRef(0);
  const placeNow = useLatest(place);
  const keepAnchor = useCallback(() => {
    const list = listRef.current;
    if (!list || mushafView) return;
    const card = firstCardInView(list);
    if (card) {
      const offset = card.getBoundingClientRect().top - list.getBoundingClientRect().top;
      anchor.current = { surah: place.surah, ayah: Number(card.id.slice(5)), offset };
    }
  }, [mushafView, place.surah]);
  // Puts the anchored card back at its offset; read through a ref by the size
  // observer below, which outlives the render that made it.
  const restoreAnchor = useCallback(() => {
    const list = listRef.current;
    const a = anchor.current;
    if (!list || !a || mushafView || a.surah !== place.surah || listedSurah.current !== place.surah) return;
    const card = document.getElementById(`ayat-${a.ayah}`);
    if (!card || !list.contains(card)) return;
    const drift = card.getBoundingClientRect().top - list.getBoundingClientRect().top - a.offset;
    if (Math.abs(drift) >= 1) list.scrollTop += drift;
  }, [mushafView, place.surah]);
  const restoreRef = useLatest(restoreAnchor);

  // Loading the whole surah; a late answer for an earlier request is dropped. The
  // first drawing uses the ayat start-up asked for, if they are already here. The
  // cards are drawn a few at a time (see cardWindow.ts), starting at the place, or
  // for the same surah drawn again, at the ayah at the top of the view.
  const request = useRef(0);
  const count = surahs.find((s) => s.n === place.surah)?.ayat_count ?? 7;
  const [ayat, setAyat] = useState<AyahRow[]>(
    () =>
      (mushafView
        ? undefined
        : arrivedEarly<AyahRow[]>("ayat", ayatArgs(place.surah, 1, count, prefs.tajweed))) ?? [],
  );
  const [drawn, setDrawn] = useState<CardWindow>(() => firstWindow(ayat.length, place.ayah));
  const shownAyat = useLatest(ayat);
  useEffect(() => {
    if (mushafView) return;
    const id = ++request.current;
    api.ayat(place.surah, 1, count, prefs.tajweed).then(
      (rows) => {
        if (id !== request.current) return;
        const list = rows ?? [];
        const a = anchor.current;
        // The place may have moved while the surah was loading: the latest one counts.
        const now = placeNow.current;
        const redrawn = listedSurah.current === now.surah && a?.surah === now.surah && scrolled.current === ayahKey(now.surah, now.ayah);
        const at = redrawn && a ? a.ayah : now.ayah;
        // The same list as shown (start-up's early answer) keeps its cards.
        if (list !== shownAyat.current) setDrawn(firstWindow(list.length, at));
        setAyat(list);
      },
      () => id === request.current && setAyat([]),
    );
    // A change of language (and so of the surah list's names) asks again: the rows
    // carry the translation.
  }, [place.surah, count, prefs.tajweed, mushafView, surahs, locale, shownAyat, placeNow]);

  // Scrolling to the place once its surah is loaded, and only when the place moved;
  // a place whose card is not drawn yet is drawn first.
  useEffect(() => {
    if (mushafView || ayat.length === 0 || ayat[0].surah !== place.surah) return;
    const key = ayahKey(place.surah, place.ayah);
    if (scrolled.current === key) return;
    if (!holdsAyah(drawn, place.ayah) && place.ayah <= ayat.length) {
      setDrawn(firstWindow(ayat.length, place.ayah));
      return;
    }
    scrolled.current = key;
    document.getElementById(`ayat-${place.ayah}`)?.scrollIntoView?.({ block: "start" });
    // The place is the ayah at the top from now on, before its scroll event arrives.
    keepAnchor();
  }, [ayat, drawn, place.surah, place.ayah, mushafView, keepAnchor]);

  listedSurah.current = ayat[0]?.surah ?? 0;
  // The display settings are not read: each of them reflows the cards.
  useLayoutEffect(
    () => restoreAnchor(),
    [restoreAnchor, ayat, drawn.lo, prefs.font, prefs.size, prefs.bold, prefs.translation, locale],
  );

  // A change of the reader's width (the window resized, the two panes moved, the
  // rail or the bar taking over) or of its cards' height reflows every card: the
  // ayah at the top is put back at the top.
  useEffect(() => {
    const list = listRef.current;
    if (!list || mushafView || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => restoreRef.current());
    observer.observe(list);
    if (list.firstElementChild) observer.observe(list.firstElementChild);
    return () => observer.disconnect();
  }, [mushafView, restoreRef]);

  // One more step of cards after each painted frame, until the surah is complete.
  const complete = isComplete(drawn, ayat.length);
  useEffect(() => {
    if (mushafView || complete) return;
    const timer = window.setTimeout(() => {
      const next = grownWindow(drawn, ayat.length);
      if (next.lo < drawn.lo) keepAnchor();
      setDrawn(next);
    }, 0);
    return () => window.clearTimeout(timer);
  }, [drawn, ayat.length, complete, mushafView, keepAnchor]);

  // User-timing marks for the drawing benchmarks (effects run after the frame that
  // drew the list): "ayat-drawn:<surah>:<count>" once a loaded list is on screen at
  // its place, "ayat-complete:<surah>:<count>" once every card is drawn, each with
  // ":tajweed" when the rows carry colours.
  useEffect(() => {
    if (mushafView || ayat.length === 0 || ayat[0].surah !== place.surah) return;
    markDrawing("ayat-drawn", place.surah, ayat);
  }, [ayat, place.surah, mushafView]);
  useEffect(() => {
    if (mushafView || !complete || ayat.length === 0 || ayat[0].surah !== place.surah) return;
    markDrawing("ayat-complete", place.surah, ayat);
  }, [ayat, complete, place.surah, mushafView]);

  const onCardStar = useCallback((row: AyahRow) => {
    api.toggleStar(row.surah, row.ayah).then(
      (on) => setAyat((list) => list.map((r) => (r.surah === row.surah && r.ayah === row.ayah ? { ...r, starred: on === true } : r))),
      () => undefined,
    );
  }, []);

  const topAyah = useCallback(() => {
    const now = placeNow.current;
    const list = listRef.current;
    const card = list && scrolled.current === ayahKey(now.surah, now.ayah) ? firstCardInView(list) : null;
    return card ? Number(card.id.slice(5)) : now.ayah;
  }, [placeNow]);

  return { listRef, ayat, drawn, count, keepAnchor, topAyah, onCardStar };
}

/** One user-timing mark of the drawing benchmarks (see useAyatList). */
function markDrawing(what: string, surah: number, ayat: readonly AyahRow[]): void {
  const coloured = ayat.some((row) => row.tajweed && row.tajweed.length > 0);
  const name = `${what}:${surah}:${ayat.length}${coloured ? ":tajweed" : ""}`;
  try {
    performance.clearMarks(name);
    performance.mark(name);
  } catch {
    // No user timing here: nothing to measure.
  }
}

/**
 * The card at the top of the view: the first whose bottom lies below the room a
 * card keeps above itself when it is scrolled to (the cards are in order). A card
 * gone to by its place is the one found, not the end of the card above it.
 */
export function firstCardInView(list: HTMLElement): HTMLElement | null {
  const cards = list.querySelectorAll<HTMLElement>('li[id^="ayat-"]');
  const room = cards.length > 0 ? parseFloat(getComputedStyle(cards[0]).scrollMarginTop) || 0 : 0;
  const top = list.getBoundingClientRect().top + room;
  let lo = 0;
  let hi = cards.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (cards[mid].getBoundingClientRect().bottom <= top) lo = mid + 1;
    else hi = mid;
  }
  return cards[lo] ?? null;
}
