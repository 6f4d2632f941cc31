// Renders a view inside the preferences and language providers, with the
// frame state a test gives.
import type { ComponentChildren } from "preact";
import { FrameContext, type FrameState } from "../../../src/frame/context";
import { layoutFor } from "../../../src/frame/layout";
import { LanguageChangeProvider, LanguageProvider } from "../../../src/i18n/context";
import { RecitationProvider } from "../../../src/player/recitation";
import { RepeatProvider } from "../../../src/player/repeat";
import { PrefsProvider, usePrefsStore } from "../../../src/prefs/context";
import { DEFAULT_PREFS, type Prefs } from "../../../src/prefs/prefs";
import { makeStatus } from "../../helpers/fakeCore";

export function frameState(over: Partial<FrameState> = {}): FrameState {
  return {
    status: makeStatus(),
    refreshStatus: async () => undefined,
    surahs: [],
    bookmarks: [],
    bookmarked: new Set(),
    refreshBookmarks: async () => undefined,
    screen: "read",
    onScreen: () => undefined,
    place: { surah: 1, ayah: 1 },
    setPlace: () => undefined,
    mark: null,
    back: null,
    onBack: () => undefined,
    onOpen: () => undefined,
    fullscreen: false,
    onFullscreen: () => undefined,
    layout: layoutFor(1024),
    version: "1.2.3",
    ...over,
  };
}

export function Providers({ prefs, frame, children }: { prefs?: Partial<Prefs>; frame?: FrameState; children: ComponentChildren }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS, locale: "en", ...prefs });
  return (
    <PrefsProvider value={context}>
      <LanguageProvider>
        <LanguageChangeProvider ready refreshStatus={async () => undefined}>
          <RecitationProvider>
            <RepeatProvider>
              <FrameContext.Provider value={frame ?? frameState()}>{children}</FrameContext.Provider>
            </RepeatProvider>
          </RecitationProvider>
        </LanguageChangeProvider>
      </LanguageProvider>
    </PrefsProvider>
  );
}
