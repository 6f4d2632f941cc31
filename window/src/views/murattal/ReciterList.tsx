// A titled list of reciters, each row with its Use, Download or Resume, and
// Delete buttons.
import { CircleCheck, Download, Headphones, LoaderCircle, RotateCw, Trash2 } from "lucide-preact";
import { useId } from "preact/hooks";
import type { ReciterRow } from "../../api/types";
import { useLanguage } from "../../i18n/context";
import { IconButton } from "../../ui/IconButton";
import { ProgressBar } from "./ProgressBar";
import { ReciterAvatar } from "./ReciterAvatar";
import { isUsable } from "../reader-settings/reciters";
import { detailLine, isPartial, percentage, progressText, sizeText, totalOf } from "./reciters";

export interface ReciterActions {
  /** The id of the reciter in use, or "". */
  inUse: string;
  /** A job runs: downloads cannot start. */
  busy: boolean;
  /** The reciter being deleted, or null. */
  removing: string | null;
  onUse: (r: ReciterRow) => void;
  onDownload: (r: ReciterRow) => void;
  onRemove: (r: ReciterRow) => void;
}

export function ReciterList({ title, reciters, actions }: { title: string; reciters: ReciterRow[]; actions: ReciterActions }) {
  const titleId = useId();
  if (reciters.length === 0) return null;
  return (
    <section aria-labelledby={titleId} class="flex flex-col gap-2">
      <h2 id={titleId} class="text-sm font-semibold text-muted">
        {title}
      </h2>
      <ul class="flex flex-col divide-y divide-line overflow-hidden rounded-xl border border-line bg-surface">
        {reciters.map((r) => (
          <Row key={r.id} reciter={r} actions={actions} />
        ))}
      </ul>
    </section>
  );
}

function Row({ reciter: r, actions }: { reciter: ReciterRow; actions: ReciterActions }) {
  const { t, num } = useLanguage();
  const m = t.murattal;
  const removing = actions.removing === r.id;
  const partial = isPartial(r);
  const inUse = actions.inUse === r.id;
  const progress = partial ? progressText(t, num, r.kind, r.files, totalOf(r), r.surahs) : "";
  return (
    <li data-reciter={r.id} class="flex flex-wrap items-center gap-x-3 gap-y-2 p-3">
      <div class="flex min-w-0 flex-1 basis-56 items-start gap-3">
        <ReciterAvatar name={r.name} />
        <div class="flex min-w-0 flex-1 flex-col gap-0.5">
          <p class="font-medium break-words">{r.name}</p>
          <p class="text-sm text-muted break-words">{removing ? m.removing : detailLine(t, num, r)}</p>
          {partial && (
            <div class="flex items-center gap-2">
              <div class="min-w-0 flex-1">
                <ProgressBar value={percentage(r.files, totalOf(r))} label={r.name} valueText={progress} tone="partial" />
              </div>
              <span class="shrink-0 text-xs text-muted">{progress}</span>
            </div>
          )}
        </div>
      </div>
      <div class="ms-auto flex shrink-0 items-center gap-1">
        {isUsable(r) && (
          <IconButton
            data-action="use"
            label={inUse ? m.inUse : m.use}
            active={inUse}
            aria-pressed={inUse}
            onClick={() => actions.onUse(r)}
            class={inUse ? "" : "border border-line-strong"}
          >
            {inUse ? <CircleCheck size={20} aria-hidden="true" /> : <Headphones size={20} aria-hidden="true" />}
          </IconButton>
        )}
        {!r.installed && (
          <IconButton
            data-action={partial ? "resume" : "download"}
            label={partial ? m.resume : `${m.download} · ${sizeText(num, r.bytes)}`}
            disabled={actions.busy || actions.removing !== null}
            onClick={() => actions.onDownload(r)}
            soft
          >
            {partial ? <RotateCw size={20} aria-hidden="true" /> : <Download size={20} aria-hidden="true" />}
          </IconButton>
        )}
        {r.on_disk > 0 && (
          <IconButton
            data-action="remove"
            label={removing ? m.removing : m.remove}
            disabled={actions.removing !== null}
            aria-busy={removing || undefined}
            onClick={() => actions.onRemove(r)}
            class="border border-danger text-danger!"
          >
            {removing ? (
              <LoaderCircle size={20} aria-hidden="true" class="animate-spin" />
            ) : (
              <Trash2 size={20} aria-hidden="true" />
            )}
          </IconButton>
        )}
      </div>
    </li>
  );
}
