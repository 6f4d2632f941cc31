// The reader's side of the mushaf view: the current page that follows the
// reading place, the book with its preferences and recitation, and the ayah
// sheet a long press opens.
import { useCallback, useEffect, useState } from "preact/hooks";
import { useFrame } from "../../../frame/context";
import { useRecitation } from "../../../player/recitation";
import { usePrefs } from "../../../prefs/context";
import { globalAyah, pageOf, pageStart, type Ref } from "../../../quran/positions";
import { AyahSheet, pageAyat } from "./AyahSheet";
import { MushafBook, type Toggle } from "./MushafBook";

export interface MushafPlace {
  /** The reader's current page. */
  page: number;
  /** Turns to a page: the place becomes the page's first ayah. */
  turn: (page: number) => void;
  /** The first and last page shown, once the book has reported them. */
  visible: [number, number] | null;
  onVisible: (first: number, last: number) => void;
}

/** The reader's page: it follows the place while the mushaf view is on. */
export function useMushafPlace(place: Ref, setPlace: (place: Ref) => void, on: boolean): MushafPlace {
  const [page, setPage] = useState(() => pageOf(place.surah, place.ayah));
  const [visible, setVisible] = useState<[number, number] | null>(null);
  useEffect(() => {
    if (on) setPage(pageOf(place.surah, place.ayah));
  }, [place.surah, place.ayah, on]);
  const turn = useCallback(
    (to: number) => {
      setPage(to);
      setPlace(pageStart(to));
    },
    [setPlace],
  );
  const onVisible = useCallback((first: number, last: number) => {
    setVisible((old) => (old && old[0] === first && old[1] === last ? old : [first, last]));
  }, []);
  return { page, turn, visible, onVisible };
}

export interface MushafReaderProps {
  mushaf: MushafPlace;
  controlsHost: HTMLElement | null;
  /** Plays from the first ayah of a page (or explains that a reciter is needed). */
  onPlayFrom: (page: number) => void;
  /** Plays from an ayah (or explains that a reciter is needed). */
  onPlayAyah: (ref: Ref) => void;
}

export function MushafReader({ mushaf, controlsHost, onPlayFrom, onPlayAyah }: MushafReaderProps) {
  const { prefs, set } = usePrefs();
  const { status, surahs, fullscreen, onFullscreen, bookmarked, refreshBookmarks } = useFrame();
  const recitation = useRecitation();
  const [sheetAyah, setSheetAyah] = useState<number | null>(null);

  const sounding = recitation.at !== null && (recitation.playing || recitation.loading);
  const activeAyah = sounding && recitation.at ? globalAyah(recitation.at.surah, recitation.at.ayah) : null;

  const onToggle = useCallback(
    (which: Toggle) => {
      if (which === "t") set("mushafTranslation", !prefs.mushafTranslation);
      else if (which === "j") set("tajweed", !prefs.tajweed);
      else set("bold", !prefs.bold);
    },
    [set, prefs.mushafTranslation, prefs.tajweed, prefs.bold],
  );

  // The sheet steps through the page it was opened on: the shown page that
  // holds the ayah, else the reader's page.
  const visible = mushaf.visible ?? [mushaf.page, mushaf.page];
  let sheetPage = mushaf.page;
  if (sheetAyah !== null) {
    for (let p = visible[0]; p <= visible[1]; p++) if (pageAyat(p).includes(sheetAyah)) sheetPage = p;
  }

  return (
    <>
      <MushafBook
        page={mushaf.page}
        onPage={mushaf.turn}
        translation={prefs.mushafTranslation && status.translation}
        tajweed={prefs.tajweed}
        bold={prefs.bold}
        surahs={surahs}
        fullscreen={fullscreen}
        onFullscreen={onFullscreen}
        controlsHost={controlsHost}
        onToggle={onToggle}
        onPlayFrom={onPlayFrom}
        playLoading={recitation.loading}
        showControls={!fullscreen}
        activeAyah={activeAyah}
        onAyahPress={setSheetAyah}
        onVisible={mushaf.onVisible}
      />
      <AyahSheet
        ayah={sheetAyah}
        page={sheetPage}
        surahs={surahs}
        bookmarked={bookmarked}
        onMove={setSheetAyah}
        onClose={() => setSheetAyah(null)}
        onPlay={(ref) => {
          setSheetAyah(null);
          onPlayAyah(ref);
        }}
        onBookmarksChanged={() => void refreshBookmarks()}
      />
    </>
  );
}
