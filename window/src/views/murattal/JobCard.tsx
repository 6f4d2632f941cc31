// The running download: its reciter, a live progress bar and the stop button.
import { CircleStop, Download, LoaderCircle, WifiOff } from "lucide-preact";
import type { ReciterRow } from "../../api/types";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { IconButton } from "../../ui/IconButton";
import type { DownloadJob } from "./downloadJob";
import { ProgressBar } from "./ProgressBar";
import { percentage, progressText } from "./reciters";

export interface JobCardProps {
  job: DownloadJob;
  reciter: ReciterRow;
  onStop: () => void;
}

export function JobCard({ job, reciter, onStop }: JobCardProps) {
  const { t, num } = useLanguage();
  const m = t.murattal;
  const state = job.stopping ? m.states.stopping : job.waiting ? m.waiting : m.downloading;
  const style = lookup(m.styles, reciter.style) ?? reciter.style;
  const progress = progressText(t, num, reciter.kind, job.done, job.total, job.surahs);
  return (
    <section aria-label={`${m.downloading}: ${reciter.name}`} data-job={job.id} data-waiting={job.waiting || undefined} class="flex flex-col gap-3 rounded-xl border border-line bg-surface p-4">
      {/* State changes only (not every percent) are read out. */}
      <p class="sr-only" role="status" aria-live="polite">{`${state}: ${reciter.name}`}</p>
      <div class="flex items-start gap-3">
        <div class="flex min-w-0 flex-1 flex-col gap-0.5">
          {job.waiting ? (
            <p class="flex items-center gap-1.5 text-xs font-semibold text-partial">
              <WifiOff size={14} aria-hidden="true" class="shrink-0" />
              {m.waiting}
            </p>
          ) : (
            <p class="flex items-center gap-1.5 text-xs font-semibold text-action">
              <Download size={14} aria-hidden="true" class="shrink-0" />
              {m.downloading}
            </p>
          )}
          <p class="font-medium break-words">{`${reciter.name} · ${style} · ${num(reciter.bitrate)} kbps`}</p>
        </div>
        {job.stopping ? (
          <IconButton label={m.states.stopping} disabled aria-busy="true">
            <LoaderCircle size={20} aria-hidden="true" class="animate-spin" />
          </IconButton>
        ) : (
          <IconButton data-action="stop" label={m.stop} onClick={onStop} class="border border-line-strong">
            <CircleStop size={20} aria-hidden="true" />
          </IconButton>
        )}
      </div>
      <ProgressBar
        value={percentage(job.done, job.total)}
        label={reciter.name}
        valueText={progress}
        tone={job.waiting ? "waiting" : "action"}
        thick
      />
      <p class="text-sm text-muted" data-progress>
        {job.stopping ? `${m.states.stopping} · ${progress}` : progress}
      </p>
      {job.waiting && !job.stopping && <p class="text-sm">{m.waitingNote}</p>}
    </section>
  );
}
