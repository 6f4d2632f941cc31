// The preferences record shared with every view.
import { createContext, type ComponentChildren } from "preact";
import { useCallback, useContext, useMemo, useState } from "preact/hooks";
import { api } from "../api/api";
import { DEFAULT_PREFS, encodePref, storedKey, type PrefKey, type Prefs } from "./prefs";

export type SetPref = <K extends PrefKey>(key: K, value: Prefs[K]) => void;

export interface PrefsContextValue {
  prefs: Prefs;
  /** Changes a preference at once and stores it (not awaited, failures dropped). */
  set: SetPref;
  /** Changes a preference for the life of the document only, without storing it. */
  setLocal: SetPref;
}

const PrefsContext = createContext<PrefsContextValue>({
  prefs: DEFAULT_PREFS,
  set: () => undefined,
  setLocal: () => undefined,
});

export interface PrefsStore {
  context: PrefsContextValue;
  /** Replaces the whole record (once the stored settings have been read). */
  replace: (prefs: Prefs) => void;
}

/** Owns the record's state; the root component provides `context`. */
export function usePrefsStore(initial: Prefs = DEFAULT_PREFS): PrefsStore {
  const [prefs, setPrefs] = useState<Prefs>(initial);
  const setLocal = useCallback<SetPref>((key, value) => {
    setPrefs((p) => (p[key] === value ? p : { ...p, [key]: value }));
  }, []);
  const set = useCallback<SetPref>(
    (key, value) => {
      setLocal(key, value);
      void api.setSetting(storedKey(key), encodePref(value));
    },
    [setLocal],
  );
  const context = useMemo(() => ({ prefs, set, setLocal }), [prefs, set, setLocal]);
  return { context, replace: setPrefs };
}

export function PrefsProvider({ value, children }: { value: PrefsContextValue; children: ComponentChildren }) {
  return <PrefsContext.Provider value={value}>{children}</PrefsContext.Provider>;
}

export function usePrefs(): PrefsContextValue {
  return useContext(PrefsContext);
}
