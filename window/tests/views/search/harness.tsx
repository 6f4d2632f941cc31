// Mounts a list view as the frame would: preferences in English, the language
// context, a frame context with a few surahs, and a fake core behind the bridge.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { render } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { vi } from "vitest";
import { setTransport } from "../../../src/api/transport";
import type { BookmarkRow } from "../../../src/api/types";
import { FrameContext, type FrameState } from "../../../src/frame/context";
import { layoutFor } from "../../../src/frame/layout";
import { mergeSurahs } from "../../../src/quran/surahs";
import { LanguageProvider } from "../../../src/i18n/context";
import { PrefsProvider, usePrefsStore } from "../../../src/prefs/context";
import { DEFAULT_PREFS } from "../../../src/prefs/prefs";
import { makeStatus } from "../../helpers/fakeCore";
import { fakeTransport, type CommandHandler } from "../../helpers/fakeTransport";

const rows = [1, 2, 9, 18].map((n) => ({ n, name_ar: "", revelation: "meccan", ayat_count: 300, start_page: 1 }));
const names = [1, 2, 9, 18].map((n) => ({ n, translit: `Surah-${n}`, meaning: "" }));

function Prefs({ children }: { children: ComponentChildren }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS, locale: "en" });
  return <PrefsProvider value={context}>{children}</PrefsProvider>;
}

export function frameState(over: Partial<FrameState> = {}): FrameState {
  const bookmarks: BookmarkRow[] = over.bookmarks ?? [];
  return {
    status: makeStatus(),
    refreshStatus: vi.fn(async () => undefined),
    surahs: mergeSurahs(rows, names),
    bookmarks,
    bookmarked: new Set(bookmarks.map((b) => `${b.surah}:${b.ayah}`)),
    refreshBookmarks: vi.fn(async () => undefined),
    screen: "search",
    onScreen: vi.fn(),
    place: { surah: 2, ayah: 255 },
    setPlace: vi.fn(),
    mark: null,
    back: null,
    onBack: vi.fn(),
    onOpen: vi.fn(),
    fullscreen: false,
    onFullscreen: vi.fn(),
    layout: layoutFor(1280),
    version: "0",
    ...over,
  };
}

export function mountView(view: ComponentChildren, handlers: Record<string, CommandHandler>, frame: FrameState = frameState()) {
  const core = fakeTransport({ set_setting: () => ({ ok: null }), ...handlers });
  setTransport(core);
  const result = render(
    <Prefs>
      <LanguageProvider>
        <FrameContext.Provider value={frame}>{view}</FrameContext.Provider>
      </LanguageProvider>
    </Prefs>,
  );
  return { core, frame, ...result };
}

const dataDir = resolve(__dirname, "../../..", process.env.LUMARA_DATA_DIR ?? "../../shared/data");
let shipped: Map<string, string> | null = null;

/** An ayah's Arabic text exactly as the shipped Tanzil file writes it. */
export function shippedText(surah: number, ayah: number): string {
  if (!shipped) {
    shipped = new Map();
    for (const line of readFileSync(resolve(dataDir, "bundle/tanzil-uthmani.txt"), "utf8").split("\n")) {
      const [s, a, text] = line.split("|");
      if (text !== undefined) shipped.set(`${s}:${a}`, text.trimEnd());
    }
  }
  const text = shipped.get(`${surah}:${ayah}`);
  if (text === undefined) throw new Error(`no ${surah}:${ayah} in the shipped text`);
  return text;
}
