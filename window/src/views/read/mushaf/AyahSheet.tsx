// The sheet a long press on a word opens: the ayah's Arabic, translation and footnotes,
// stepping through the ayat of its page, and play, bookmark and star.
import { Bookmark, BookmarkCheck, ChevronLeft, ChevronRight, Play, Star } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { api } from "../../../api/api";
import type { AyahRow } from "../../../api/types";
import { ayahKey, type Surah } from "../../../quran/surahs";
import { useLanguage } from "../../../i18n/context";
import { ayahOfGlobal, globalAyah, pageSegments, type Ref } from "../../../quran/positions";
import { Button } from "../../../ui/Button";
import { IconButton } from "../../../ui/IconButton";
import { Sheet } from "../../../ui/Sheet";
import { stripBasmalah } from "../../../tajweed/segment";
import { stripTranslationNumber } from "../text";
import { TranslationText } from "../TranslationText";

/** The global numbers of a page's ayat, in order. */
export function pageAyat(page: number): number[] {
  const list: number[] = [];
  for (const run of pageSegments(page)) {
    for (let a = run.first; a <= run.last; a++) list.push(globalAyah(run.surah, a));
  }
  return list;
}

export interface AyahSheetProps {
  /** The global number of the ayah shown, or null when the sheet is closed. */
  ayah: number | null;
  /** The page whose ayat the sheet steps through. */
  page: number;
  surahs: readonly Surah[];
  bookmarked: ReadonlySet<string>;
  onMove: (ayah: number) => void;
  onClose: () => void;
  onPlay: (ref: Ref) => void;
  onBookmarksChanged: () => void;
}

export function AyahSheet({ ayah, page, surahs, bookmarked, onMove, onClose, onPlay, onBookmarksChanged }: AyahSheetProps) {
  const { t } = useLanguage();
  const [row, setRow] = useState<{ ayah: number; row: AyahRow | null } | null>(null);
  const ref = ayahOfGlobal(ayah ?? 1);

  useEffect(() => {
    if (ayah === null) return;
    let live = true;
    setRow(null);
    const at = ayahOfGlobal(ayah);
    api.ayat(at.surah, at.ayah, at.ayah, false).then(
      (rows) => live && setRow({ ayah, row: rows?.[0] ?? null }),
      () => live && setRow({ ayah, row: null }),
    );
    return () => {
      live = false;
    };
  }, [ayah]);

  const loaded = row !== null && row.ayah === ayah ? row.row : null;
  const waiting = row === null || row.ayah !== ayah;
  const list = pageAyat(page);
  const index = ayah === null ? -1 : list.indexOf(ayah);
  const surah = surahs.find((s) => s.n === ref.surah);
  const key = ayahKey(ref.surah, ref.ayah);
  const isBookmarked = bookmarked.has(key);
  const title = `${surah?.name_translit ?? ref.surah} ${ref.surah}:${ref.ayah}`;

  return (
    <Sheet open={ayah !== null} title={title} onClose={onClose}>
      <div class="flex flex-col gap-4" data-ayah-sheet={key}>
        <div class="flex items-center justify-between gap-2">
          <IconButton label={t.player.prev} disabled={index <= 0} onClick={() => index > 0 && onMove(list[index - 1])}>
            <ChevronLeft size={20} aria-hidden="true" class="rtl:-scale-x-100" />
          </IconButton>
          <span class="text-sm text-muted">{index >= 0 ? t.reader.ayahOfPage(index + 1, list.length) : ""}</span>
          <IconButton
            label={t.player.next}
            disabled={index < 0 || index >= list.length - 1}
            onClick={() => index >= 0 && index < list.length - 1 && onMove(list[index + 1])}
          >
            <ChevronRight size={20} aria-hidden="true" class="rtl:-scale-x-100" />
          </IconButton>
        </div>
        <div class="max-h-[50vh] min-h-24 overflow-y-auto" aria-live="polite">
          {waiting ? (
            <p class="text-sm text-muted">{t.common.loading}</p>
          ) : (
            <>
              {loaded?.arabic ? (
                <p lang="ar" dir="rtl" class="ar mb-3" data-ayah-arabic>
                  {stripBasmalah(ref.surah, ref.ayah, loaded.arabic)}
                </p>
              ) : null}
              <div class="flex flex-col gap-3">
                <TranslationText
                  text={loaded?.translation ? stripTranslationNumber(loaded.translation, ref.ayah) : ""}
                  footnotes={loaded?.footnotes ?? null}
                />
              </div>
            </>
          )}
        </div>
        <div class="flex items-center gap-2">
          <Button tone="primary" class="flex-1" title={t.ayah.playFrom} onClick={() => onPlay(ref)}>
            <Play size={18} aria-hidden="true" />
            {t.reader.play}
          </Button>
          <IconButton
            label={isBookmarked ? t.ayah.removeBookmark : t.ayah.bookmark}
            active={isBookmarked}
            onClick={() => {
              api.toggleBookmark(ref.surah, ref.ayah).then(
                () => onBookmarksChanged(),
                () => undefined,
              );
            }}
          >
            {isBookmarked ? <BookmarkCheck size={20} aria-hidden="true" /> : <Bookmark size={20} aria-hidden="true" />}
          </IconButton>
          <IconButton
            label={loaded?.starred ? t.ayah.removeStar : t.ayah.star}
            active={loaded?.starred === true}
            disabled={loaded === null}
            onClick={() => {
              if (!loaded || ayah === null) return;
              const at = ayah;
              api.toggleStar(ref.surah, ref.ayah).then(
                (on) => setRow((cur) => (cur && cur.ayah === at && cur.row ? { ayah: at, row: { ...cur.row, starred: on === true } } : cur)),
                () => undefined,
              );
            }}
          >
            <Star size={20} aria-hidden="true" fill={loaded?.starred ? "currentColor" : "none"} />
          </IconButton>
        </div>
      </div>
    </Sheet>
  );
}
