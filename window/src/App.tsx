// The root component: start-up (preferences, status, last place, version),
// the setup screen until the data is ready, then the frame with the state it
// shares with every view.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { api, debugShot } from "./api/api";
import { arrivedEarly } from "./api/early";
import { errorMessage, normaliseError, type AppError } from "./api/errors";
import { askFirstFrame, FIRST_PLACE, lastPlace, readStartPrefs } from "./startUp";
import { shell } from "./api/shell";
import type { BookmarkRow, Status, SurahName, SurahRow } from "./api/types";
import { useEvent } from "./api/useEvent";
import { installHooks } from "./frame/automation";
import { FrameContext, type FrameState, type ListScreen } from "./frame/context";
import { Frame } from "./frame/Frame";
import { layoutFor } from "./frame/layout";
import { handExternalLinks } from "./frame/links";
import { isScreen, type Screen } from "./frame/screens";
import { useLatest } from "./hooks/useLatest";
import { useMounted } from "./hooks/useMounted";
import { ayahKey, mergeSurahs } from "./quran/surahs";
import { LanguageChangeProvider, LanguageProvider, useLanguage, useLanguageChange } from "./i18n/context";
import { RecitationProvider, useRecitation } from "./player/recitation";
import { RepeatProvider } from "./player/repeat";
import { PrefsProvider, usePrefs, usePrefsStore } from "./prefs/context";
import { decodePref } from "./prefs/prefs";
import { validPlace, type Ref } from "./quran/positions";
import { Button } from "./ui/Button";
import { SetupScreen } from "./views/setup/SetupScreen";

/** The data is installed and current, so the reading screens may be shown. */
export function isReady(status: Status | null): boolean {
  return status !== null && status.text === true && status.translation === true && status.stale !== true;
}

interface AudioProgress {
  reciter?: unknown;
  state?: unknown;
  done?: unknown;
}

function reciterFiles(status: Status | null, id: string): number | undefined {
  return status?.reciters?.find((r) => r.id === id)?.files;
}

/** The longest start-up waits for the first frame's answers before drawing without them. */
const FIRST_FRAME_WAIT_MS = 400;

function settledWithin(asks: Promise<unknown>[], ms: number): Promise<unknown> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise((done) => {
    timer = setTimeout(done, ms);
  });
  return Promise.race([Promise.allSettled(asks), late]).finally(() => clearTimeout(timer));
}

export function App() {
  const { context: prefsContext, replace } = usePrefsStore();
  const { prefs } = prefsContext;
  const [status, setStatus] = useState<Status | null>(null);
  const [startError, setStartError] = useState<AppError | null>(null);
  const [place, setPlace] = useState<Ref>(FIRST_PLACE);
  const [version, setVersion] = useState("");
  const alive = useMounted();

  const refreshStatus = useCallback(async () => {
    try {
      const s = await api.status();
      if (!alive.current) return;
      setStatus(s);
      setStartError(null);
    } catch (e) {
      // Later failures leave the last status in place; only a first one that
      // never arrived is shown, so the window is not left blank.
      if (alive.current) setStartError(normaliseError(e));
    }
  }, [alive]);

  useEffect(() => {
    const lastRead = api.lastRead().then(lastPlace, () => null);
    void lastRead.then((last) => {
      if (alive.current && last) setPlace(last);
    });
    (async () => {
      try {
        const stored = await api.settings();
        const { prefs: read, storeLocale } = readStartPrefs(stored);
        if (!alive.current) return;
        replace(read);
        if (storeLocale) {
          await api.setSetting("locale", storeLocale);
        } else {
          // The frame is drawn once, with its surah list and the place's ayat in it.
          const place = (await lastRead) ?? FIRST_PLACE;
          await settledWithin(askFirstFrame(read, place), FIRST_FRAME_WAIT_MS);
        }
      } catch {
        // Unreadable settings leave the defaults in place.
      }
      if (alive.current) await refreshStatus();
    })();
    shell.version().then(
      (v) => alive.current && setVersion(v),
      () => undefined,
    );
    return handExternalLinks();
  }, [replace, refreshStatus, alive]);

  useEffect(() => {
    const root = document.documentElement;
    root.lang = prefs.locale;
    root.dataset.theme = prefs.theme === "system" ? "" : prefs.theme;
  }, [prefs.locale, prefs.theme]);

  // A reciter becomes playable when its first file lands, and changes again
  // when its download stops: refresh the status at both moments.
  const seen = useRef(new Set<string>());
  const statusRef = useLatest(status);
  useEvent<AudioProgress>("audio://progress", (p) => {
    if (!p || typeof p.reciter !== "string") return;
    const id = p.reciter;
    const done = typeof p.done === "number" ? p.done : 0;
    if (done > 0 && !seen.current.has(id) && reciterFiles(statusRef.current, id) === 0) {
      seen.current.add(id);
      void refreshStatus();
    }
    if (p.state !== "downloading") {
      seen.current.delete(id);
      void refreshStatus();
    }
  });

  const ready = isReady(status);
  return (
    <PrefsProvider value={prefsContext}>
      <LanguageProvider>
        <LanguageChangeProvider ready={ready} refreshStatus={refreshStatus}>
          <RecitationProvider>
            <RepeatProvider>
              <Hooks setPlace={setPlace} />
              {status === null ? (
                startError && <StartFailure error={startError} onRetry={refreshStatus} />
              ) : ready ? (
                <Ready status={status} refreshStatus={refreshStatus} place={place} setPlace={setPlace} version={version} />
              ) : (
                <SetupScreen status={status} refreshStatus={refreshStatus} />
              )}
            </RepeatProvider>
          </RecitationProvider>
        </LanguageChangeProvider>
      </LanguageProvider>
    </PrefsProvider>
  );
}

function StartFailure({ error, onRetry }: { error: AppError; onRetry: () => void }) {
  const { t } = useLanguage();
  return (
    <main class="mx-auto flex max-w-2xl flex-col gap-4 px-6 py-10">
      <h1 class="text-3xl font-semibold tracking-tight">Lumara</h1>
      <div role="alert" class="flex flex-col items-start gap-3 rounded-xl border border-danger p-4 text-danger">
        <p>{errorMessage(t.errors, error)}</p>
        <Button tone="primary" onClick={onRetry}>
          {t.common.retry}
        </Button>
      </div>
    </main>
  );
}

// The screen-independent hooks; the frame adds __show and __place's
// navigation side when it is drawn.
const frameHooks: { show: ((screen: Screen) => void) | null } = { show: null };

function Hooks({ setPlace }: { setPlace: (place: Ref) => void }) {
  const recitation = useRecitation();
  const { setLocal } = usePrefs();
  const { change } = useLanguageChange();
  const latest = useLatest({ recitation, setLocal, change, setPlace });
  useEffect(
    () =>
      installHooks({
        __play: (surah, ayah) => {
          const place = validPlace(surah, ayah);
          if (place) latest.current.recitation.play(place);
        },
        __stop: () => latest.current.recitation.stop(),
        __show: (screen) => {
          if (isScreen(screen)) frameHooks.show?.(screen);
        },
        __place: (surah, ayah) => {
          const place = validPlace(surah, ayah);
          if (place) latest.current.setPlace(place);
        },
        __set: (key, value) => {
          const pref = decodePref(key, value);
          if (pref) latest.current.setLocal(pref.key, pref.value);
        },
        __locale: (code) => latest.current.change(code),
        __shot: (name) => debugShot(name),
      }),
    [latest],
  );
  return null;
}

interface ReadyProps {
  status: Status;
  refreshStatus: () => Promise<void>;
  place: Ref;
  setPlace: (place: Ref) => void;
  version: string;
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

function Ready({ status, refreshStatus, place, setPlace, version }: ReadyProps) {
  const { prefs, set } = usePrefs();
  const recitation = useRecitation();
  // Answers asked for at start-up are drawn in the first frame; the effects below
  // then receive the same values.
  const [rows, setRows] = useState<SurahRow[] | null>(() => arrivedEarly<SurahRow[]>("surahs") ?? null);
  const [names, setNames] = useState<SurahName[] | null>(
    () => arrivedEarly<SurahName[]>("surah_names", { locale: prefs.locale }) ?? null,
  );
  const [bookmarks, setBookmarks] = useState<BookmarkRow[]>(() => arrivedEarly<BookmarkRow[]>("bookmarks") ?? []);
  const [screen, setScreen] = useState<Screen>("read");
  const [home, setHome] = useState(false);
  const [back, setBack] = useState<ListScreen | null>(null);
  const [mark, setMark] = useState<Ref | null>(null);
  const [fullscreen, setFullscreen] = useState(false);
  const width = useWindowWidth();
  const layout = useMemo(() => layoutFor(width), [width]);
  const alive = useMounted();

  const refreshBookmarks = useCallback(async () => {
    try {
      const list = await api.bookmarks();
      if (alive.current) setBookmarks(list ?? []);
    } catch {
      // The list stays as it was.
    }
  }, [alive]);

  useEffect(() => {
    api.surahs().then(
      (r) => alive.current && setRows(r),
      () => undefined,
    );
    void refreshBookmarks();
  }, [refreshBookmarks, alive]);

  // Names follow the interface language; a late answer for another language is dropped.
  useEffect(() => {
    let current = true;
    api.surahNames(prefs.locale).then(
      (n) => current && setNames(n),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [prefs.locale]);

  const surahs = useMemo(() => mergeSurahs(rows, names), [rows, names]);
  const bookmarked = useMemo(() => new Set(bookmarks.map((b) => ayahKey(b.surah, b.ayah))), [bookmarks]);

  const atRef = useLatest(recitation.at);
  const onScreen = useCallback(
    (target: Screen) => {
      // The reader opens where the recitation is.
      if (target === "read" && atRef.current) setPlace(atRef.current);
      setScreen(target);
      setHome(false);
      setBack(null);
      setMark(null);
    },
    [setPlace, atRef],
  );

  useEffect(() => {
    frameHooks.show = onScreen;
    return () => {
      if (frameHooks.show === onScreen) frameHooks.show = null;
    };
  }, [onScreen]);

  const onBack = useCallback(() => {
    if (back) setScreen(back);
    setBack(null);
    setMark(null);
  }, [back]);

  const onOpen = useCallback(
    (source: ListScreen, ayah: Ref) => {
      if (source === "search" && prefs.view !== "ayat") set("view", "ayat");
      setPlace(ayah);
      setMark(ayah);
      if (!layout.twoPane) {
        setBack(source);
        setScreen("read");
      }
    },
    [prefs.view, set, setPlace, layout.twoPane],
  );

  const onFullscreen = useCallback((on: boolean) => {
    setFullscreen(on);
    void shell.setFullscreen(on).catch(() => undefined);
  }, []);

  const value: FrameState = {
    status,
    refreshStatus,
    surahs,
    bookmarks,
    bookmarked,
    refreshBookmarks,
    screen,
    onScreen,
    place,
    setPlace,
    mark,
    back,
    onBack,
    onOpen,
    fullscreen,
    onFullscreen,
    layout,
    version,
  };

  return (
    <FrameContext.Provider value={value}>
      <Frame width={width} home={home} onHome={() => setHome(true)} />
    </FrameContext.Provider>
  );
}
