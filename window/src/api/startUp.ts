// The requests start-up sends before anything else runs. main.tsx imports this
// module ahead of the rest, so these few small modules are evaluated first and the
// requests travel while the rest of the script (catalogues, views) is evaluated;
// App's start-up then receives their answers (see early.ts).
import { askEarly } from "./early";

/** Asks for what the first frame needs that depends on nothing else. */
export function askStartUp(): void {
  for (const cmd of ["settings", "last_read", "surahs", "bookmarks"]) void askEarly(cmd);
}

// At load, not from main.tsx's own body: that runs only after every module it
// imports has been evaluated.
askStartUp();
