// The strip under the reader's content while a memorisation plan runs: where
// the plan is, and its stop button.
import { Repeat, Square } from "lucide-preact";
import { useLanguage } from "../../i18n/context";
import { plainPlay, type Plan, type Progress } from "../../player/plan";
import { progressText } from "./MemoriseSheet";

export interface MemoriseBannerProps {
  plan: Plan;
  progress: Progress;
  onStop: () => void;
}

export function MemoriseBanner({ plan, progress, onStop }: MemoriseBannerProps) {
  const { t } = useLanguage();
  const plain = plainPlay(plan);
  return (
    <div class="flex shrink-0 items-center gap-3 border-t border-line bg-action-soft py-1.5 ps-4 pe-2 text-action">
      <Repeat size={18} aria-hidden="true" class="shrink-0" />
      <p aria-live="polite" class="min-w-0 flex-1 text-sm font-medium tabular-nums" data-memorise-progress>
        {plain ? t.reader.playing : t.reader.memorising}: {progressText(t, plan, progress, plain)}
      </p>
      <button
        type="button"
        onClick={onStop}
        class="inline-flex min-h-9 shrink-0 items-center gap-2 rounded-lg border border-action/40 px-3 text-sm font-medium text-action transition hover:bg-action hover:text-on-action"
      >
        <Square size={14} aria-hidden="true" />
        {plain ? t.reader.stop : t.reader.stopRepeat}
      </button>
    </div>
  );
}
