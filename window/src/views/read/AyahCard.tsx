// One ayah of the ayat view: its number and actions, the Arabic text with its
// end mark, the translation and the footnotes.
import { Bookmark, BookmarkCheck, Play, Star } from "lucide-preact";
import { memo } from "preact/compat";
import { useMemo } from "preact/hooks";
import type { AyahRow } from "../../api/types";
import { useLanguage } from "../../i18n/context";
import { usePrefs } from "../../prefs/context";
import { stripBasmalahSpans } from "../../tajweed/segment";
import { endMark, stripTranslationNumber } from "./text";
import { TajweedText } from "./TajweedText";
import { TranslationText } from "./TranslationText";

export interface AyahCardProps {
  ayah: AyahRow;
  bookmarked: boolean;
  playing: boolean;
  marked: boolean;
  /** The three actions get the card's row, so that one handler serves every card. */
  onStar: (ayah: AyahRow) => void;
  onBookmark: (ayah: AyahRow) => void;
  onPlay: (ayah: AyahRow) => void;
}

/** Arrow keys, Home and End move the focus among a card's buttons. */
function moveFocus(e: KeyboardEvent) {
  if (e.shiftKey || e.altKey || e.ctrlKey || e.metaKey) return;
  const bar = e.currentTarget as HTMLElement;
  const buttons = [...bar.querySelectorAll<HTMLButtonElement>("button")];
  const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
  if (at < 0) return;
  let to: number;
  if (e.key === "ArrowDown") to = Math.min(at + 1, buttons.length - 1);
  else if (e.key === "ArrowUp") to = Math.max(at - 1, 0);
  else if (e.key === "Home") to = 0;
  else if (e.key === "End") to = buttons.length - 1;
  else return;
  e.preventDefault();
  buttons[to].focus();
}

const ACTION = "inline-flex size-9 items-center justify-center rounded-full transition hover:bg-sunken";

/**
 * Drawn again only when its own props change: a surah's cards are added in steps,
 * and the cards already drawn (thousands of coloured stretches) stay as they are.
 */
export const AyahCard = memo(function AyahCard({ ayah, bookmarked, playing, marked, onStar, onBookmark, onPlay }: AyahCardProps) {
  const { t } = useLanguage();
  const { prefs } = usePrefs();
  const shown = useMemo(
    () => stripBasmalahSpans(ayah.surah, ayah.ayah, ayah.arabic, prefs.tajweed ? ayah.tajweed : []),
    [ayah.surah, ayah.ayah, ayah.arabic, ayah.tajweed, prefs.tajweed],
  );
  const translation = prefs.translation && ayah.translation ? stripTranslationNumber(ayah.translation, ayah.ayah) : null;
  const look = playing ? "bg-action-soft" : marked ? "bg-mark" : "";
  return (
    <li
      id={`ayat-${ayah.ayah}`}
      aria-current={playing ? "true" : undefined}
      class={`flex scroll-mt-28 gap-3 rounded-2xl px-3 py-4 sm:gap-5 sm:px-4 ${look}`}
    >
      {/* One Tab stop per card: the play button; the arrows reach the others. */}
      <div
        role="toolbar"
        aria-orientation="vertical"
        aria-label={`${ayah.surah}:${ayah.ayah}`}
        onKeyDown={moveFocus}
        class="flex w-10 shrink-0 flex-col items-center gap-1"
      >
        <span class="flex size-10 items-center justify-center rounded-full border border-line-strong text-sm font-medium tabular-nums">
          {ayah.ayah}
        </span>
        <button
          type="button"
          aria-label={t.ayah.playFrom}
          title={t.ayah.play}
          onClick={() => onPlay(ayah)}
          class={`${ACTION} ${playing ? "bg-action text-on-action hover:bg-action" : "text-muted hover:text-ink"}`}
        >
          <Play size={18} aria-hidden="true" fill={playing ? "currentColor" : "none"} />
        </button>
        <button
          type="button"
          tabIndex={-1}
          aria-pressed={bookmarked}
          aria-label={bookmarked ? t.ayah.removeBookmark : t.ayah.bookmark}
          title={bookmarked ? t.ayah.removeBookmark : t.ayah.bookmark}
          onClick={() => onBookmark(ayah)}
          class={`${ACTION} ${bookmarked ? "text-action" : "text-muted hover:text-ink"}`}
        >
          {bookmarked ? <BookmarkCheck size={18} aria-hidden="true" /> : <Bookmark size={18} aria-hidden="true" />}
        </button>
        <button
          type="button"
          tabIndex={-1}
          aria-pressed={ayah.starred}
          aria-label={ayah.starred ? t.ayah.removeStar : t.ayah.star}
          title={ayah.starred ? t.ayah.removeStar : t.ayah.star}
          onClick={() => onStar(ayah)}
          class={`${ACTION} ${ayah.starred ? "text-amber-500" : "text-muted hover:text-ink"}`}
        >
          <Star size={18} aria-hidden="true" fill={ayah.starred ? "currentColor" : "none"} />
        </button>
      </div>
      <div class="flex min-w-0 flex-1 flex-col gap-3">
        <p lang="ar" class="ar ar-ayah">
          <TajweedText text={shown.text} spans={shown.spans} />
          <span aria-hidden="true" data-nocopy="">
            {"\u00a0"}
            {endMark(ayah.ayah)}
          </span>
        </p>
        {translation !== null && <TranslationText text={translation} footnotes={ayah.footnotes} />}
      </div>
    </li>
  );
});
