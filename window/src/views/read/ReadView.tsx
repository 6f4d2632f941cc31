// The reader screen: header and tools, the ayat of one surah (or, in the
// mushaf view, its pages), the go-to, recitation and settings
// sheets, and full screen.
import { ArrowLeft, BookOpen, ChevronLeft, ChevronRight, Compass, List, Maximize, Pause, Play, Repeat, Settings, X } from "lucide-preact";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { api, ayatArgs, player } from "../../api/api";
import { arrivedEarly } from "../../api/early";
import type { AyahRow } from "../../api/types";
import { useFrame } from "../../frame/context";
import { useLatest } from "../../hooks/useLatest";
import { ayahKey } from "../../quran/surahs";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { useRecitation } from "../../player/recitation";
import { usePrefs } from "../../prefs/context";
import { FONT_FAMILIES } from "../../prefs/prefs";
import { pageOf, pageStart, type Ref } from "../../quran/positions";
import { Button } from "../../ui/Button";
import { IconButton } from "../../ui/IconButton";
import { anySheetOpen, Sheet } from "../../ui/Sheet";
import { Toolbar, type Tool } from "../../ui/Toolbar";
import { ReaderSettings, translationSource } from "../reader-settings/ReaderSettings";
import { usableReciter } from "../reader-settings/reciters";
import { AyahCard } from "./AyahCard";
import { isControl, readingKey, scrollAmount } from "./keys";
import { onReaderCopy } from "./copy";
import { firstWindow, grownWindow, holdsAyah, isComplete, type CardWindow } from "./cardWindow";
import { GoToSheet, type GoToTab, type SurahTabState } from "./GoToSheet";
import { TajweedLegend } from "./TajweedLegend";
import { MushafReader, useMushafPlace } from "./mushaf/MushafReader";
import "./reader.css";

export type ReaderSheet = "none" | "reciter" | "hafalan" | "goto" | "settings";

/** The fixed opening line shown above every surah but 1 and 9. */
export const OPENING =
  "\u0628\u0650\u0633\u06e1\u0645\u0650 \u0671\u0644\u0644\u064e\u0651\u0647\u0650 \u0671\u0644\u0631\u064e\u0651\u062d\u06e1\u0645\u064e\u0670\u0646\u0650 \u0671\u0644\u0631\u064e\u0651\u062d\u0650\u064a\u0645\u0650";

/** How long the full-screen exit button stays after the last pointer activity. */
const EXIT_SHOWN_MS = 2500;

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}

export function ReadView() {
  const { t, num, locale } = useLanguage();
  const { prefs, set } = usePrefs();
  const frame = useFrame();
  const { status, surahs, place, setPlace, back, onBack, mark, bookmarked, refreshBookmarks, fullscreen, onFullscreen, layout, onScreen } = frame;
  const recitation = useRecitation();

  const [sheet, setSheet] = useState<ReaderSheet>("none");
  const [tab, setTab] = useState<GoToTab>("surah");
  const [surahTab, setSurahTab] = useState<SurahTabState | null>(null);
  const scrolled = useRef<string | null>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const mushafView = prefs.view === "mushaf" && status.mushaf === true;
  const mushaf = useMushafPlace(place, setPlace, mushafView);
  const [controlsHost, setControlsHost] = useState<HTMLDivElement | null>(null);
  // In the mushaf view, the surah the first shown page begins in, as the page chip names it.
  const headerSurah = mushafView ? pageStart(mushaf.visible?.[0] ?? mushaf.page).surah : place.surah;
  const surah = surahs.find((s) => s.n === headerSurah) ?? surahs[0];
  const reciter = usableReciter(status, prefs.reciter);
  const currentPage = pageOf(place.surah, place.ayah);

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
  const lastAt = useRef<string | null>(recitation.at ? ayahKey(recitation.at.surah, recitation.at.ayah) : null);
  useEffect(() => {
    const at = recitation.at;
    const key = at ? ayahKey(at.surah, at.ayah) : null;
    if (key !== null && key !== lastAt.current && at) setPlace({ surah: at.surah, ayah: at.ayah });
    lastAt.current = key;
  }, [recitation.at, setPlace]);

  const goTo = useCallback(
    (ref: Ref) => {
      setSheet("none");
      setPlace(ref);
      if (reciter && (recitation.playing || recitation.loading)) recitation.play(ref);
    },
    [setPlace, reciter, recitation],
  );

  // Next and previous ayah from the ayah at the top of the list (where the
  // reader is reading, whether or not it was scrolled by hand), and surah.
  const move = (what: "ayah" | "surah", forward: boolean) => {
    const list = listRef.current;
    const top = list ? firstCardInView(list) : null;
    const at = top ? Number(top.id.slice(5)) : place.ayah;
    if (what === "surah") {
      const to = place.surah + (forward ? 1 : -1);
      if (to >= 1 && to <= 114) goTo({ surah: to, ayah: 1 });
      return;
    }
    const to = at + (forward ? 1 : -1);
    if (to === place.ayah && to >= 1 && to <= count) {
      // Already the place (scrolled away from by hand): back to it.
      document.getElementById(`ayat-${to}`)?.scrollIntoView?.({ block: "start" });
      keepAnchor();
    } else if (to >= 1 && to <= count) goTo({ surah: place.surah, ayah: to });
    else if (to > count && place.surah < 114) goTo({ surah: place.surah + 1, ayah: 1 });
    else if (to < 1 && place.surah > 1) goTo({ surah: place.surah - 1, ayah: surahs.find((s) => s.n === place.surah - 1)?.ayat_count ?? 1 });
  };
  const latestMove = useLatest(move);

  const openSheet = (next: ReaderSheet) => {
    if (next === "goto" && tab === "surah" && surahTab === null) setSurahTab({ selected: place.surah, filter: "", ayah: "" });
    setSheet(next);
  };
  const onTab = (next: GoToTab) => {
    setTab(next);
    setSurahTab(next === "surah" ? { selected: place.surah, filter: "", ayah: "" } : null);
  };

  // Full screen, and leaving it when the reader goes away.
  const fullscreenRef = useLatest(fullscreen);
  useEffect(
    () => () => {
      if (fullscreenRef.current) onFullscreen(false);
    },
    [onFullscreen, fullscreenRef],
  );
  const toggleFullscreen = useCallback(() => onFullscreen(!fullscreenRef.current), [onFullscreen, fullscreenRef]);

  const sheetRef = useLatest(sheet);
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
        sheetOpen: sheetRef.current !== "none" || anySheetOpen(),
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
  }, [mushafView, onFullscreen, toggleFullscreen, fullscreenRef, sheetRef, latestMove]);

  // Play tool.
  const shownPages = mushaf.visible ?? [mushaf.page, mushaf.page];
  const atPage = recitation.at ? pageOf(recitation.at.surah, recitation.at.ayah) : 0;
  const atInView =
    recitation.at !== null &&
    (mushafView ? atPage >= shownPages[0] && atPage <= shownPages[1] : recitation.at.surah === place.surah);
  const pausing = atInView && recitation.playing;
  const onPlayTool = () => {
    if (!reciter) return setSheet("reciter");
    if (atInView) {
      void (recitation.playing ? player.pause() : player.play()).catch(() => undefined);
      return;
    }
    recitation.play(mushafView ? pageStart(shownPages[0]) : place);
  };
  const onPlayAyah = (ref: Ref) => {
    if (!reciter) return setSheet("reciter");
    recitation.play(ref);
  };

  // One handler for every card, so that the cards need not be drawn again.
  const latest = useLatest({ onPlayAyah, refreshBookmarks });
  const onCardPlay = useCallback((row: AyahRow) => latest.current.onPlayAyah({ surah: row.surah, ayah: row.ayah }), [latest]);
  const onCardStar = useCallback((row: AyahRow) => {
    api.toggleStar(row.surah, row.ayah).then(
      (on) => setAyat((list) => list.map((r) => (r.surah === row.surah && r.ayah === row.ayah ? { ...r, starred: on === true } : r))),
      () => undefined,
    );
  }, []);
  const onCardBookmark = useCallback((row: AyahRow) => {
    api.toggleBookmark(row.surah, row.ayah).then(
      () => void latest.current.refreshBookmarks(),
      () => undefined,
    );
  }, [latest]);

  const tools: Tool[] = [
    { id: "goto", label: t.reader.goTo, icon: <Compass size={20} aria-hidden="true" />, active: sheet === "goto", onClick: () => openSheet("goto") },
    {
      id: "play",
      primary: true,
      label: pausing ? t.player.pause : reciter ? t.reader.playFromHere(reciter.name) : t.reader.play,
      short: pausing ? t.player.pause : t.player.play,
      icon: pausing ? <Pause size={20} aria-hidden="true" /> : <Play size={20} aria-hidden="true" />,
      loading: recitation.loading,
      onClick: onPlayTool,
    },
    {
      id: "hafalan",
      label: t.reader.repeat,
      short: t.reader.memorising,
      icon: <Repeat size={20} aria-hidden="true" />,
      active: false,
      // The memorisation form needs a reciter; without one the tool explains why.
      onClick: reciter ? undefined : () => setSheet("reciter"),
    },
    {
      id: "display",
      label: t.settings.title,
      short: t.settings.title,
      icon: <Settings size={20} aria-hidden="true" />,
      active: sheet === "settings",
      onClick: () => setSheet("settings"),
    },
  ];

  const style = {
    "--quran-font": `"${FONT_FAMILIES[prefs.font] ?? "Amiri"}"`,
    "--quran-size": `${prefs.size / 16}rem`,
    "--quran-weight": prefs.bold ? "700" : "400",
  } as Record<string, string>;

  const sourceId = translationSource(status, locale);
  const attribution = status.translation && sourceId ? lookup(t.sources, sourceId)?.attribution : undefined;
  const showOpening = place.surah !== 1 && place.surah !== 9;
  const listed = ayat.length > 0 && ayat[0].surah === place.surah ? ayat : [];

  return (
    <section aria-labelledby="read-title" class="relative flex h-full min-w-0 flex-col" style={style} data-quran-font={prefs.font}>
      <h1 id="read-title" class="sr-only">
        {t.nav.read.label}
      </h1>
      <p class="sr-only" aria-live="polite">
        {place.surah}:{place.ayah}
      </p>
      {!fullscreen && (
        <header class="flex min-h-16 flex-wrap items-center gap-x-3 gap-y-1 border-b border-line py-2 ps-4 pe-[4.25rem]">
          {back && (
            <IconButton label={t.reader.backToList} onClick={onBack}>
              <ArrowLeft size={20} aria-hidden="true" class="rtl:-scale-x-100" />
            </IconButton>
          )}
          {surah && (
            // The title keeps at least 12rem; in a narrow reader the tools wrap below it.
            <div class="min-w-0 flex-[1_1_12rem]">
              <h2 class="flex flex-wrap items-baseline gap-x-2 text-lg">
                <span class="font-semibold">
                  {num(surah.n)}. {surah.name_translit}
                </span>
                <span lang="ar" dir="rtl" class="font-[Amiri,serif] text-xl">
                  {surah.name_ar}
                </span>
              </h2>
              <p class="truncate text-sm text-muted">
                {surah.meaning} · {surah.revelation === "meccan" ? t.reader.meccan : t.reader.medinan} · {t.reader.ayatCount(surah.ayat_count)}
              </p>
            </div>
          )}
          <div class="ms-auto flex items-center gap-1">
            <Toolbar label={t.reader.toolbar} tools={tools} />
            {layout.mode === "rail" && <span aria-hidden="true" class="mx-1 h-6 w-px bg-line" />}
            {status.mushaf && (
              <IconButton
                label={mushafView ? t.reader.toAyat : t.reader.toMushaf}
                onClick={() => set("view", mushafView ? "ayat" : "mushaf")}
              >
                {mushafView ? <List size={20} aria-hidden="true" /> : <BookOpen size={20} aria-hidden="true" />}
              </IconButton>
            )}
            <IconButton label={`${t.reader.fullscreen} (F)`} onClick={toggleFullscreen}>
              <Maximize size={20} aria-hidden="true" />
            </IconButton>
          </div>
        </header>
      )}

      <div ref={listRef} onScroll={keepAnchor} onCopy={onReaderCopy} class="min-h-0 flex-1 overflow-y-auto">
        {mushafView ? (
          <MushafReader
            mushaf={mushaf}
            controlsHost={controlsHost}
            onPlayFrom={(page) => onPlayAyah(pageStart(page))}
            onPlayAyah={(ref) => {
              if (reciter) setPlace(ref);
              onPlayAyah(ref);
            }}
          />
        ) : (
          <div class="mx-auto flex max-w-3xl flex-col gap-4 px-3 py-6 sm:px-6">
            {prefs.tajweed && <TajweedLegend />}
            {showOpening && (
              <p lang="ar" class="ar ar-opening py-2">
                {OPENING}
              </p>
            )}
            <ol class="flex flex-col gap-1">
              {listed.slice(drawn.lo, drawn.hi).map((row) => (
                <AyahCard
                  key={row.ayah}
                  ayah={row}
                  bookmarked={bookmarked.has(ayahKey(row.surah, row.ayah))}
                  playing={recitation.at?.surah === row.surah && recitation.at.ayah === row.ayah && (recitation.playing || recitation.loading)}
                  marked={mark?.surah === row.surah && mark.ayah === row.ayah}
                  onPlay={onCardPlay}
                  onStar={onCardStar}
                  onBookmark={onCardBookmark}
                />
              ))}
            </ol>
            <nav aria-label={t.reader.goTo} class="flex items-center justify-between gap-3 py-2">
              {place.surah > 1 ? (
                <Button tone="ghost" onClick={() => goTo({ surah: place.surah - 1, ayah: 1 })}>
                  <ChevronLeft size={18} aria-hidden="true" class="rtl:-scale-x-100" />
                  {t.reader.prevSurah}
                </Button>
              ) : (
                <span />
              )}
              {place.surah < 114 && (
                <Button tone="ghost" onClick={() => goTo({ surah: place.surah + 1, ayah: 1 })}>
                  {t.reader.nextSurah}
                  <ChevronRight size={18} aria-hidden="true" class="rtl:-scale-x-100" />
                </Button>
              )}
            </nav>
            <p class="pb-4 text-center text-xs text-muted">
              {t.reader.creditText}
              {attribution ? ` · ${attribution}` : ""}
            </p>
          </div>
        )}
      </div>

      {mushafView && layout.mode !== "bar" && !fullscreen && (
        <div ref={setControlsHost} class="flex min-h-14 shrink-0 items-center justify-center bg-black px-3 py-2" />
      )}
      {fullscreen && <ExitButton label={t.reader.exitFullscreen} onExit={() => onFullscreen(false)} />}

      <Sheet open={sheet === "reciter"} title={t.reader.needReciterTitle} onClose={() => setSheet("none")}>
        <div class="flex flex-col gap-4">
          <p>{t.reader.needReciter}</p>
          <Button
            tone="primary"
            class="w-full"
            onClick={() => {
              setSheet("none");
              onScreen("murattal");
            }}
          >
            {t.reader.openMurattal}
          </Button>
        </div>
      </Sheet>
      <GoToSheet
        open={sheet === "goto"}
        onClose={() => setSheet("none")}
        surahs={surahs}
        place={place}
        currentPage={currentPage}
        tab={tab}
        onTab={onTab}
        surahTab={surahTab ?? { selected: place.surah, filter: "", ayah: "" }}
        onSurahTab={setSurahTab}
        onGo={goTo}
        onPage={(page) => goTo(pageStart(page))}
      />
      <ReaderSettings open={sheet === "settings"} onClose={() => setSheet("none")} status={status} mushafView={mushafView} />
    </section>
  );
}

/** One user-timing mark of the drawing benchmarks (see ReadView). */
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
function firstCardInView(list: HTMLElement): HTMLElement | null {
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

/** The round exit button of full screen; it fades after a while without pointer activity. */
function ExitButton({ label, onExit }: { label: string; onExit: () => void }) {
  const [shown, setShown] = useState(true);
  useEffect(() => {
    let timer = window.setTimeout(() => setShown(false), EXIT_SHOWN_MS);
    const wake = () => {
      setShown(true);
      window.clearTimeout(timer);
      timer = window.setTimeout(() => setShown(false), EXIT_SHOWN_MS);
    };
    window.addEventListener("pointermove", wake);
    window.addEventListener("pointerdown", wake);
    return () => {
      window.clearTimeout(timer);
      window.removeEventListener("pointermove", wake);
      window.removeEventListener("pointerdown", wake);
    };
  }, []);
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      data-hidden={shown ? "false" : "true"}
      tabIndex={shown ? 0 : -1}
      onClick={onExit}
      class="fs-exit absolute end-3 top-3 z-10 inline-flex size-11 items-center justify-center rounded-full border border-line bg-surface/80 text-ink shadow-md backdrop-blur hover:bg-surface"
    >
      <X size={20} aria-hidden="true" />
    </button>
  );
}

export default ReadView;
