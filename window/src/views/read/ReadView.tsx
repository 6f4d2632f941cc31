// The reader screen: header and tools, the ayat of one surah (or, in the
// mushaf view, its pages), the go-to, recitation and settings
// sheets, and full screen. Loading and drawing the ayat, the place, the keys,
// playback and the header each have their own hook or component beside it.
import { ChevronLeft, ChevronRight, X } from "lucide-preact";
import { useCallback, useEffect, useState } from "preact/hooks";
import { api } from "../../api/api";
import type { AyahRow } from "../../api/types";
import { useFrame } from "../../frame/context";
import { useLatest } from "../../hooks/useLatest";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { useRecitation } from "../../player/recitation";
import { useRepeat } from "../../player/repeat";
import { usePrefs } from "../../prefs/context";
import { FONT_FAMILIES } from "../../prefs/prefs";
import { pageOf, pageStart, type Ref } from "../../quran/positions";
import { ayahKey } from "../../quran/surahs";
import { TajweedLegend } from "../../tajweed/TajweedLegend";
import { Button } from "../../ui/Button";
import { Sheet } from "../../ui/Sheet";
import { ReaderSettings, translationSource } from "../reader-settings/ReaderSettings";
import { usableReciter } from "../reader-settings/reciters";
import { AyahCard } from "./AyahCard";
import { onReaderCopy } from "./copy";
import { GoToSheet, type GoToTab, type SurahTabState } from "./GoToSheet";
import { MemoriseBanner } from "./MemoriseBanner";
import { MemoriseSheet, useMemoriseForm } from "./MemoriseSheet";
import { ReaderHeader, useReaderTools, type ReaderSheet } from "./ReaderHeader";
import { MushafReader, useMushafPlace } from "./mushaf/MushafReader";
import { useAyatList } from "./useAyatList";
import { usePageTurnRestart } from "./usePageTurnRestart";
import { usePlayback } from "./usePlayback";
import { useReaderKeys } from "./useReaderKeys";
import { useReaderPlace } from "./useReaderPlace";
import "./reader.css";

export type { ReaderSheet } from "./ReaderHeader";

/** The fixed opening line shown above every surah but 1 and 9. */
export const OPENING =
  "\u0628\u0650\u0633\u06e1\u0645\u0650 \u0671\u0644\u0644\u064e\u0651\u0647\u0650 \u0671\u0644\u0631\u064e\u0651\u062d\u06e1\u0645\u064e\u0670\u0646\u0650 \u0671\u0644\u0631\u064e\u0651\u062d\u0650\u064a\u0645\u0650";

/** How long the full-screen exit button stays after the last pointer activity. */
const EXIT_SHOWN_MS = 2500;

export function ReadView() {
  const { t, locale } = useLanguage();
  const { prefs, set } = usePrefs();
  const frame = useFrame();
  const { status, surahs, place, setPlace, back, onBack, mark, bookmarked, refreshBookmarks, fullscreen, onFullscreen, layout, onScreen } = frame;
  const recitation = useRecitation();
  const repeat = useRepeat();

  const [sheet, setSheet] = useState<ReaderSheet>("none");
  const [tab, setTab] = useState<GoToTab>("surah");
  const [surahTab, setSurahTab] = useState<SurahTabState | null>(null);

  const mushafView = prefs.view === "mushaf" && status.mushaf === true;
  const mushaf = useMushafPlace(place, setPlace, mushafView);
  const [controlsHost, setControlsHost] = useState<HTMLDivElement | null>(null);
  // In the mushaf view, the surah the first shown page begins in, as the page chip names it.
  const headerSurah = mushafView ? pageStart(mushaf.visible?.[0] ?? mushaf.page).surah : place.surah;
  const surah = surahs.find((s) => s.n === headerSurah) ?? surahs[0];
  const reciter = usableReciter(status, prefs.reciter);
  const currentPage = pageOf(place.surah, place.ayah);
  // The memorisation form starts at the reading anchor the reader appears with.
  const [memoriseForm, setMemoriseForm] = useMemoriseForm(mushafView ? pageStart(mushaf.page) : place);

  const { listRef, ayat, drawn, count, keepAnchor, topAyah, onCardStar } = useAyatList({ place, surahs, prefs, locale, mushafView });
  useReaderPlace(place, setPlace, recitation.at);

  // Every play the reader starts (and a page-turn restart) ends the memorisation plan.
  const stopPlan = repeat.stop;
  const shownPages = mushaf.visible ?? [mushaf.page, mushaf.page];
  const { onTurn, cancel: cancelRestart } = usePageTurnRestart({ recitation, canPlay: reciter !== null, firstPage: shownPages[0], stopPlan });
  const turnPage = mushaf.turn;
  const turn = useCallback(
    (page: number) => {
      turnPage(page);
      onTurn(page);
    },
    [turnPage, onTurn],
  );
  const mushafTurning = { ...mushaf, turn };

  const goTo = useCallback(
    (ref: Ref) => {
      setSheet("none");
      setPlace(ref);
      if (reciter && (recitation.playing || recitation.loading)) {
        cancelRestart();
        stopPlan();
        recitation.play(ref);
      }
    },
    [setPlace, reciter, recitation, cancelRestart, stopPlan],
  );

  // Next and previous ayah from the ayah at the top of the list (where the
  // reader is reading, whether or not it was scrolled by hand), and surah.
  const move = (what: "ayah" | "surah", forward: boolean) => {
    const at = topAyah();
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
  const openSheet = (next: ReaderSheet) => {
    if (next === "goto" && tab === "surah" && surahTab === null) setSurahTab({ selected: place.surah, filter: "", ayah: "" });
    setSheet(next);
  };
  const onTab = (next: GoToTab) => {
    setTab(next);
    setSurahTab(next === "surah" ? { selected: place.surah, filter: "", ayah: "" } : null);
  };

  const { toggleFullscreen } = useReaderKeys({ mushafView, listRef, sheetOpen: sheet !== "none", fullscreen, onFullscreen, move });

  const { pausing, onPlayTool, onPlayAyah, onCardPlay } = usePlayback({
    recitation,
    reciter,
    mushafView,
    shownPages,
    place,
    needReciter: () => setSheet("reciter"),
    cancelRestart,
    stopPlan,
  });

  const latestRefresh = useLatest(refreshBookmarks);
  const onCardBookmark = useCallback((row: AyahRow) => {
    api.toggleBookmark(row.surah, row.ayah).then(
      () => void latestRefresh.current(),
      () => undefined,
    );
  }, [latestRefresh]);

  const tools = useReaderTools({ sheet, openSheet, reciter, pausing, loading: recitation.loading, onPlayTool, memorising: repeat.plan !== null });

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
        <ReaderHeader
          surah={surah}
          onBack={back ? onBack : null}
          tools={tools}
          layoutMode={layout.mode}
          mushafAvailable={status.mushaf}
          mushafView={mushafView}
          onToggleView={() => set("view", mushafView ? "ayat" : "mushaf")}
          onFullscreen={toggleFullscreen}
        />
      )}

      <div ref={listRef} onScroll={keepAnchor} onCopy={onReaderCopy} class="min-h-0 flex-1 overflow-y-auto">
        {mushafView ? (
          <MushafReader
            mushaf={mushafTurning}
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
      {!fullscreen && repeat.plan && repeat.progress && (
        <MemoriseBanner plan={repeat.plan} progress={repeat.progress} onStop={repeat.stopAndContinue} />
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
      <MemoriseSheet
        open={sheet === "hafalan"}
        onClose={() => setSheet("none")}
        surahs={surahs}
        form={memoriseForm}
        onForm={setMemoriseForm}
        plan={repeat.plan}
        progress={repeat.progress}
        onStart={(plan) => {
          // A restart still pending from page turns would replace the plan's queue.
          cancelRestart();
          const { first, queue } = repeat.start(plan);
          recitation.play(first, queue);
          setSheet("none");
        }}
        onStop={repeat.stopAndContinue}
      />
      <ReaderSettings open={sheet === "settings"} onClose={() => setSheet("none")} status={status} mushafView={mushafView} />
    </section>
  );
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
