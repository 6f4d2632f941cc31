// What the frame hands to every view besides preferences and language.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { BookmarkRow, Status } from "../api/types";
import type { Ref } from "../quran/positions";
import type { Layout } from "./layout";
import type { Screen } from "./screens";
import type { Surah } from "../quran/surahs";

/** The screens an ayah can be opened from. */
export type ListScreen = "search" | "history";

export interface FrameState {
  status: Status;
  refreshStatus: () => Promise<void>;
  surahs: Surah[];
  bookmarks: BookmarkRow[];
  /** "surah:ayah" of every bookmarked ayah. */
  bookmarked: ReadonlySet<string>;
  refreshBookmarks: () => Promise<void>;
  screen: Screen;
  onScreen: (screen: Screen) => void;
  place: Ref;
  setPlace: (place: Ref) => void;
  /** The ayah opened from a list, highlighted in the reader. */
  mark: Ref | null;
  back: ListScreen | null;
  /** Returns to the list an ayah was opened from. */
  onBack: () => void;
  onOpen: (source: ListScreen, ayah: Ref) => void;
  fullscreen: boolean;
  onFullscreen: (on: boolean) => void;
  layout: Layout;
  version: string;
}

export const FrameContext = createContext<FrameState | null>(null);

export function useFrame(): FrameState {
  const value = useContext(FrameContext);
  if (!value) throw new Error("useFrame outside the frame");
  return value;
}
