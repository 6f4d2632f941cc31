// The first-run screen: choose the language, install the data, see each
// source's progress and terms. Drawn instead of the frame until the data is
// installed and current.
import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../../api/api";
import { errorMessage, normaliseError, type AppError } from "../../api/errors";
import type { Status } from "../../api/types";
import { useEvent } from "../../api/useEvent";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { useLatest } from "../../hooks/useLatest";
import { useMounted } from "../../hooks/useMounted";
import { AppMark } from "../../frame/AppMark";
import { Button } from "../../ui/Button";
import { LanguagePicker } from "../../ui/LanguagePicker";
import { entryStates, parseProgress, setupSources, sourceKind, type EntryState, type SetupProgress } from "./progress";

export interface SetupScreenProps {
  status: Status;
  /** Reads `status` again; a ready status replaces this screen with the frame. */
  refreshStatus: () => Promise<unknown>;
}

const MARKS: Record<EntryState, string> = { done: "✓", busy: "…", wait: "", error: "" };

export function SetupScreen({ status, refreshStatus }: SetupScreenProps) {
  const { t, locale } = useLanguage();
  // With the text already installed only the translation is missing or stale:
  // no choice is left to make, so the import starts by itself.
  const [started, setStarted] = useState(status.text === true);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<AppError | null>(null);
  const [progress, setProgress] = useState<SetupProgress | null>(null);
  const ran = useRef(false);
  const alive = useMounted();

  // Another process (a command-line setup or search) may hold the data folder: the
  // run waits for it, and says so until the first step of its own starts.
  const [waiting, setWaiting] = useState(false);
  useEvent("setup://progress", (payload) => {
    const p = parseProgress(payload);
    if (p) {
      setWaiting(false);
      setProgress(p);
    }
  }, running);
  useEvent("setup://waiting", () => setWaiting(true), running);

  const run = async () => {
    setError(null);
    setRunning(true);
    try {
      await api.runSetup();
    } catch (e) {
      if (alive.current) {
        setWaiting(false);
        setRunning(false);
        setError(normaliseError(e));
      }
      return;
    }
    if (!alive.current) return;
    setWaiting(false);
    setRunning(false);
    await refreshStatus();
  };
  const latestRun = useLatest(run);

  // Runs once per life of the screen, when it is started.
  useEffect(() => {
    if (!started || ran.current) return;
    ran.current = true;
    void latestRun.current();
  }, [started, latestRun]);

  const entries = setupSources(status.catalogue, locale);
  const states = entryStates(entries, progress, error !== null);

  return (
    <main class="min-h-dvh overflow-y-auto bg-bg">
      <div class="mx-auto flex max-w-2xl flex-col gap-6 px-5 py-10 sm:px-8">
        <header class="flex items-center gap-3">
          <AppMark size={40} />
          <h1 class="text-3xl font-semibold tracking-tight">Lumara</h1>
        </header>
        <p class="text-muted">{t.setup.intro}</p>

        <section class="flex flex-col gap-4 rounded-xl border border-line bg-surface p-4">
          <LanguagePicker disabled={started && error === null} />
          {!started && (
            <div class="flex flex-wrap items-center justify-between gap-3">
              <p class="text-sm text-muted">{t.setup.pick}</p>
              <Button tone="primary" onClick={() => setStarted(true)}>
                {t.setup.start}
              </Button>
            </div>
          )}
        </section>

        {waiting && running && (
          <p role="status" class="text-muted">
            {t.setup.steps.waiting}…
          </p>
        )}

        {error && (
          <div role="alert" class="flex flex-col items-start gap-3 rounded-xl border border-danger p-4 text-danger">
            <p>{errorMessage(t.errors, error)}</p>
            <Button tone="primary" onClick={() => void run()}>
              {t.common.retry}
            </Button>
          </div>
        )}

        <ul class="flex flex-col divide-y divide-line rounded-xl border border-line bg-surface" aria-busy={running}>
          {entries.map((entry, i) => {
            const state = states[i];
            // Plain words here; the exact credits (projects, packages, versions)
            // are on the About screen and in each entry's licence text.
            const kind = sourceKind(entry);
            const name = kind ? t.setup.kinds[kind] : (lookup(t.sources, entry.id)?.name ?? entry.id);
            const licence = lookup(t.licences, entry.licence) ?? entry.licence;
            const stepText = progress && state === "busy" ? (lookup(t.setup.steps, progress.step) ?? progress.step) : null;
            return (
              <li key={entry.id} class="flex flex-col gap-1 px-4 py-3" data-state={state}>
                <div class="flex items-start justify-between gap-3">
                  <span class={`min-w-0 font-medium ${state === "wait" ? "text-muted" : ""}`}>{name}</span>
                  <span aria-hidden="true" class={`w-4 shrink-0 text-end ${state === "done" ? "text-action" : "text-muted"}`}>
                    {MARKS[state]}
                  </span>
                </div>
                {stepText && (
                  <p aria-live="polite" class="text-sm text-action">
                    {stepText}
                  </p>
                )}
                <details class="text-sm">
                  <summary class="w-fit cursor-pointer rounded text-muted hover:text-ink">{t.setup.licence}</summary>
                  <div class="mt-2 flex flex-col gap-1 rounded-lg bg-sunken p-3">
                    <p>{licence}</p>
                    {entry.attribution_url && (
                      <a href={entry.attribution_url} class="break-all text-action underline">
                        {entry.attribution_url}
                      </a>
                    )}
                  </div>
                </details>
              </li>
            );
          })}
        </ul>
      </div>
    </main>
  );
}
