// The player bar under the content: the reciter, the ayah being recited with
// its loading state and any error, and the previous / play-pause / next / stop
// buttons. While it is shown, the player's keys work wherever the focus rests.
import { LoaderCircle, Pause, Play, SkipBack, SkipForward, Square } from "lucide-preact";
import { useEffect } from "preact/hooks";
import { errorMessage } from "../api/errors";
import { useFrame } from "../frame/context";
import { useLatest } from "../hooks/useLatest";
import { useLanguage } from "../i18n/context";
import { usePrefs } from "../prefs/context";
import { IconButton } from "../ui/IconButton";
import { anySheetOpen } from "../ui/Sheet";
import { isTextTarget } from "../ui/typing";
import { usableReciter } from "../views/reader-settings/reciters";
import { PLAYER_KEY_NAMES, playerKey, type PlayerAction } from "./keys";
import { useRecitation, type Recitation } from "./recitation";

/** A button's tooltip: its label and, when it has one, its key. */
export function withKey(label: string, action: PlayerAction): string {
  const key = PLAYER_KEY_NAMES[action];
  return key ? `${label} (${key})` : label;
}

function usePlayerKeys(recitation: Recitation) {
  const latest = useLatest(recitation);
  useEffect(() => {
    const actionOf = (e: KeyboardEvent) =>
      playerKey({
        key: e.key,
        ctrlKey: e.ctrlKey,
        metaKey: e.metaKey,
        altKey: e.altKey,
        shiftKey: e.shiftKey,
        repeat: e.repeat,
        inText: isTextTarget(e.target),
        sheetOpen: anySheetOpen(),
      });
    const onKey = (e: KeyboardEvent) => {
      const action = actionOf(e);
      if (!action) return;
      e.preventDefault();
      latest.current[action]();
    };
    // A focused button would also take Ctrl+Space as a press when the key comes up.
    const onKeyUp = (e: KeyboardEvent) => {
      if (e.key === " " && e.ctrlKey && !isTextTarget(e.target) && !anySheetOpen()) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKeyUp);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keyup", onKeyUp);
    };
  }, [latest]);
}

export function PlayerBar() {
  const { t, num } = useLanguage();
  const { prefs } = usePrefs();
  const { status, surahs } = useFrame();
  const recitation = useRecitation();
  usePlayerKeys(recitation);
  const { at, playing, loading, error } = recitation;
  if (!at) return null;

  const reciter = usableReciter(status, prefs.reciter);
  const surah = surahs.find((s) => s.n === at.surah);
  const where = `${surah ? `${surah.name_translit} ` : ""}${num(at.surah)}:${num(at.ayah)}`;
  const toggleLabel = loading ? t.player.loading : playing ? t.player.pause : t.player.play;

  return (
    <section
      aria-label={t.player.region}
      class="player-bar flex shrink-0 items-center gap-3 border-t border-line bg-surface px-4 py-2 sm:px-5"
    >
      <div class="min-w-0 flex-1">
        {reciter && <p class="truncate text-sm font-semibold">{reciter.name}</p>}
        <p class="text-sm text-muted">
          <span class="whitespace-nowrap">{where}</span>
          <span aria-live="polite" class="whitespace-nowrap">
            {loading ? ` · ${t.common.loading}` : ""}
          </span>
        </p>
        <p aria-live="polite" class="text-sm text-danger empty:hidden">
          {error ? errorMessage(t.errors, error) : ""}
        </p>
      </div>
      <div class="flex shrink-0 items-center gap-1">
        <IconButton label={t.player.prev} title={withKey(t.player.prev, "prev")} onClick={recitation.prev}>
          <SkipBack size={20} aria-hidden="true" class="rtl:-scale-x-100" />
        </IconButton>
        <IconButton label={toggleLabel} title={withKey(toggleLabel, "toggle")} active onClick={recitation.toggle}>
          {loading ? (
            <LoaderCircle size={20} aria-hidden="true" class="animate-spin" />
          ) : playing ? (
            <Pause size={20} aria-hidden="true" />
          ) : (
            <Play size={20} aria-hidden="true" />
          )}
        </IconButton>
        <IconButton label={t.player.next} title={withKey(t.player.next, "next")} onClick={recitation.next}>
          <SkipForward size={20} aria-hidden="true" class="rtl:-scale-x-100" />
        </IconButton>
        <IconButton label={t.player.stop} title={t.player.stop} onClick={recitation.stop}>
          <Square size={18} aria-hidden="true" />
        </IconButton>
      </div>
    </section>
  );
}
