// The language context (catalogue and formatters of the current language) and
// the language-change context (installing another language's translation).
import { createContext, type ComponentChildren } from "preact";
import { useCallback, useContext, useMemo, useRef, useState } from "preact/hooks";
import { api } from "../api/api";
import { normaliseError, type AppError } from "../api/errors";
import { useEvent } from "../api/useEvent";
import { useLatest } from "../hooks/useLatest";
import { useMounted } from "../hooks/useMounted";
import { usePrefs } from "../prefs/context";
import { CATALOGUES, type Catalogue } from "./catalogues";
import { formatters } from "./format";
import { DEFAULT_LOCALE, isLocale, type Locale } from "./languages";

export interface LanguageContextValue {
  locale: Locale;
  t: Catalogue;
  num: (n: number, options?: Intl.NumberFormatOptions) => string;
  date: (stamp: string) => string;
}

function languageValue(locale: Locale): LanguageContextValue {
  const f = formatters(locale);
  return { locale, t: CATALOGUES[locale], num: f.num, date: f.date };
}

const LanguageContext = createContext<LanguageContextValue>(languageValue(DEFAULT_LOCALE));

/** Hands the language of the `locale` preference to everything below. */
export function LanguageProvider({ children }: { children: ComponentChildren }) {
  const { prefs } = usePrefs();
  const value = useMemo(() => languageValue(prefs.locale), [prefs.locale]);
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  return useContext(LanguageContext);
}

export interface LanguageChangeValue {
  change: (code: string) => Promise<void>;
  busy: boolean;
  /** The import step last reported during the running change, or null. */
  step: string | null;
  /** The error of the last failed change, until the next change starts. */
  error: AppError | null;
}

const LanguageChangeContext = createContext<LanguageChangeValue>({
  change: async () => undefined,
  busy: false,
  step: null,
  error: null,
});

interface SetupProgress {
  source?: unknown;
  phase?: unknown;
  step?: unknown;
}

export interface LanguageChangeProviderProps {
  /** Whether the data is installed; before that a change only stores the choice. */
  ready: boolean;
  /** Reloads `status` after the core installed the new language. */
  refreshStatus: () => unknown;
  children: ComponentChildren;
}

export function LanguageChangeProvider({ ready, refreshStatus, children }: LanguageChangeProviderProps) {
  const { set, setLocal } = usePrefs();
  const [busy, setBusy] = useState(false);
  const [step, setStep] = useState<string | null>(null);
  const [error, setError] = useState<AppError | null>(null);

  // Refs so that `change` sees the current values without being rebuilt.
  const busyRef = useRef(false);
  const readyRef = useLatest(ready);
  const refreshRef = useLatest(refreshStatus);
  const alive = useMounted();

  // Listen for the whole life of the provider and keep only what arrives while
  // a change runs: a listener registered when the change starts could miss the
  // first step.
  useEvent<SetupProgress>("setup://progress", (payload) => {
    if (busyRef.current && payload && typeof payload.step === "string") setStep(payload.step);
  });
  // The switch waits while another process prepares the same data folder.
  useEvent("setup://waiting", () => {
    if (busyRef.current) setStep("waiting");
  });

  const change = useCallback(
    async (code: string) => {
      if (!isLocale(code)) return;
      if (!readyRef.current) {
        // The setup screen: remember the choice; the import will use it.
        set("locale", code);
        return;
      }
      if (busyRef.current) return;
      busyRef.current = true;
      setBusy(true);
      setStep(null);
      setError(null);
      try {
        await api.setLocale(code);
      } catch (e) {
        busyRef.current = false;
        if (alive.current) {
          setBusy(false);
          setError(normaliseError(e));
        }
        return;
      }
      busyRef.current = false;
      if (!alive.current) return;
      // The core stored the key itself when it installed the translation.
      setLocal("locale", code);
      setBusy(false);
      try {
        await refreshRef.current();
      } catch {
        // A failed refresh leaves the previous status in place.
      }
    },
    [set, setLocal, readyRef, refreshRef, alive],
  );

  const value = useMemo(() => ({ change, busy, step, error }), [change, busy, step, error]);
  return <LanguageChangeContext.Provider value={value}>{children}</LanguageChangeContext.Provider>;
}

export function useLanguageChange(): LanguageChangeValue {
  return useContext(LanguageChangeContext);
}
