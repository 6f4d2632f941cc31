// The player's keys, heard wherever the focus rests while the player bar is
// shown. Ctrl is held for the typed keys, so they never meet the reader's own
// keys (which ignore Ctrl). Pure, so that every rule is testable.

export type PlayerAction = "toggle" | "next" | "prev" | "stop";

export interface PlayerKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat: boolean;
  /** The focus is in a text field, a select or an editable element. */
  inText: boolean;
  sheetOpen: boolean;
}

/** The hardware media keys. */
const MEDIA: Readonly<Record<string, PlayerAction>> = {
  MediaPlayPause: "toggle",
  MediaTrackNext: "next",
  MediaTrackPrevious: "prev",
  MediaStop: "stop",
};

/** With Ctrl alone held. */
const CTRL: Readonly<Record<string, PlayerAction>> = {
  " ": "toggle",
  ArrowDown: "next",
  ArrowUp: "prev",
};

/** The key combination shown in a button's tooltip, by action. */
export const PLAYER_KEY_NAMES: Readonly<Partial<Record<PlayerAction, string>>> = {
  toggle: "Ctrl+Space",
  next: "Ctrl+↓",
  prev: "Ctrl+↑",
};

/** What a key does to the player, or null when it is not the player's. Held keys count once. */
export function playerKey(e: PlayerKeyPress): PlayerAction | null {
  if (e.repeat || e.inText || e.sheetOpen) return null;
  const media = Object.prototype.hasOwnProperty.call(MEDIA, e.key) ? MEDIA[e.key] : undefined;
  if (media) return media;
  if (!e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return null;
  return Object.prototype.hasOwnProperty.call(CTRL, e.key) ? CTRL[e.key] : null;
}
