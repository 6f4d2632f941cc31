// One page of the mushaf, drawn from its line layout in the page's own font:
// surah headers in their frames, basmalah lines, and lines of words spread from
// edge to edge. The recited ayah gets a band behind its words.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { useLanguage } from "../../../i18n/context";
import { bandFor, continuation, type Band, type BandLine, type Rect } from "./band";
import { BASMALAH_FAMILY, fontLoaded, HEADER_FAMILY, loadPageFont, pageFamily, plainPalette } from "./fonts";
import { pageCache, watchPage, type PageLine, type PageState } from "./pageCache";

/** Page width ÷ this = the page's font size. */
export const EMS_PER_WIDTH = 17.2;

/**
 * The basmalah glyphs of the basmalah font. Surah 2 has its own form. The
 * print's form with a shadda on the ba (used for surahs 95 and 97) is missing
 * from the shipped font, so those two use the common form instead of a box.
 */
export function basmalahText(surah: number): string {
  return surah === 2 ? "\ufc9a\ufc9b\ufc9e\ufca4" : "\ufcaa\ufcab\ufcae\ufcb4";
}

/** The page's font size in pixels, as written into its style. */
export function pageFontSize(width: number): string {
  return `${(width / EMS_PER_WIDTH).toFixed(2)}px`;
}

export interface MushafPageProps {
  page: number;
  width: number;
  tajweed: boolean;
  bold: boolean;
  /** The global number of the recited ayah, or null. */
  activeAyah: number | null;
}

const LOADING: PageState = { state: "loading" };

/** The page's state as far as it is known without waiting. */
function known(page: number): PageState {
  const lines = pageCache.peek(page);
  return lines ? { state: "ready", lines } : LOADING;
}

/** How a copy of the lines is drawn. */
type Copy =
  /** The page itself: ayah numbers, bands, headers and ornaments; with tajweed off its words are left to the ink copy. */
  | "main"
  /** Tajweed off: the words and basmalah again, in solid ink, over the main copy. */
  | "ink"
  /** Bold: a faint shifted copy that thickens the strokes. */
  | "bold";

export function MushafPage({ page, width, tajweed, bold, activeAyah }: MushafPageProps) {
  const { t } = useLanguage();
  const [data, setData] = useState<{ page: number; state: PageState }>(() => ({ page, state: known(page) }));
  const [fontOf, setFontOf] = useState(0);

  useEffect(() => watchPage(pageCache, page, (state) => setData((old) => (old.page === page && old.state === state ? old : { page, state }))), [page]);
  useEffect(() => {
    let live = true;
    void loadPageFont(page).then((ok) => {
      if (live && ok) setFontOf(page);
    });
    return () => {
      live = false;
    };
  }, [page]);

  // Until this page's own answer arrives the page is loading, whatever came
  // before; a page asked for earlier is drawn at once.
  const state = data.page === page ? data.state : known(page);
  const lines = state.state === "ready" ? state.lines : null;
  const fontReady = fontOf === page || fontLoaded(pageFamily(page));
  const bandLines = useMemo<BandLine[]>(
    () => (lines ?? []).map((l) => (l.t === "a" ? { kind: "a", ayat: l.ayat } : { kind: l.t, ayat: [] })),
    [lines],
  );

  const style = {
    width: `${width}px`,
    fontSize: pageFontSize(width),
    fontFamily: `"${pageFamily(page)}"`,
    fontPalette: tajweed ? "normal" : plainPalette(`qpc-p${page}`),
  };
  const common = { lines: lines ?? [], bandLines, tajweed, width, fontReady };

  return (
    <div
      class={`qb-page${bold ? " qb-bold" : ""}${tajweed ? "" : " qb-plain"}`}
      role="img"
      aria-label={t.mushaf.page(page)}
      dir="rtl"
      lang="ar"
      data-page={page}
      data-state={state.state}
      data-font={fontReady ? "ready" : "loading"}
      style={style}
    >
      {lines === null ? (
        <p class="qb-status font-sans">{state.state === "failed" ? t.mushaf.pageMissing : t.mushaf.loadingPage}</p>
      ) : (
        <>
          <Lines {...common} active={activeAyah} copy="main" />
          {!tajweed && (
            // Web views that draw colour fonts but ignore font palettes would
            // keep the tajweed colours: this copy draws the words in solid ink
            // (one filter for the whole page), leaving the ornaments of the
            // ayah ends and the headers to the main copy below, in colour.
            <div class="qb-copy qb-ink" aria-hidden="true">
              <Lines {...common} active={null} copy="ink" />
            </div>
          )}
          {bold && (
            <div class="qb-copy qb-bold-copy" aria-hidden="true">
              <Lines {...common} active={null} copy="bold" />
            </div>
          )}
        </>
      )}
    </div>
  );
}

interface LinesProps {
  lines: PageLine[];
  bandLines: BandLine[];
  tajweed: boolean;
  active: number | null;
  width: number;
  fontReady: boolean;
  copy: Copy;
}

function Lines({ lines, bandLines, tajweed, active, width, fontReady, copy }: LinesProps) {
  return (
    <div class="qb-lines">
      {lines.map((line, i) => {
        if (line.t === "s") {
          // The header font keeps its own palette with tajweed off: it has no
          // tajweed colours, and its plain palette paints the frame's band black.
          return (
            <div key={i} class="qb-line qb-header" style={{ fontFamily: `"${HEADER_FAMILY}"` }} data-surah={line.s}>
              <span>{line.w}</span>
            </div>
          );
        }
        if (line.t === "b") {
          return (
            <div
              key={i}
              class="qb-line qb-basmalah"
              style={{ fontFamily: `"${BASMALAH_FAMILY}"`, fontPalette: tajweed ? "normal" : plainPalette("qpc-bismillah") }}
              data-surah={line.s}
            >
              {basmalahText(line.s)}
            </div>
          );
        }
        return (
          <AyahLine
            key={i}
            line={line}
            index={i}
            bandLines={bandLines}
            active={copy === "main" ? active : null}
            width={width}
            fontReady={fontReady}
            copy={copy}
          />
        );
      })}
    </div>
  );
}

interface AyahLineProps {
  line: Extract<PageLine, { t: "a" }>;
  index: number;
  bandLines: BandLine[];
  active: number | null;
  width: number;
  fontReady: boolean;
  copy: Copy;
}

function AyahLine({ line, index, bandLines, active, width, fontReady, copy }: AyahLineProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [band, setBand] = useState<Band | null>(null);
  const concerned = active !== null && line.ayat.includes(active);

  // Measured after layout, and again when the words may have moved: another
  // ayah, another width, another line, or the page font arriving.
  useLayoutEffect(() => {
    const el = ref.current;
    if (!concerned || active === null || !el) {
      setBand(null);
      return;
    }
    const box = el.getBoundingClientRect();
    const words: Rect[] = [];
    el.querySelectorAll('[data-on="true"]').forEach((w) => {
      const r = w.getBoundingClientRect();
      words.push({ left: r.left - box.left, top: r.top - box.top, right: r.right - box.left, bottom: r.bottom - box.top });
    });
    const em = parseFloat(getComputedStyle(el).fontSize) || width / EMS_PER_WIDTH;
    setBand(bandFor(words, box.width, em, continuation(bandLines, index, active)));
  }, [concerned, active, width, line, bandLines, index, fontReady]);

  return (
    <div ref={ref} class={`qb-line qb-ayah${line.c ? " qb-centred" : ""}`}>
      {band && (
        <div
          class="qb-band"
          data-from-prev={band.fromPrev ? "true" : undefined}
          data-to-next={band.toNext ? "true" : undefined}
          style={{ left: `${band.left}px`, top: `${band.top}px`, width: `${band.width}px`, height: `${band.height}px` }}
        />
      )}
      {line.words.map((word, i) => {
        const ayah = line.ayat[i];
        const end = line.ends[i] ? "true" : undefined;
        if (copy === "bold")
          return (
            <span key={i} data-end={end}>
              {word}
            </span>
          );
        // The ink copy lies on top, so its words also answer a long press.
        if (copy === "ink")
          return (
            <span key={i} data-end={end} data-ayah={ayah >= 1 ? ayah : undefined}>
              {word}
            </span>
          );
        return (
          <span key={i} data-ayah={ayah >= 1 ? ayah : undefined} data-end={end} data-on={ayah === active && active !== null ? "true" : undefined}>
            {word}
          </span>
        );
      })}
    </div>
  );
}
