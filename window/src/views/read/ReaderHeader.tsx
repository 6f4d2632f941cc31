// The reader's header: back to the list, the surah's title, the reading tools,
// the switch between the ayat and mushaf views, and full screen.
import { ArrowLeft, BookOpen, Compass, List, Maximize, Pause, Play, Repeat, Settings } from "lucide-preact";
import type { ReciterRow } from "../../api/types";
import type { Layout } from "../../frame/layout";
import { useLanguage } from "../../i18n/context";
import type { Surah } from "../../quran/surahs";
import { IconButton } from "../../ui/IconButton";
import { Toolbar, type Tool } from "../../ui/Toolbar";

export type ReaderSheet = "none" | "reciter" | "hafalan" | "goto" | "settings";

export interface ReaderToolsInput {
  sheet: ReaderSheet;
  openSheet: (sheet: ReaderSheet) => void;
  reciter: ReciterRow | null;
  /** The play tool pauses the recitation in view. */
  pausing: boolean;
  loading: boolean;
  onPlayTool: () => void;
  /** A memorisation plan runs. */
  memorising: boolean;
}

/** The reader's tools: go to, play, memorise, and the reading settings. */
export function useReaderTools({ sheet, openSheet, reciter, pausing, loading, onPlayTool, memorising }: ReaderToolsInput): Tool[] {
  const { t } = useLanguage();
  return [
    { id: "goto", label: t.reader.goTo, icon: <Compass size={20} aria-hidden="true" />, active: sheet === "goto", onClick: () => openSheet("goto") },
    {
      id: "play",
      primary: true,
      label: pausing ? t.player.pause : reciter ? t.reader.playFromHere(reciter.name) : t.reader.play,
      short: pausing ? t.player.pause : t.player.play,
      icon: pausing ? <Pause size={20} aria-hidden="true" /> : <Play size={20} aria-hidden="true" />,
      loading,
      onClick: onPlayTool,
    },
    {
      id: "hafalan",
      label: t.reader.repeat,
      short: t.reader.memorising,
      icon: <Repeat size={20} aria-hidden="true" />,
      active: memorising,
      // The memorisation form needs a reciter; without one the tool explains why.
      onClick: () => openSheet(reciter ? "hafalan" : "reciter"),
    },
    {
      id: "display",
      label: t.settings.title,
      short: t.settings.title,
      icon: <Settings size={20} aria-hidden="true" />,
      active: sheet === "settings",
      onClick: () => openSheet("settings"),
    },
  ];
}

export interface ReaderHeaderProps {
  /** The surah the title names, if the list is in. */
  surah: Surah | undefined;
  /** Back to the list the reader was opened from, if any. */
  onBack: (() => void) | null;
  tools: Tool[];
  layoutMode: Layout["mode"];
  /** The mushaf view can be shown; `mushafView` says whether it is. */
  mushafAvailable: boolean;
  mushafView: boolean;
  onToggleView: () => void;
  onFullscreen: () => void;
}

export function ReaderHeader({ surah, onBack, tools, layoutMode, mushafAvailable, mushafView, onToggleView, onFullscreen }: ReaderHeaderProps) {
  const { t, num } = useLanguage();
  return (
    <header class="flex min-h-16 flex-wrap items-center gap-x-3 gap-y-1 border-b border-line py-2 ps-4 pe-[4.25rem]">
      {onBack && (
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
        {layoutMode === "rail" && <span aria-hidden="true" class="mx-1 h-6 w-px bg-line" />}
        {mushafAvailable && (
          <IconButton label={mushafView ? t.reader.toAyat : t.reader.toMushaf} onClick={onToggleView}>
            {mushafView ? <List size={20} aria-hidden="true" /> : <BookOpen size={20} aria-hidden="true" />}
          </IconButton>
        )}
        <IconButton label={`${t.reader.fullscreen} (F)`} onClick={onFullscreen}>
          <Maximize size={20} aria-hidden="true" />
        </IconButton>
      </div>
    </header>
  );
}
