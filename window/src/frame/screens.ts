// The five screens, in the order the rail and the bar list them.
import { BookOpen, Bookmark, Headphones, Info, Search } from "lucide-preact";
import type { FunctionComponent } from "preact";

export const SCREENS = ["read", "search", "history", "murattal", "about"] as const;
export type Screen = (typeof SCREENS)[number];

export function isScreen(value: unknown): value is Screen {
  return typeof value === "string" && (SCREENS as readonly string[]).includes(value);
}

type Icon = FunctionComponent<{ size?: number; "aria-hidden"?: "true"; class?: string }>;

export const SCREEN_ICONS: Record<Screen, Icon> = {
  read: BookOpen as Icon,
  search: Search as Icon,
  history: Bookmark as Icon,
  murattal: Headphones as Icon,
  about: Info as Icon,
};
