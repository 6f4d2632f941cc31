// The root component: reads the stored preferences and the data status, and
// provides the preference and language contexts to everything below.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { api } from "./api/api";
import { errorMessage, normaliseError, type AppError } from "./api/errors";
import type { Status } from "./api/types";
import { LanguageChangeProvider, LanguageProvider, useLanguage } from "./i18n/context";
import { detectLocale, preferredLanguages } from "./i18n/detect";
import { PrefsProvider, usePrefsStore } from "./prefs/context";
import { readPrefs } from "./prefs/prefs";
import { LanguagePicker } from "./ui/LanguagePicker";
import { StatusPanel } from "./views/status/StatusPanel";

/** The data is installed and current, so the reading screens may be shown. */
export function isReady(status: Status | null): boolean {
  return status !== null && status.text === true && status.translation === true && status.stale !== true;
}

export function App() {
  const { context: prefsContext, replace } = usePrefsStore();
  const { prefs } = prefsContext;
  const [status, setStatus] = useState<Status | null>(null);
  const [statusError, setStatusError] = useState<AppError | null>(null);
  const alive = useRef(true);

  const refreshStatus = useCallback(async () => {
    try {
      const s = await api.status();
      if (!alive.current) return;
      setStatus(s);
      setStatusError(null);
    } catch (e) {
      if (alive.current) setStatusError(normaliseError(e));
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    (async () => {
      try {
        const stored = await api.settings();
        const { prefs: read, storeLocale } = readPrefs(stored ?? {}, () => detectLocale(preferredLanguages()));
        if (!alive.current) return;
        replace(read);
        if (storeLocale) await api.setSetting("locale", storeLocale);
      } catch {
        // Unreadable settings leave the defaults in place.
      }
      if (alive.current) await refreshStatus();
    })();
    return () => {
      alive.current = false;
    };
  }, [replace, refreshStatus]);

  useEffect(() => {
    const root = document.documentElement;
    root.lang = prefs.locale;
    root.dataset.theme = prefs.theme === "system" ? "" : prefs.theme;
  }, [prefs.locale, prefs.theme]);

  return (
    <PrefsProvider value={prefsContext}>
      <LanguageProvider>
        <LanguageChangeProvider ready={isReady(status)} refreshStatus={refreshStatus}>
          <Home status={status} error={statusError} onRetry={refreshStatus} />
        </LanguageChangeProvider>
      </LanguageProvider>
    </PrefsProvider>
  );
}

function Home({ status, error, onRetry }: { status: Status | null; error: AppError | null; onRetry: () => void }) {
  const { t } = useLanguage();
  return (
    <main class="mx-auto flex max-w-2xl flex-col gap-6 px-6 py-10">
      <h1 class="text-3xl font-semibold tracking-tight">Lumara</h1>
      <div class="rounded-xl border border-line bg-surface p-4">
        <LanguagePicker />
      </div>
      {error && (
        <div role="alert" class="flex flex-col items-start gap-3 rounded-xl border border-danger p-4 text-danger">
          <p>{errorMessage(t.errors, error)}</p>
          <button
            type="button"
            onClick={onRetry}
            class="min-h-10 rounded-lg bg-action px-4 font-medium text-on-action"
          >
            {t.common.retry}
          </button>
        </div>
      )}
      {status ? <StatusPanel status={status} /> : !error && <p class="text-muted">{t.common.loading}</p>}
    </main>
  );
}
