// The recitation screen: the reciter in use, the running download, why the
// last one stopped, the downloaded and the other reciters, and the hosts.
import { Download, Trash2, UserRound } from "lucide-preact";
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { api } from "../../api/api";
import { normaliseError, type AppError } from "../../api/errors";
import type { ReciterRow, Status } from "../../api/types";
import { useFrame } from "../../frame/context";
import { useMounted } from "../../hooks/useMounted";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { usePrefs } from "../../prefs/context";
import { Button } from "../../ui/Button";
import { Sheet } from "../../ui/Sheet";
import { Toolbar, type Tool } from "../../ui/Toolbar";
import { useDownloadJob, type DownloadJob } from "./downloadJob";
import { JobCard } from "./JobCard";
import { ReciterAvatar } from "./ReciterAvatar";
import { ReciterList, type ReciterActions } from "./ReciterList";
import { usableReciter } from "../reader-settings/reciters";
import { initialTab, mineList, othersList, progressText, sizeText, totalOf, type Tab } from "./reciters";
import { TroubleBanner } from "./TroubleBanner";

export function MurattalView() {
  const { t, num } = useLanguage();
  const m = t.murattal;
  const { status, refreshStatus } = useFrame();
  const { prefs, set } = usePrefs();
  const alive = useMounted();
  const [tab, setTab] = useState<Tab>(() => initialTab(status));
  const [localError, setLocalError] = useState<AppError | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<ReciterRow | null>(null);
  const { job, start, startFailed, stopping } = useDownloadJob(status);
  const view = useRef<HTMLElement>(null);
  const title = useRef<HTMLHeadingElement>(null);
  // A download started here takes the focus to its stop button: the button that
  // started it leaves with its row (or banner).
  const focusJob = useRef(false);
  const hadJob = useRef(job !== null);

  useEffect(() => {
    if (job && focusJob.current) {
      focusJob.current = false;
      view.current?.querySelector<HTMLElement>("[data-job] button")?.focus();
    } else if (!job && hadJob.current) {
      // The stop button went with the job; a focus left nowhere comes back to the screen.
      rescueFocus(title.current);
    }
    hadJob.current = job !== null;
  }, [job]);

  // A deleted reciter leaves the downloaded ones, with the focused button.
  const afterRemoval = useRef(false);
  useEffect(() => {
    if (!afterRemoval.current) return;
    afterRemoval.current = false;
    rescueFocus(title.current);
  }, [status]);

  useEffect(() => {
    void refreshStatus();
  }, [refreshStatus]);

  const reciters = useMemo(() => status.reciters ?? [], [status.reciters]);
  const jobReciter = job ? (reciters.find((r) => r.id === job.id) ?? null) : null;
  const jobId = jobReciter ? jobReciter.id : null;
  const current = usableReciter(status, prefs.reciter);

  const onDownload = useCallback(
    async (r: ReciterRow) => {
      setLocalError(null);
      focusJob.current = true;
      start(r);
      if (prefs.reciter === "") set("reciter", r.id);
      try {
        await api.downloadReciter(r.id);
      } catch (e) {
        if (!alive.current) return;
        const error = normaliseError(e);
        if (error.code === "download_busy" || error.code === "unknown_reciter") setLocalError(error);
        startFailed(r.id);
        void refreshStatus();
      }
    },
    [alive, prefs.reciter, refreshStatus, set, start, startFailed],
  );

  const onStop = useCallback(() => {
    stopping();
    // A failed stop is not reported: the job stays marked until an event ends it.
    api.cancelAudioDownload().catch(() => undefined);
  }, [stopping]);

  const onUse = useCallback(
    (r: ReciterRow) => set("reciter", prefs.reciter === r.id ? "" : r.id),
    [prefs.reciter, set],
  );

  const onConfirmRemove = async () => {
    const r = confirm;
    if (!r) return;
    setConfirm(null);
    setLocalError(null);
    setRemoving(r.id);
    try {
      await api.removeReciter(r.id);
      if (prefs.reciter === r.id) set("reciter", "");
    } catch (e) {
      if (alive.current) setLocalError(normaliseError(e));
    }
    if (!alive.current) return;
    setRemoving(null);
    afterRemoval.current = true;
    void refreshStatus();
  };

  const onDismissFailure = async () => {
    try {
      await api.dismissDownloadFailure();
    } catch {
      // The status read next shows whether it is still there.
    }
    void refreshStatus();
  };

  const failure = status.download_failure;
  const failed = failure && !job ? (reciters.find((r) => r.id === failure.reciter) ?? null) : null;

  const actions: ReciterActions = {
    inUse: current ? current.id : "",
    busy: job !== null,
    removing,
    onUse,
    onDownload: (r) => void onDownload(r),
    onRemove: setConfirm,
  };

  const tabNames: Record<Tab, string> = { mine: m.mine, others: m.others };
  const tools: Tool[] = [
    { id: "mine", label: m.mine, icon: <UserRound size={20} aria-hidden="true" />, active: tab === "mine", onClick: () => setTab("mine") },
    {
      id: "others",
      label: m.others,
      icon: <Download size={20} aria-hidden="true" />,
      active: tab === "others",
      onClick: () => setTab("others"),
    },
  ];

  const mine = mineList(reciters, jobId);
  const others = othersList(reciters, jobId);

  return (
    <section ref={view} class="mx-auto flex w-full max-w-[48rem] flex-col gap-4 pb-8" aria-labelledby="murattal-title">
      <header class="flex min-h-14 items-center justify-between gap-3 pt-4">
        <div class="min-w-0">
          <h1 ref={title} id="murattal-title" tabIndex={-1} class="truncate text-2xl font-semibold tracking-tight outline-none">
            {m.title}
          </h1>
          <p class="truncate text-sm text-muted">{tabNames[tab]}</p>
        </div>
        <Toolbar label={m.title} tools={tools} />
      </header>

      <CurrentCard reciter={current} job={job} />

      {failure && failed && (
        <TroubleBanner
          failure={failure}
          reciter={failed}
          onResume={() => void onDownload(failed)}
          onDismiss={() => void onDismissFailure()}
        />
      )}
      {localError && <TroubleBanner error={localError} onDismiss={() => setLocalError(null)} />}
      {job && jobReciter && <JobCard job={job} reciter={jobReciter} onStop={onStop} />}

      {tab === "mine" ? (
        mine.length === 0 && !job ? (
          <p class="rounded-xl border border-dashed border-line-strong p-4 text-muted">{m.noneYet}</p>
        ) : (
          <ReciterList title={m.mine} reciters={mine} actions={actions} />
        )
      ) : (
        <ReciterList title={m.others} reciters={others} actions={actions} />
      )}

      <Footer status={status} />

      <Sheet open={confirm !== null} title={m.removeTitle} onClose={() => setConfirm(null)}>
        {confirm && (
          <>
            <p class="mb-5">
              {m.removeBody(`${confirm.name} · ${num(confirm.bitrate)} kbps`, `≈ ${sizeText(num, confirm.on_disk)}`)}
            </p>
            <div class="flex flex-wrap justify-end gap-2">
              <Button onClick={() => setConfirm(null)}>{m.cancel}</Button>
              <Button tone="danger" onClick={() => void onConfirmRemove()}>
                <Trash2 size={18} aria-hidden="true" />
                {m.removeConfirm}
              </Button>
            </div>
          </>
        )}
      </Sheet>
    </section>
  );
}

/** Moves the focus to `to` when the focused element left the document. */
function rescueFocus(to: HTMLElement | null): void {
  const active = document.activeElement;
  if (!active || active === document.body) to?.focus();
}

function CurrentCard({ reciter, job }: { reciter: ReciterRow | null; job: DownloadJob | null }) {
  const { t, num } = useLanguage();
  const m = t.murattal;
  if (!reciter) {
    return (
      <div data-current="" class="rounded-xl bg-action-soft p-4">
        <p>{m.none}</p>
      </div>
    );
  }
  // While this reciter downloads, its line follows the job rather than the last status.
  const live = job && job.id === reciter.id ? job : null;
  const state = reciter.installed
    ? m.installed
    : live
      ? progressText(t, num, reciter.kind, live.done, live.total, live.surahs)
      : progressText(t, num, reciter.kind, reciter.files, totalOf(reciter), reciter.surahs);
  return (
    <div data-current={reciter.id} class="flex items-center gap-3 rounded-xl bg-action-soft p-4">
      <ReciterAvatar name={reciter.name} size={44} />
      <div class="flex min-w-0 flex-col">
        <p class="text-xs font-semibold text-action">{m.current}</p>
        <p class="font-semibold break-words">{reciter.name}</p>
        <p class="text-sm text-muted break-words">{`${num(reciter.bitrate)} kbps · ${sizeText(num, reciter.bytes)} · ${state}`}</p>
      </div>
    </div>
  );
}

function Footer({ status }: { status: Status }) {
  const { t } = useLanguage();
  const m = t.murattal;
  const hosts = status.audio_hosts ?? [];
  return (
    <footer class="flex flex-col gap-2 border-t border-line pt-4 text-sm text-muted">
      <p>{m.intro(hosts.map((h) => h.name).join(", "))}</p>
      <details>
        <summary class="cursor-pointer rounded text-action">{m.terms}</summary>
        <ul class="mt-2 flex flex-col gap-2">
          {hosts.map((h) => (
            <li key={h.name} class="flex flex-col">
              <span class="font-medium text-ink">{h.name}</span>
              <span>{lookup(t.licences, h.licence) ?? h.licence}</span>
              <a href={h.url} class="break-all text-action underline">
                {h.url}
              </a>
            </li>
          ))}
        </ul>
      </details>
    </footer>
  );
}
