// The mushaf view: one page with its translation beside it, or two facing pages
// as an open book, sized to the room it gets; page-turn controls, keys and the
// long press that opens an ayah.
import { ChevronLeft, ChevronRight, LoaderCircle, Play } from "lucide-preact";
import { createPortal } from "preact/compat";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { useLatest } from "../../../hooks/useLatest";
import type { Surah } from "../../../quran/surahs";
import { useLanguage } from "../../../i18n/context";
import { ayahOfGlobal, juzOfPage, pageStart } from "../../../quran/positions";
import { anySheetOpen } from "../../../ui/Sheet";
import { loadFrameFonts } from "./fonts";
import {
  bookKey,
  edgeTurn,
  isTextTarget,
  lastShown,
  layoutFor,
  nextPage,
  PANEL_EXTRA,
  pagesLabel,
  pagesShown,
  prevPage,
  WHEEL_TURN_MS,
  wheelTurn,
} from "./layout";
import { pageAyat } from "./AyahSheet";
import { longPress } from "./longPress";
import { MushafPage } from "./MushafPage";
import { PageTranslation } from "./PageTranslation";
import "./mushaf.css";

export type Toggle = "t" | "j" | "b";

export interface MushafBookProps {
  page: number;
  onPage: (page: number) => void;
  /** The translation preference and an installed translation. */
  translation: boolean;
  tajweed: boolean;
  bold: boolean;
  surahs: readonly Surah[];
  fullscreen: boolean;
  onFullscreen: (on: boolean) => void;
  /** Where the controls go (the reader's bar under the content), or null for a strip of their own under the book. */
  controlsHost: HTMLElement | null;
  onToggle: (which: Toggle) => void;
  onPlayFrom: (page: number) => void;
  playLoading: boolean;
  showControls: boolean;
  activeAyah: number | null;
  onAyahPress: (ayah: number) => void;
  onVisible: (first: number, last: number) => void;
}

interface Size {
  width: number;
  height: number;
}

export function MushafBook(props: MushafBookProps) {
  const { page, translation, tajweed, bold, surahs, fullscreen, controlsHost, showControls, activeAyah, playLoading } = props;
  const { t, num } = useLanguage();
  const stage = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  /** The ayah whose keyboard button has the focus. */
  const [focused, setFocused] = useState<number | null>(null);

  useEffect(() => loadFrameFonts(), []);

  // The layout follows every size change of the room the view gets.
  useLayoutEffect(() => {
    const el = stage.current;
    if (!el) return;
    const measure = () => setSize((old) => (old.width === el.clientWidth && old.height === el.clientHeight ? old : { width: el.clientWidth, height: el.clientHeight }));
    measure();
    if (typeof ResizeObserver === "undefined") {
      window.addEventListener("resize", measure);
      return () => window.removeEventListener("resize", measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const layout = layoutFor(size.width, size.height, translation, fullscreen);
  const shown = pagesShown(page, layout.spread);
  const last = lastShown(shown);
  const next = nextPage(shown);
  const prev = prevPage(shown);
  const label = pagesLabel(shown, num);

  // The latest values for the listeners, which stay attached.
  const live = useLatest({ props, shown, next, prev, layout });

  // Told when the pages shown change, not when the parent draws a new handler.
  useEffect(() => live.current.props.onVisible(shown.first, last), [shown.first, last, live]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { props: p, shown: s, next: n, prev: b } = live.current;
      const action = bookKey({
        key: e.key,
        repeat: e.repeat,
        ctrlKey: e.ctrlKey,
        metaKey: e.metaKey,
        altKey: e.altKey,
        inText: isTextTarget(e.target) || isTextTarget(document.activeElement),
        sheetOpen: anySheetOpen(),
      });
      if (action === null) return;
      if (action === "escape" && !p.fullscreen) return;
      e.preventDefault();
      if (action === "next") {
        if (n !== null) p.onPage(n);
      } else if (action === "prev") {
        if (b !== null) p.onPage(b);
      } else if (action === "escape") p.onFullscreen(false);
      else if (action === "f") p.onFullscreen(!p.fullscreen);
      else if (action === "p") p.onPlayFrom(s.first);
      else p.onToggle(action);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [live]);

  // A press that opened an ayah is not also a click on the page's edge.
  const pressedAt = useRef(0);
  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    return longPress(el, (ayah) => {
      pressedAt.current = Date.now();
      live.current.props.onAyahPress(ayah);
    });
  }, [live]);

  // The mouse turns pages too, in every layout and in full screen: a wheel notch
  // (one turn at most per WHEEL_TURN_MS, so that a flick turns one page), and a
  // click on the outer fifth of the book at either side. Where the translation
  // stands under the page the wheel scrolls instead.
  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    let lastTurn = 0;
    const turn = (which: "next" | "prev" | null) => {
      const { props: p, next: n, prev: b } = live.current;
      if (which === "next" && n !== null) p.onPage(n);
      else if (which === "prev" && b !== null) p.onPage(b);
    };
    const wheel = (e: WheelEvent) => {
      if (live.current.layout.below || e.ctrlKey || anySheetOpen()) return;
      if ((e.target as Element | null)?.closest?.("aside")) return;
      const which = wheelTurn(e.deltaX, e.deltaY);
      if (which === null) return;
      e.preventDefault();
      const now = Date.now();
      if (now - lastTurn < WHEEL_TURN_MS) return;
      lastTurn = now;
      turn(which);
    };
    const click = (e: MouseEvent) => {
      if (e.button !== 0 || Date.now() - pressedAt.current < 1000) return;
      const target = e.target as Element | null;
      if (target?.closest?.("aside, button, a")) return;
      const book = el.querySelector(".qb-cover, .qb-leaf");
      if (!book) return;
      const r = book.getBoundingClientRect();
      turn(edgeTurn(e.clientX, r.left, r.right));
    };
    el.addEventListener("wheel", wheel, { passive: false });
    el.addEventListener("click", click);
    return () => {
      el.removeEventListener("wheel", wheel);
      el.removeEventListener("click", click);
    };
  }, [live]);

  const firstRef = pageStart(shown.first);
  const surahName = surahs.find((s) => s.n === firstRef.surah)?.name_translit ?? num(firstRef.surah);

  const controls = showControls ? (
    <div class="qb-root flex flex-wrap items-center justify-center gap-2" data-mushaf-controls>
      <button type="button" class="qb-chip" aria-label={t.mushaf.nextPage} title={t.mushaf.nextPage} disabled={next === null} onClick={() => next !== null && props.onPage(next)}>
        <ChevronLeft size={18} aria-hidden="true" />
      </button>
      <span class="qb-chip" aria-live="polite" data-chip>
        {t.mushaf.chip(juzOfPage(shown.first), surahName, label)}
      </span>
      <button type="button" class="qb-chip" aria-label={t.mushaf.prevPage} title={t.mushaf.prevPage} disabled={prev === null} onClick={() => prev !== null && props.onPage(prev)}>
        <ChevronRight size={18} aria-hidden="true" />
      </button>
      <button type="button" class="qb-chip" aria-label={t.mushaf.playFrom(label)} title={t.mushaf.playFrom(label)} onClick={() => props.onPlayFrom(shown.first)}>
        {playLoading ? (
          <>
            <LoaderCircle size={16} aria-hidden="true" class="qb-spin" />
            <span class="qb-play-text">{t.common.loading}</span>
          </>
        ) : (
          <>
            <Play size={16} aria-hidden="true" />
            <span class="qb-play-text">{t.mushaf.playThis}</span>
          </>
        )}
      </button>
    </div>
  ) : null;

  // The keyboard's way to the ayat: one button per ayah of each page, in page
  // order, out of sight; the focused one marks its ayah on the page as the
  // recited one is marked, and Enter opens its sheet.
  const ayahButtons = (p: number) => (
    <ul class="sr-only" aria-label={t.mushaf.page(p)}>
      {pageAyat(p).map((g) => {
        const r = ayahOfGlobal(g);
        const name = surahs.find((s) => s.n === r.surah)?.name_translit ?? num(r.surah);
        return (
          <li key={g}>
            <button
              type="button"
              data-ayah-button={`${r.surah}:${r.ayah}`}
              onFocus={() => setFocused(g)}
              onBlur={() => setFocused((f) => (f === g ? null : f))}
              onClick={() => props.onAyahPress(g)}
            >
              {`${name} ${r.surah}:${r.ayah}`}
            </button>
          </li>
        );
      })}
    </ul>
  );

  const leaf = (p: number, side: "right" | "left" | "single") => (
    <div class="qb-leaf" data-side={side} key={p}>
      <MushafPage page={p} width={layout.pageWidth} tajweed={tajweed} bold={bold} activeAyah={focused ?? activeAyah} />
      <div class="qb-folio">{num(p)}</div>
      {ayahButtons(p)}
    </div>
  );

  const panel = (width: string) => (
    <aside class="min-h-0 overflow-y-auto rounded bg-surface p-4 text-ink" style={{ width }} aria-label={t.mushaf.pageTranslation(shown.first)}>
      <h2 class="mb-3 text-sm font-semibold">{t.mushaf.pageTranslation(shown.first)}</h2>
      <PageTranslation page={shown.first} surahs={surahs} />
    </aside>
  );

  return (
    <div class="qb-root flex h-full min-h-0 flex-col">
      <div
        ref={stage}
        class={`flex min-h-0 flex-1 flex-col items-center gap-4 ${
          layout.below ? "justify-start overflow-y-auto" : "justify-center overflow-hidden"
        } ${layout.beside || layout.below ? "qb-black" : "qb-desk"}`}
        style={{ padding: fullscreen ? "10px" : "1rem" }}
        data-layout={layout.beside ? "beside" : layout.below ? "below" : layout.spread ? "spread" : "single"}
      >
        {layout.beside ? (
          <div class="flex min-h-0 flex-row-reverse items-stretch gap-4">
            <div class="shrink-0">{leaf(shown.first, "single")}</div>
            {panel(`${layout.pageWidth + PANEL_EXTRA}px`)}
          </div>
        ) : layout.below ? (
          <div class="flex shrink-0 flex-col items-center gap-4">
            {leaf(shown.first, "single")}
            {/* As wide as the leaf: the page and its 1.25rem of paper on each side. */}
            <div class="shrink-0" style={{ width: `calc(${layout.pageWidth}px + 2.5rem)` }}>
              {panel("100%")}
            </div>
          </div>
        ) : (
          <div class="qb-cover">
            {leaf(shown.first, shown.second === null ? "single" : "right")}
            {shown.second !== null && leaf(shown.second, "left")}
          </div>
        )}
      </div>
      {controls && !controlsHost && <div class="flex shrink-0 justify-center bg-black px-3 py-2">{controls}</div>}
      {controls && controlsHost && createPortal(controls, controlsHost)}
    </div>
  );
}
