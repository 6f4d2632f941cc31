// What the core reports about the installed data, shown plainly.
import type { Status } from "../../api/types";
import { useLanguage } from "../../i18n/context";

const FLAGS = ["text", "tajweed", "translation", "mushaf", "stale"] as const;

export function StatusPanel({ status }: { status: Status }) {
  const { t, date } = useLanguage();
  return (
    <div class="flex flex-col gap-6">
      <dl class="grid grid-cols-[max-content_1fr] gap-x-6 gap-y-1 font-mono text-sm">
        {FLAGS.map((key) => (
          <div key={key} class="contents">
            <dt class="text-muted">{key}</dt>
            <dd>{String(status[key] === true)}</dd>
          </div>
        ))}
      </dl>
      <section aria-labelledby="status-sources" class="flex flex-col gap-2">
        <h2 id="status-sources" class="text-lg font-semibold">
          {t.about.sources}
        </h2>
        <ul class="flex flex-col divide-y divide-line rounded-xl border border-line bg-surface">
          {(status.sources ?? []).map((s) => (
            <li key={s.id} class="flex flex-wrap items-baseline justify-between gap-x-4 px-4 py-2">
              <span class="font-mono text-sm">{s.id}</span>
              <span class="text-sm text-muted">
                {s.version} · <time dateTime={s.imported_at}>{date(s.imported_at)}</time>
              </span>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
