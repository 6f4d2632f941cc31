// The reciters that can play now: those of the status with files on disk. The
// reader, the player bar, the reading settings and the recitation screen all
// ask here.
import type { ReciterRow, Status } from "../../api/types";

/** A reciter plays as soon as its first ayah is on disk. */
export function isUsable(r: Pick<ReciterRow, "files">): boolean {
  return r.files > 0;
}

const collator = new Intl.Collator("en");

/** Sorted by name, with English collation. */
export function byName<T extends { name: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => collator.compare(a.name, b.name));
}

export function usableReciters(status: Pick<Status, "reciters">): ReciterRow[] {
  return byName((status.reciters ?? []).filter(isUsable));
}

/** The reciter the preference names, when it can play. */
export function usableReciter(status: Pick<Status, "reciters">, id: string): ReciterRow | null {
  if (id === "") return null;
  return (status.reciters ?? []).find((r) => r.id === id && isUsable(r)) ?? null;
}
